#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvak {

// clang-format off
/// The names that the markup knows: of tags, attributes, attribute values and colours.
enum class HtmlKeyword : uint8_t {
    kA, kAcronym, kAlign, kAlt, kAqua, kB, kBeep, kBgcolor, kBig, kBlack, kBlue, kBody, kBottom, kBr, kCenter,
    kCite, kClass, kCode, kColor, kContinued, kCyan, kDfn, kQx, kDiv, kEm, kFace, kFont, kFuchsia, kGold, kGray,
    kGreen, kGrey, kH1, kH2, kH3, kH4, kH5, kH6, kHead, kHeight, kHr, kHref, kHtml, kI, kIcondir, kIconframe,
    kIconstate, kId, kImg, kJustify, kKbd, kLeft, kLime, kMagenta, kMaroon, kMiddle, kNavy, kOlive, kP, kPre,
    kPurple, kRed, kRight, kS, kSamp, kScript, kSilver, kSize, kSmall, kSpan, kSrc, kStrike, kStrong, kStyle,
    kTable, kTd, kTeal, kTh, kTitle, kTop, kTr, kTt, kU, kValign, kVar, kWhite, kWidth, kXmp, kYellow,
    kUnknown,
};
// clang-format on

inline constexpr size_t kHtmlKeywordCount = static_cast<size_t>(HtmlKeyword::kUnknown);

/// In any letter case.
HtmlKeyword LookupHtmlKeyword(std::string_view name);
/// In capitals; empty for `kUnknown`.
std::string_view HtmlKeywordName(HtmlKeyword keyword);

}  // namespace orvak
