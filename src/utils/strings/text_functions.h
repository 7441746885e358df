#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Small operations on plain byte texts.
namespace orvak {

/// A view of a text that may be null.
constexpr std::string_view ViewOf(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

/// The byte at `offset`, or NUL past the end: lets a scanner look ahead without testing the length.
constexpr char CharAt(std::string_view text, size_t offset) {
    return offset < text.size() ? text[offset] : '\0';
}

// Comparisons give -1, 0 or 1. In the pointer forms a null text sorts before every other, "" included.

/// By unsigned bytes.
int StrCmpSafe(const char* a, const char* b);
int StrCmpSafe(std::string_view a, std::string_view b);
/// By signed bytes, at most `limit` of them.
int StrNCmpSafe(const char* a, const char* b, size_t limit);
int StrNCmpSafe(std::string_view a, std::string_view b, size_t limit);
/// By signed bytes, with letters folded to upper case.
int StrICmpSafe(const char* a, const char* b);
int StrICmpSafe(std::string_view a, std::string_view b);
int StrNICmpSafe(const char* a, const char* b, size_t limit);
int StrNICmpSafe(std::string_view a, std::string_view b, size_t limit);
/// As key names: only letters, digits and "@" count, and letter case does not.
int StrCmpKey(const char* a, const char* b);
int StrCmpKey(std::string_view a, std::string_view b);

/// Orders a `std::map` or a sort as `StrICmpSafe` does.
struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return StrICmpSafe(a, b) < 0; }
};

/// Into the order of `StrICmpSafe`, with null before every text. Texts that compare equal keep their order in ranges
/// of up to 32, but not always in longer ones. Allocates nothing.
void SortTextsNoCase(std::span<const char*> texts);
/// The same by binary insertion, which always keeps equal texts in their order. For short ranges.
void InsertionSortTextsNoCase(std::span<const char*> texts);

/// A null text has no suffix, and is the suffix of none, but itself.
bool StrEndsWith(const char* text, const char* suffix);

/// Whether `prefix` stands at `*position` (the start, for null). On a match `*position` moves past it.
bool StrStartsWithAt(std::string_view text, std::string_view prefix, size_t* position = nullptr);

/// Takes `prefix` off the front of `text` if it is there.
bool ConsumePrefix(std::string_view& text, std::string_view prefix);
bool ConsumePrefixNoCase(std::string_view& text, std::string_view prefix);

/// Takes off the front of `text`, and returns, all that comes before the first of the bytes in `stops`.
std::string_view ConsumeUntil(std::string_view& text, std::string_view stops);

/// Takes off the front of `text`, and returns, the run of bytes that pass `test`.
template <typename Test>
constexpr std::string_view ConsumeWhile(std::string_view& text, Test test) {
    size_t length = 0;
    while (length < text.size() && test(text[length])) ++length;
    const std::string_view run = text.substr(0, length);
    text.remove_prefix(length);
    return run;
}

/// The index of the first entry equal to `text`, or -1.
int StrFindInArray(std::string_view text, std::span<const char* const> table);
int StrFindInArray(std::string_view text, std::span<const std::string_view> table);

/// The text without its ASCII white space at the start, the end, or both.
[[nodiscard]] std::string_view TrimLeadingSpace(std::string_view text);
[[nodiscard]] std::string_view TrimTrailingSpace(std::string_view text);
[[nodiscard]] std::string_view TrimSpace(std::string_view text);

/// The pieces between separators, empty ones included: always one more than there are separators.
std::vector<std::string_view> SplitText(std::string_view text, char separator);

size_t CountNewlines(std::string_view text);

/// Drops each line that repeats an earlier one. Empty lines stay.
void RemoveDuplicateLines(std::string& text);

/// Replaces matches from left to right, never searching what was put in. Returns their number.
size_t ReplaceAll(std::string& text, std::string_view from, std::string_view to);

/// Moves one item of URL-encoded text (a byte, "+" or "%xx") from the front of `encoded` to the end of `decoded`.
/// An escaped line feed replaces a carriage return just before it.
void UrlDecodeChar(std::string_view& encoded, std::string& decoded);

std::string StrCat(std::initializer_list<std::string_view> pieces);

/// Joins texts of any kind that converts to a view, with one allocation.
template <typename... Texts>
std::string StrCat(const Texts&... pieces) {
    return StrCat({std::string_view(pieces)...});
}

}  // namespace orvak
