/*
 * Keeps text in zero-terminated shared blocks, where a null string is distinct from an empty one.
 * Most changes build a complete new text and assign it to the string; small edits write through
 * GetBuffer, which may put another block in `data`, so pointers and views taken earlier must not
 * be used after it. Functions that return a part or a sum hand back an existing string where the
 * result equals it. The builder appends to one block with room to spare and writes the terminator
 * when it is converted to a string.
 */
#include "utils/strings/qx_string.h"

#include <algorithm>
#include <cstring>

#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

constexpr size_t npos = std::string_view::npos;

/// A new block with the pieces one after another.
char* NewText(std::initializer_list<std::string_view> pieces) {
    size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.size();
    auto* text = static_cast<char*>(AllocShared(length + 1));
    // A failed allocation is passed on as null, which makes the string that attaches it a null
    // one.
    if (!text) return nullptr;
    char* end = text;
    for (const std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
    *end = '\0';
    return text;
}

/// Never freed, so that strings in other globals may outlive everything.
char* ShareEmptyText() {
    static char* const empty = NewText({});
    return static_cast<char*>(CopyShared(empty));
}

// The pieces are copied before the caller assigns the result, so they may point into the very
// string that is being replaced. Several methods below rely on this.
QXString Joined(std::initializer_list<std::string_view> pieces) {
    QXString joined;
    joined.Attach(NewText(pieces));
    return joined;
}

int OffsetOrNotFound(size_t offset) {
    return offset == npos ? QXString::kNotFound : static_cast<int>(offset);
}

/// An offset inside a text of the given length, where a negative one counts from the end.
size_t ResolveOffset(int offset, int length) {
    // With a length of 5, -2 gives 3, -9 gives 0 and 9 gives 5, so the result is a valid start for
    // substr.
    return static_cast<size_t>(std::clamp(offset < 0 ? offset + length : offset, 0, length));
}

size_t AtLeastZero(int count) {
    return static_cast<size_t>(std::max(count, 0));
}

bool IsBlankOrControl(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and trimming
    // would eat into UTF-8 characters.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

QXString::QXString(const char* text) : QXString(text, ViewOf(text).size()) {}

QXString::QXString(std::string_view text) : data(text.empty() ? ShareEmptyText() : NewText({text})) {}

// A null pointer skips the assignment, whereas a valid pointer with length 0 gives the shared
// empty text.
QXString::QXString(const char* text, size_t length) {
    if (text) *this = std::string_view(text, length);
}

// A count of 0 for the zero byte keeps terminators out of the text; the result is empty, not null.
QXString::QXString(char c, size_t count) : QXString(std::string(c == '\0' ? 0 : count, c)) {}

QXString QXString::FromNum(int32_t number) {
    return std::to_string(number);
}

QXString QXString::FromNum(uint32_t number) {
    return std::to_string(number);
}

QXString QXString::FromNum(int64_t number) {
    return std::to_string(number);
}

QXString QXString::FromNum(uint64_t number) {
    return std::to_string(number);
}

QXString QXString::FromNum(float number) {
    return NumberText(number);
}

QXString QXString::FromNum(double number) {
    return NumberText(number);
}

char QXString::GetAt(int offset) const {
    // The cast turns a negative offset into a huge one, so it is handled like any offset past the
    // end.
    return CharAt(View(), static_cast<size_t>(offset));
}

char32_t QXString::GetAtUtf8(int offset) const {
    return GetAt(offset) == '\0' ? 0 : Utf8DecodeChar(data + offset).codePoint;
}

int QXString::Compare(const char* text) const {
    // The same pointer, or null on both sides, is equal without a look at the bytes.
    return data == text ? 0 : StrCmpSafe(data, text);
}

int QXString::CompareNoCase(const char* text) const {
    return data && text ? StrCmpSafe(AsciiLowered(data), AsciiLowered(text)) : Compare(text);
}

// Gives npos, from which a search finds nothing, for a null string and for a start at or past the
// end. Start 0 is let through even when the text is empty. With a length of 3, a start of -1 gives
// 2 and 3 gives npos.
size_t QXString::SearchStart(int start) const {
    if (!data || (start > 0 && start >= GetLength())) return npos;
    return ResolveOffset(start, GetLength());
}

int QXString::Find(char c, int start) const {
    // The view takes in the terminator, so a search for '\0' finds the end of the text: 3 for
    // "abc".
    const std::string_view withTerminator(CStr(), View().size() + 1);
    return OffsetOrNotFound(withTerminator.find(c, SearchStart(start)));
}

int QXString::Find(const char* text, int start) const {
    return text ? OffsetOrNotFound(View().find(text, SearchStart(start))) : kNotFound;
}

int QXString::FindNoCaseUtf8(const char* text, int start) const {
    const size_t from = SearchStart(start);
    if (!text || from == npos) return kNotFound;
    const size_t match = Utf8FindNoCase(View().substr(from), text);
    // The match is counted from `from`, so that is added back.
    return match == npos ? kNotFound : static_cast<int>(from + match);
}

int QXString::FindOneOf(const char* set) const {
    return OffsetOrNotFound(View().find_first_of(ViewOf(set)));
}

int QXString::ReverseFind(char c) const {
    return OffsetOrNotFound(View().rfind(c));
}

// Compares sizes alone, so `part` must be a piece of this string's own text; a piece of full
// length is then the whole, and no new block is made.
QXString QXString::Extract(std::string_view part) const {
    return data && part.size() == View().size() ? *this : QXString(part);
}

QXString QXString::Left(int count) const {
    return Mid(0, count);
}

QXString QXString::Right(int count) const {
    // Zero needs its own case, because Mid(0) would give the whole text. A count above the length
    // is clamped to the start by ResolveOffset.
    return count > 0 ? Mid(-count) : QXString("");
}

QXString QXString::Mid(int start) const {
    return Mid(start, GetLength());
}

QXString QXString::Mid(int start, int count) const {
    return Extract(View().substr(ResolveOffset(start, GetLength()), AtLeastZero(count)));
}

QXString QXString::SpanIncluding(std::string_view set) const {
    // Without a byte outside the set, the search gives npos and substr keeps everything. A null
    // string stays null.
    return data ? Extract(View().substr(0, View().find_first_not_of(set))) : *this;
}

QXString QXString::SpanExcluding(std::string_view set) const {
    return data ? Extract(View().substr(0, View().find_first_of(set))) : *this;
}

QXString operator+(const QXString& a, const QXString& b) {
    if (a.IsNull()) return b;
    if (b.IsEmpty()) return a;
    return a.IsEmpty() ? b : Joined({a, b});
}

QXString operator+(const char* a, const QXString& b) {
    // "" and a null string go on to Joined, which makes an empty text out of them instead of a
    // null one.
    if (!a || (*a == '\0' && !b.IsNull())) return b;
    return Joined({a, b});
}

QXString QXString::operator+(const char* text) const {
    return ViewOf(text).empty() ? *this : Joined({View(), text});
}

QXString QXString::operator+(char c) const {
    return c == '\0' ? *this : Joined({View(), {&c, 1}});
}

QXString& QXString::operator+=(const char* text) {
    return *this += ViewOf(text);
}

QXString& QXString::operator+=(char c) {
    return c == '\0' ? *this : *this += std::string_view(&c, 1);
}

QXString& QXString::operator+=(std::string_view text) {
    if (text.empty()) return *this;
    const size_t length = View().size();
    // GetBuffer may replace the block that `text` points into, so a piece of the string itself is
    // joined into a new block first. std::less orders unrelated pointers too, which the plain
    // operators do not promise.
    const bool ownText = std::less_equal()(CStr(), text.data()) && std::less()(text.data(), CStr() + length);
    if (ownText) return *this = Joined({View(), text});
    if (char* buffer = GetBuffer(length + text.size() + 1))
        *std::copy(text.begin(), text.end(), buffer + length) = '\0';
    return *this;
}

void QXString::Empty() {
    if (!IsEmpty()) *this = "";
}

void QXString::SetAt(int offset, char c) {
    const char old = GetAt(offset);
    // A zero byte here means that there is no character at the offset. Writing the same character
    // again is skipped, so the block is left alone.
    if (old == '\0' || old == c) return;
    if (char* buffer = GetBuffer()) buffer[offset] = c;
}

void QXString::SetAtUtf8(int offset, char32_t codePoint) {
    // An empty text has no character to replace, yet offset 0 is allowed so that the first one can
    // be set.
    const bool startsText = offset == 0 && IsEmpty();
    if (codePoint == 0 || (GetAt(offset) == '\0' && !startsText)) return;

    std::string character;
    AppendUtf8Char(character, codePoint);
    const std::string_view text = View();
    size_t from = static_cast<size_t>(offset);
    if (text.substr(from).starts_with(character)) return;

    const size_t to = from + Utf8Advance(text.substr(from), 1).value_or(0);
    // When the offset is in the middle of a character, that character is broken up: a replacement
    // character goes on either side of the new one. This and `to` have to be worked out before the
    // loop below moves `from` back to the lead byte.
    const std::string damage = IsUtf8Continuation(CharAt(text, from)) ? Utf8ToChar(kReplacementChar) : "";
    while (from > 0 && IsUtf8Continuation(text[from])) --from;
    *this = Joined({text.substr(0, from), damage, character, damage, text.substr(to)});
}

int QXString::Replace(char from, char to) {
    const size_t length = View().size();
    // Counted before GetBuffer is called, so a text without a match keeps its block.
    const auto count = static_cast<int>(std::ranges::count(View(), from));
    char* buffer = count > 0 ? GetBuffer() : nullptr;
    if (!buffer) return 0;
    std::replace(buffer, buffer + length, from, to);
    return count;
}

int QXString::Replace(const char* from, const char* to) {
    std::string text(View());
    const size_t count = ReplaceAll(text, ViewOf(from), ViewOf(to));
    if (count > 0) *this = text;
    return static_cast<int>(count);
}

void QXString::Splice(int start, int count, const char* text) {
    if (!data) {
        *this = text;
        return;
    }
    // With "abcdef", start 1, count 2 and "X", this is "a", the removed part is "bc" and the
    // result is "aXdef". A start of -2 with count 1 gives "abcdXf".
    const std::string_view before = View().substr(0, ResolveOffset(start, GetLength()));
    const std::string_view removed = View().substr(before.size(), AtLeastZero(count));
    if (removed.empty() && ViewOf(text).empty()) return;
    *this = Joined({before, ViewOf(text), View().substr(before.size() + removed.size())});
}

void QXString::MakeLower() {
    if (std::string text(View()); Utf8MakeLower(text)) *this = text;
}

void QXString::MakeUpper() {
    if (std::string text(View()); Utf8MakeUpper(text)) *this = text;
}

void QXString::Trim() {
    TrimRight();
    TrimLeft();
}

void QXString::TrimLeft() {
    std::string_view text = View();
    if (!ConsumeWhile(text, IsBlankOrControl).empty()) *this = text;
}

void QXString::TrimRight() {
    std::string_view text = View();
    while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
    // Extract would turn a null string into an empty one, hence the check.
    if (data) *this = Extract(text);
}

void QXString::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatV(format, arguments);
    va_end(arguments);
}

void QXString::FormatV(const char* format, va_list arguments) {
    // The text is finished before the assignment, so the arguments may point into this string. A
    // null format changes nothing.
    if (format) *this = StrFormatV(format, arguments);
}

void QXString::AppendFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    AppendFormatV(format, arguments);
    va_end(arguments);
}

