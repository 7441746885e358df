#include <array>
#include <cstdint>
#include <span>

#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

/// Every `step`th code point from `first` to `last` has its other case `distance` away.
struct CaseRun {
    char32_t first;
    char32_t last;
    char32_t step;
    int32_t distance;
};

#include "utils/strings/unicode/case_runs.inc"

/// The runs of one direction spread out, while compiling, into a table for each page of code points that has any.
class CaseMap {
public:
    consteval explicit CaseMap(std::span<const CaseRun> runs) {
        uint8_t tablesUsed = 0;
        for (const CaseRun& run : runs) {
            for (char32_t codePoint = run.first; codePoint <= run.last; codePoint += run.step) {
                uint8_t& table = tableOfPage[codePoint / kPageSize];
                if (table == 0) table = ++tablesUsed;
                distances[table][codePoint % kPageSize] = run.distance;
            }
        }
    }

    char32_t operator()(char32_t codePoint) const {
        if (codePoint >= kPageCount * kPageSize) return codePoint;
        return codePoint + static_cast<char32_t>(distances[tableOfPage[codePoint / kPageSize]][codePoint % kPageSize]);
    }

private:
    static constexpr size_t kPageSize = 256;
    static constexpr size_t kPageCount = 0x200;
    static constexpr size_t kPagesWithCase = 25;

    /// Table 0 is all zero, and serves the pages without case.
    std::array<uint8_t, kPageCount> tableOfPage{};
    std::array<std::array<int32_t, kPageSize>, 1 + kPagesWithCase> distances{};
};

constexpr CaseMap kToLower(kToLowerRuns);
constexpr CaseMap kToUpper(kToUpperRuns);

/// Whether any character changed. ASCII is mapped in place, since each of its bytes is a character; from the first
/// other byte on, the text is decoded.
bool MapCase(std::string& text, const CaseMap& map) {
    bool changed = false;
    size_t ascii = 0;
    for (; ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80; ++ascii) {
        const auto mapped = static_cast<char>(map(static_cast<unsigned char>(text[ascii])));
        changed |= mapped != text[ascii];
        text[ascii] = mapped;
    }
    if (ascii == text.size()) return changed;

    std::string mapped(text, 0, ascii);
    mapped.reserve(text.size());
    for (std::string_view rest = std::string_view(text).substr(ascii); !rest.empty();) {
        const auto [codePoint, length] = Utf8DecodeChar(rest);
        if (map(codePoint) == codePoint) {
            mapped += rest.substr(0, length);
        } else {
            AppendUtf8Char(mapped, map(codePoint));
        }
        rest.remove_prefix(length);
    }
    text.swap(mapped);
    return changed || text != mapped;
}

}  // namespace

char32_t UnicodeToLower(char32_t codePoint) {
    return kToLower(codePoint);
}

char32_t UnicodeToUpper(char32_t codePoint) {
    return kToUpper(codePoint);
}

bool Utf8MakeLower(std::string& text) {
    return MapCase(text, kToLower);
}

bool Utf8MakeUpper(std::string& text) {
    return MapCase(text, kToUpper);
}

}  // namespace orvak
