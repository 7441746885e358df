#include "utils/strings/text_functions.h"

#include <algorithm>
#include <unordered_set>

#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

int Sign(int number) {
    return (number > 0) - (number < 0);
}

/// The order of two texts of which at least one is null.
int CompareByPresence(const char* a, const char* b) {
    return (a != nullptr) - (b != nullptr);
}

template <typename Fold>
int CompareSignedBytes(std::string_view a, std::string_view b, Fold fold) {
    const auto [inA, inB] = std::ranges::mismatch(a, b, {}, fold, fold);
    if (inA == a.end() || inB == b.end()) return (inA != a.end()) - (inB != b.end());
    return Sign(static_cast<signed char>(fold(*inA)) - static_cast<signed char>(fold(*inB)));
}

/// Reads no further than `limit`, so the text need not end there.
std::string_view Prefix(const char* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return {text, length};
}

template <typename Table>
int IndexOfText(std::string_view text, const Table& table) {
    const auto place = std::find(table.begin(), table.end(), text);
    return place == table.end() ? -1 : static_cast<int>(place - table.begin());
}

}  // namespace

int StrCmpSafe(std::string_view a, std::string_view b) {
    return Sign(a.compare(b));
}

int StrCmpSafe(const char* a, const char* b) {
    return a && b ? StrCmpSafe(ViewOf(a), ViewOf(b)) : CompareByPresence(a, b);
}

int StrNCmpSafe(std::string_view a, std::string_view b, size_t limit) {
    return CompareSignedBytes(a.substr(0, limit), b.substr(0, limit), std::identity());
}

int StrNCmpSafe(const char* a, const char* b, size_t limit) {
    return a && b ? StrNCmpSafe(Prefix(a, limit), Prefix(b, limit), limit) : CompareByPresence(a, b);
}

int StrICmpSafe(std::string_view a, std::string_view b) {
    return CompareSignedBytes(a, b, AsciiToUpper);
}

int StrICmpSafe(const char* a, const char* b) {
    return a && b ? StrICmpSafe(ViewOf(a), ViewOf(b)) : CompareByPresence(a, b);
}

void SortTextsNoCase(std::span<const char*> texts) {
    std::ranges::stable_sort(texts, [](const char* a, const char* b) { return StrICmpSafe(a, b) < 0; });
}

int StrNICmpSafe(std::string_view a, std::string_view b, size_t limit) {
    return StrICmpSafe(a.substr(0, limit), b.substr(0, limit));
}

int StrNICmpSafe(const char* a, const char* b, size_t limit) {
    return a && b ? StrICmpSafe(Prefix(a, limit), Prefix(b, limit)) : CompareByPresence(a, b);
}

int StrCmpKey(std::string_view a, std::string_view b) {
    return StrCmpSafe(ToCkey(a), ToCkey(b));
}

int StrCmpKey(const char* a, const char* b) {
    return a && b ? StrCmpKey(ViewOf(a), ViewOf(b)) : CompareByPresence(a, b);
}

bool StrEndsWith(const char* text, const char* suffix) {
    return text == suffix || (text && suffix && ViewOf(text).ends_with(suffix));
}

bool StrStartsWithAt(std::string_view text, std::string_view prefix, size_t* position) {
    const size_t start = position ? *position : 0;
    if (start > text.size() || !text.substr(start).starts_with(prefix)) return false;
    if (position) *position += prefix.size();
    return true;
}

bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

bool ConsumePrefixNoCase(std::string_view& text, std::string_view prefix) {
    if (!StartsWithNoCase(text, prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::string_view ConsumeUntil(std::string_view& text, std::string_view stops) {
    const std::string_view piece = text.substr(0, text.find_first_of(stops));
    text.remove_prefix(piece.size());
    return piece;
}

int StrFindInArray(std::string_view text, std::span<const char* const> table) {
    return IndexOfText(text, table);
}

int StrFindInArray(std::string_view text, std::span<const std::string_view> table) {
    return IndexOfText(text, table);
}

std::string_view TrimLeadingSpace(std::string_view text) {
    ConsumeWhile(text, IsAsciiSpace);
    return text;
}

std::string_view TrimTrailingSpace(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimSpace(std::string_view text) {
    return TrimTrailingSpace(TrimLeadingSpace(text));
}

std::vector<std::string_view> SplitText(std::string_view text, char separator) {
    const std::string_view stop(&separator, 1);
    std::vector<std::string_view> pieces;
    do {
        pieces.push_back(ConsumeUntil(text, stop));
    } while (ConsumePrefix(text, stop));
    return pieces;
}

size_t CountNewlines(std::string_view text) {
    return static_cast<size_t>(std::ranges::count(text, '\n'));
}

void RemoveDuplicateLines(std::string& text) {
    std::unordered_set<std::string_view> seen;
    std::string kept;
    for (std::string_view rest = text; !rest.empty();) {
        const std::string_view line = ConsumeUntil(rest, "\n");
        const bool ended = ConsumePrefix(rest, "\n");
        if (!line.empty() && !seen.insert(line).second) continue;
        kept += line;
        if (ended) kept += '\n';
    }
    text = std::move(kept);
}

size_t ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return 0;
    std::string result;
    std::string_view rest = text;
    size_t count = 0;
    for (size_t match; (match = rest.find(from)) != std::string_view::npos; ++count) {
        result.append(rest.substr(0, match)).append(to);
        rest.remove_prefix(match + from.size());
    }
    if (count > 0) text = std::move(result.append(rest));
    return count;
}

void UrlDecodeChar(std::string_view& encoded, std::string& decoded) {
    if (encoded.empty()) return;
    const char first = encoded.front();
    encoded.remove_prefix(1);
    const ParsedNumber escape = first == '%' ? ParseHexDigits(encoded, 2) : ParsedNumber<uint32_t>();
    if (escape.length != 2) {
        decoded += first == '+' ? ' ' : first;
        return;
    }
    encoded.remove_prefix(escape.length);
    if (escape.value == '\n' && decoded.ends_with('\r')) decoded.pop_back();
    decoded += static_cast<char>(escape.value);
}

std::string StrCat(std::initializer_list<std::string_view> pieces) {
    size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.size();
    std::string text;
    text.reserve(length);
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

}  // namespace orvak