void QXString::AppendFormatV(const char* format, va_list arguments) {
    if (format) *this = Joined({View(), StrFormatV(format, arguments)});
}

char* QXString::GetBuffer(size_t size) {
    const bool wasNull = IsNull();
    data = static_cast<char*>(size > SharedSize(data) ? ReallocShared(data, size) : CloneShared(data));
    // A block made for a null string has no text yet, so it is terminated at once to make it a
    // valid empty one.
    if (data && wasNull) *data = '\0';
    return data;
}

void QXStringBuilder::Add(char c) {
    if (c != '\0') Addn(&c, 1);
}

void QXStringBuilder::Add(const char* text) {
    Addn(text, ViewOf(text).size());
}

void QXStringBuilder::Addn(const char* bytes, size_t count) {
    // IncBufLen comes first because it may move the block; `bytes` must therefore not point into
    // it. It also leaves room for the terminator, which is not written here.
    if (!bytes || !IncBufLen(count)) return;
    std::memcpy(block.GetBuffer() + length, bytes, count);
    length += count;
}

QXStringBuilder& QXStringBuilder::operator<<(const char* text) {
    Add(text);
    return *this;
}

// Unlike Add(char), this also appends a zero byte.
QXStringBuilder& QXStringBuilder::operator<<(unsigned char byte) {
    Addn(reinterpret_cast<const char*>(&byte), 1);
    return *this;
}

bool QXStringBuilder::IncBufLen(size_t count) {
    const size_t capacity = SharedSize(block.ToString());
    const size_t needed = length + count + 1;
    // Growing by half at least keeps many small additions from reallocating each time: with a
    // capacity of 100, a need of 101 asks for 150 and a need of 400 for 400. If that fails, the
    // length goes back to 0 and what was built is given up.
    if (block.IncBufLen(needed <= capacity ? needed : std::max(needed, capacity + capacity / 2))) return true;
    length = 0;
    return false;
}

QXStringBuilder::operator QXString() {
    // Adding 0 bytes makes sure that there is room for the terminator. The length does not change,
    // so the next addition overwrites it.
    if (IncBufLen(0)) block.GetBuffer()[length] = '\0';
    return block;
}

}  // namespace orvak
