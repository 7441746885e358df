#include "server/builtins/texts/text_search.h"

#include <algorithm>

#include "server/builtins/receivers.h"
#include "server/model/values/value_text.h"
#include "server/procs/call_stack.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

constexpr size_t kNotFound = std::string_view::npos;
constexpr uint32_t kPositionsFromEndVersion = 495;

/// The first match that lies wholly in the range. Its length is not always the needle's, since the two cases of a
/// letter may differ in theirs.
std::optional<ByteRange> FindMatch(const ScriptText& text, const ScriptText& needle, ByteRange range,
                                   LetterCase letterCase) {
    const std::string_view part = text.Slice(range.start, range.end);
    const bool foldsUnicode = letterCase == LetterCase::kIgnored && (text.IsMultiByte() || needle.IsMultiByte());
    const size_t offset = letterCase == LetterCase::kMatters ? part.find(needle.Bytes())
                          : foldsUnicode                     ? Utf8FindNoCase(part, needle.Bytes())
                                                             : FindNoCase(part, needle.Bytes());
    if (offset == kNotFound) return std::nullopt;
    const std::string_view rest = part.substr(offset);
    const size_t length =
        foldsUnicode ? Utf8Advance(rest, Utf8Length(needle.Bytes())).value_or(rest.size()) : needle.Size();
    return ByteRange{range.start + offset, range.start + offset + length};
}

bool MatchesAt(std::string_view rest, const ScriptText& needle, LetterCase letterCase) {
    if (letterCase == LetterCase::kMatters) return rest.starts_with(needle.Bytes());
    if (!needle.IsMultiByte()) return StartsWithNoCase(rest, needle.Bytes());
    return !rest.empty() && !IsUtf8Continuation(rest[0]) &&
           Utf8CompareNoCaseN(needle.Bytes(), rest, needle.Size()) == 0;
}

bool IsUpper(char32_t letter) {
    return UnicodeToLower(letter) != letter;
}

/// "Dog" for "Cat", and "DOG" for "CAT".
void AppendInCaseOf(std::string& out, std::string_view replacement, std::string_view match) {
    if (!IsUpper(Utf8ReadChar(match))) {
        out += replacement;
    } else if (IsUpper(Utf8ReadChar(match))) {
        std::string upper(replacement);
        Utf8MakeUpper(upper);
        out += upper;
    } else {
        if (IsValidUtf8Char(replacement)) AppendUtf8Char(out, UnicodeToUpper(Utf8ReadChar(replacement)));
        out += replacement;
    }
}

/// The empty needle matches between characters, but at neither end of the text.
std::optional<ByteRange> FindGap(const ScriptText& text, ByteRange range) {
    const size_t gap = text.After(range.start);
    return gap <= range.end && gap < text.Size() ? std::optional(ByteRange{gap, gap}) : std::nullopt;
}

template <size_t (*kSpan)(std::string_view, std::string_view)>
size_t CountRun(const ScriptText& text, const ScriptText& set, int32_t start) {
    const size_t offset = text.NearestOffsetOf(start);
    return text.Count(offset, offset + kSpan(text.Bytes().substr(offset), set.Bytes()));
}

size_t ByteSpanIncluding(std::string_view text, std::string_view set) {
    return std::min(text.find_first_not_of(set), text.size());
}

size_t ByteSpanExcluding(std::string_view text, std::string_view set) {
    return std::min(text.find_first_of(set), text.size());
}

}  // namespace

std::optional<Positions> ReadOldPositions(Positions positions) {
    if (WorldVersion() >= kPositionsFromEndVersion) return positions;
    if (positions.start == 0 || (positions.end != 0 && positions.end < positions.start)) {
        RuntimeError(kBadTextOrBounds);
        return std::nullopt;
    }
    return Positions{std::max(positions.start, 1), std::max(positions.end, 0)};
}

size_t FindText(const ScriptText& text, const ScriptText& needle, Positions positions, LetterCase letterCase) {
    const std::optional<Positions> wanted = ReadOldPositions(positions);
    const std::optional<ByteRange> range = wanted ? text.SearchRange(*wanted) : std::nullopt;
    const std::optional<ByteRange> match = range ? FindMatch(text, needle, *range, letterCase) : std::nullopt;
    return match ? text.PositionOf(match->start) : 0;
}

size_t FindLastText(const ScriptText& text, const ScriptText& needle, Positions positions, LetterCase letterCase) {
    const std::optional<ByteRange> range = text.SearchRange({positions.end, positions.start});
    if (!range) return 0;
    for (size_t offset = range->end + 1; offset-- > range->start;) {
        if (MatchesAt(text.Bytes().substr(offset), needle, letterCase)) return text.PositionOf(offset);
    }
    return 0;
}

std::string CallReplacementProc(Value proc, Value src, std::span<const Value> args) {
    const RootedValue result(OwnedValue::Adopt(CallProcWithArgs(RunningUsr(), kServerQuery, proc.datum, 0, src, args)));
    return FormatOneValue(result.Get());
}

OwnedValue ReplaceText(const ScriptText& text, const ScriptText& needle, Value replacement, Positions positions,
                       LetterCase letterCase, Value src) {
    const bool callsProc = replacement.Is(ValueTag::kProc);
    std::optional<ByteRange> range = text.SearchRange(positions);
    if (!range || (callsProc && !GetProcRecord(replacement.datum))) return OwnedValue(text.AsValue());

    const RootedValue procSrc(src);
    const std::string fixedText = callsProc ? std::string() : ValueDisplayText(replacement);
    const bool adaptsCase =
        letterCase == LetterCase::kIgnored && IsUnicodeLower(Utf8DecodeChar(needle.Bytes()).codePoint);
    std::string result;
    size_t copied = 0;
    while (const auto match =
               needle.Size() == 0 ? FindGap(text, *range) : FindMatch(text, needle, *range, letterCase)) {
        const std::string_view matched = text.Slice(match->start, match->end);
        result += text.Slice(copied, match->start);
        if (callsProc) {
            const OwnedValue argument = TextResult(matched);
            result += CallReplacementProc(replacement, procSrc.Get(), std::array{argument.Get()});
        } else if (adaptsCase) {
            AppendInCaseOf(result, fixedText, matched);
        } else {
            result += fixedText;
        }
        if (!CheckTextLength(result.size())) return {};
        range->start = copied = match->end;
    }
    return copied == 0 ? OwnedValue(text.AsValue()) : TextResult(result += text.Bytes().substr(copied));
}

size_t SpanText(const ScriptText& text, const ScriptText& set, int32_t start) {
    return (set.IsMultiByte() ? CountRun<Utf8SpanIncluding> : CountRun<ByteSpanIncluding>)(text, set, start);
}

size_t NonSpanText(const ScriptText& text, const ScriptText& set, int32_t start) {
    return (set.IsMultiByte() ? CountRun<Utf8SpanExcluding> : CountRun<ByteSpanExcluding>)(text, set, start);
}

}  // namespace orvak::server
