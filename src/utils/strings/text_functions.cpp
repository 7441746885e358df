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

namespace {

/// Ranges of no more than this many texts are sorted by insertion.
constexpr size_t kInsertionSortLength = 32;

int CompareNoCase(const char* a, const char* b) {
    return a == b ? 0 : StrICmpSafe(a, b);
}

/// With two pivots at the ends, P < Q: those not above P go to the front, those not below Q to the back. Gives the
/// bounds l and g of the middle, with P and Q put just outside them.
std::pair<size_t, size_t> PartitionByTwo(std::span<const char*> a) {
    const size_t last = a.size() - 1;
    const char* p = a[0];
    const char* q = a[last];
    size_t g = last - 1;
    while (CompareNoCase(a[g], q) >= 0) --g;
    size_t l = 1;
    while (CompareNoCase(a[l], p) <= 0) ++l;
    for (size_t k = l; k <= g;) {
        if (CompareNoCase(a[k], p) > 0 && CompareNoCase(a[k], q) < 0) {
            ++k;
        } else if (CompareNoCase(a[k], q) >= 0) {
            std::swap(a[k], a[g--]);
            while (CompareNoCase(a[g], q) >= 0) --g;
            if (CompareNoCase(a[k], p) > 0) ++k;
        } else {
            std::swap(a[k++], a[l++]);
        }
    }
    std::swap(a[l - 1], a[0]);
    std::swap(a[g + 1], a[last]);
    return {l, g};
}

/// With one pivot at both ends: those below it to the front, those above it to the back.
std::pair<size_t, size_t> PartitionByOne(std::span<const char*> a) {
    const size_t last = a.size() - 1;
    const char* p = a[0];
    size_t g = last - 1;
    while (CompareNoCase(a[g], p) > 0) --g;
    size_t l = 1;
    while (CompareNoCase(a[l], p) < 0) ++l;
    for (size_t k = l; k <= g;) {
        const int order = CompareNoCase(a[k], p);
        if (order == 0) {
            ++k;
        } else if (order > 0) {
            std::swap(a[k], a[g--]);
            while (CompareNoCase(a[g], p) > 0) --g;
            if (CompareNoCase(a[k], p) >= 0) ++k;
        } else {
            std::swap(a[k++], a[l++]);
        }
    }
    std::swap(a[l - 1], a[0]);
    std::swap(a[g + 1], a[last]);
    return {l, g};
}

}  // namespace

void InsertionSortTextsNoCase(std::span<const char*> a) {
    for (size_t i = 1; i < a.size(); ++i) {
        if (CompareNoCase(a[i], a[i - 1]) >= 0) continue;
        // After the texts equal to it, so that equal texts keep their order.
        size_t low = 0;
        size_t high = i - 1;
        while (low < high) {
            const size_t middle = (low + high) / 2;
            CompareNoCase(a[i], a[middle]) < 0 ? high = middle : low = middle + 1;
        }
        std::rotate(a.begin() + static_cast<ptrdiff_t>(low), a.begin() + static_cast<ptrdiff_t>(i),
                    a.begin() + static_cast<ptrdiff_t>(i) + 1);
    }
}

/// A quicksort with two pivots, taken a third of the way in from each end. The range above the pivots is sorted by the
/// loop, the others by recursion, so that the recursion stays shallow.
void SortTextsNoCase(std::span<const char*> a) {
    while (a.size() > kInsertionSortLength) {
        const size_t last = a.size() - 1;
        const size_t third = last / 3;
        std::swap(a[0], a[third]);
        std::swap(a[last], a[last - third]);
        const int order = CompareNoCase(a[0], a[last]);
        if (order > 0) std::swap(a[0], a[last]);
        const auto [l, g] = order != 0 ? PartitionByTwo(a) : PartitionByOne(a);
        SortTextsNoCase(a.first(l - 1));
        if (order != 0) SortTextsNoCase(a.subspan(l, g - l + 1));
        a = a.subspan(g + 2);
    }
    InsertionSortTextsNoCase(a);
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
    // The stops are a few characters, each compared in place: the library's search calls out for every character.
    const auto isStop = [stops](char c) {
        for (const char stop : stops) {
            if (c == stop) return true;
        }
        return false;
    };
    size_t length = 0;
    while (length < text.size() && !isStop(text[length])) ++length;
    const std::string_view piece = text.substr(0, length);
    text.remove_prefix(length);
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
