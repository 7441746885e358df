#include "server/builtins/texts/script_text.h"

#include <algorithm>

#include "server/model/values/script_calls.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

/// In older worlds every position counts characters.
constexpr uint32_t kBytePositionsVersion = 513;

constexpr bool IsAsciiByte(char byte) {
    return static_cast<uint8_t>(byte) < 0x80;
}

/// Whether the byte after a mark makes an internal code of the two.
constexpr bool IsCodeByte(char byte) {
    const auto code = static_cast<TextCode>(byte);
    return code == TextCode::kLiteralMark || code <= TextCode::kUpperRomanExpression;
}

}  // namespace

ScriptText::ScriptText(Value value, TextUnit unit) : id(value.IsString() ? value.datum : kEmptyTextValue.datum) {
    const StringRecord& record = GetStringEntry(id);
    bytes = record.View();
    isMultiByte = record.encoding != TextEncoding::kAscii;
    countsCharacters = isMultiByte && (unit == TextUnit::kCharacters || WorldVersion() < kBytePositionsVersion);
}

std::optional<size_t> ScriptText::OffsetOf(int32_t position) const {
    const auto steps = static_cast<size_t>(position > 0 ? position - 1 : -int64_t{position});
    if (countsCharacters) return position > 0 ? Utf8Advance(bytes, steps) : Utf8AdvanceBack(bytes, steps);
    if (steps > Size()) return std::nullopt;
    return position > 0 ? steps : Size() - steps;
}

size_t ScriptText::NearestOffsetOf(int32_t position) const {
    return OffsetOf(position).value_or(position > 0 ? Size() : 0);
}

std::optional<ByteRange> ScriptText::SearchRange(Positions positions) const {
    const std::optional<size_t> start = OffsetOf(positions.start);
    const std::optional<size_t> end = OffsetOf(positions.end);
    if ((!start && positions.start > 0) || (!end && positions.end < 0)) return std::nullopt;
    const ByteRange range{start.value_or(0), end.value_or(Size())};
    return range.start <= range.end ? std::optional(range) : std::nullopt;
}

size_t ScriptText::Count(size_t start, size_t end) const {
    return countsCharacters ? Utf8Length(Slice(start, end)) : end - start;
}

size_t ScriptText::After(size_t offset) const {
    do {
        ++offset;
    } while (offset < Size() && IsUtf8Continuation(bytes[offset]));
    return offset;
}

bool ScriptText::IsInsideCharacter(size_t offset) const {
    return offset < Size() && IsUtf8Continuation(bytes[offset]);
}

std::optional<TextEncoding> ScriptText::WholeSliceEncoding(size_t start, size_t end) const {
    // A cut just after a mark may part it from its code.
    if (!IsWholeSlice(start, end) || FollowsMark(start)) return std::nullopt;
    TextEncoding encoding = TextEncoding::kAscii;
    const auto notesWideCharacters = [&](std::string_view ascii) {
        // Outside internal codes a byte beyond ASCII begins or continues a character of more than one byte.
        if (isMultiByte && std::ranges::any_of(ascii, [](char byte) { return !IsAsciiByte(byte); })) {
            encoding = TextEncoding::kUtf8;
        }
    };
    std::string_view rest = Slice(start, end);
    for (size_t mark; (mark = rest.find(kTextCodeMark)) != std::string_view::npos;) {
        if (encoding == TextEncoding::kAscii) notesWideCharacters(rest.substr(0, mark));
        if (mark + 1 == rest.size() || !IsCodeByte(rest[mark + 1])) return std::nullopt;
        rest.remove_prefix(mark + kTextCodeLength);
    }
    if (encoding == TextEncoding::kAscii) notesWideCharacters(rest);
    return encoding;
}

void ScriptText::AppendSlice(std::string& out, size_t start, size_t end) const {
    if (start < end && IsInsideCharacter(start)) {
        AppendUtf8Char(out, kReplacementChar);
        start = std::min(After(start), end);
    }
    size_t wholeEnd = end;
    while (wholeEnd > start && IsInsideCharacter(wholeEnd)) --wholeEnd;
    out += Slice(start, wholeEnd);
    if (wholeEnd != end) AppendUtf8Char(out, kReplacementChar);
}

bool CheckTextLength(size_t length) {
    if (length > kMaxStringLength) RuntimeError("Out of memory!");
    return length <= kMaxStringLength;
}

}  // namespace orvak::server
