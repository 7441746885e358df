#include "utils/markup/codes_to_html.h"

#include <array>
#include <optional>
#include <utility>

#include "utils/containers/flags.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

// In the order of their codes.
constexpr std::string_view kSwitchTags[] = {"B", "I", "U", "S"};
constexpr std::string_view kNamedColors[] = {"#FF0000", "#00FF00", "#0000FF", "#000000",
                                             "#FFFFFF", "#FFFF00", "#00FFFF", "#FF00FF"};

class HtmlWriter {
public:
    explicit HtmlWriter(std::string_view text) : text(text) {}

    std::string Convert() && {
        for (html += ConsumeUntil(text, {&kTextCodeMark, 1}); text.size() >= kTextCodeLength;
             html += ConsumeUntil(text, {&kTextCodeMark, 1})) {
            const TextCode code = TextCodeAt(text, 0);
            text.remove_prefix(kTextCodeLength);
            WriteCode(code);
        }
        if (isFontOpen) html += "</FONT>";
        if (isColorOpen) html += "</FONT>";
        for (size_t index = 0; index < switches.size(); ++index) {
            if (switches[index]) Toggle(index);
        }
        if (isLinkOpen) html += "</A>";
        return std::move(html);
    }

private:
    void WriteCode(TextCode code) {
        if (IsStyleCode(code)) return Toggle(ToUnderlying(code) - ToUnderlying(TextCode::kBold));
        if (IsNamedColorCode(code)) return OpenColor(kNamedColors[ToUnderlying(code) - ToUnderlying(TextCode::kRed)]);
        switch (code) {
            case TextCode::kFont: return OpenFont();
            case TextCode::kColor: return OpenRgbColor();
            case TextCode::kLink: return OpenLink();
            case TextCode::kFontEnd: return Close(isFontOpen, "</FONT>");
            case TextCode::kColorEnd: return Close(isColorOpen, "</FONT>");
            case TextCode::kLinkEnd: return Close(isLinkOpen, "</A>");
            case TextCode::kBeep: html += "<BEEP>"; return;
            case TextCode::kLiteralMark: html += kTextCodeMark; return;
            default: return;
        }
    }

    void Toggle(size_t index) {
        switches[index] = !switches[index];
        html += StrCat(switches[index] ? "<" : "</", kSwitchTags[index], ">");
    }

    void Close(bool& isOpen, std::string_view tag) {
        isOpen = false;
        html += tag;
    }

    /// What stands in parentheses after a code.
    std::optional<std::string_view> TakeArgument() {
        if (!ConsumePrefix(text, "(")) return std::nullopt;
        const std::string_view argument = ConsumeUntil(text, ")");
        return ConsumePrefix(text, ")") ? std::optional(argument) : std::nullopt;
    }

    void OpenFont() {
        const auto face = TakeArgument();
        if (!face) return;
        ConsumePrefix(text, " ");
        html += StrCat("<FONT FACE='", *face, "'>");
        isFontOpen = true;
    }

    void OpenLink() {
        const auto address = TakeArgument();
        if (!address) return;
        html += StrCat("<A HREF='", *address, "'>");
        isLinkOpen = true;
    }

    void OpenRgbColor() {
        std::string color = "#";
        for (const std::string_view lead : {"(", ",", ","}) {
            const auto component = ConsumePrefix(text, lead) ? ParseU32(text) : ParsedNumber<uint32_t>();
            if (!component) return;
            text.remove_prefix(component.length);
            StrAppendFormat(color, "%.2X", component.value);
        }
        if (!ConsumePrefix(text, ")")) return;
        ConsumePrefix(text, " ");
        OpenColor(color);
    }

    void OpenColor(std::string_view color) {
        html += StrCat(std::exchange(isColorOpen, true) ? "</FONT>" : "", "<FONT COLOR='", color, "'>");
    }

    std::string_view text;  ///< What is left of it.
    std::string html;
    std::array<bool, std::size(kSwitchTags)> switches{};
    bool isFontOpen = false;
    bool isColorOpen = false;
    bool isLinkOpen = false;
};

}  // namespace

std::string TextCodesToHtml(std::string_view text) {
    return HtmlWriter(text).Convert();
}

}  // namespace orvak
