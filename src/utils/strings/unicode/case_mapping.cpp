#include <array>
#include <cstdint>
#include <cstring>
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
        for (size_t byte = 0; byte < ascii.size(); ++byte) {
            ascii[byte] = static_cast<char>((*this)(static_cast<char32_t>(byte)));
            if (ascii[byte] == static_cast<char>(byte)) continue;
            if (firstLetter == 0) firstLetter = static_cast<char>(byte);
            lastLetter = static_cast<char>(byte);
        }
    }

    /// Maps a word of eight ASCII bytes at once. ASCII has its letters of one case side by side, and the other case
    /// of each is a bit away.
    uint64_t MapAsciiWord(uint64_t word) const {
        constexpr uint64_t kEachByte = 0x0101010101010101;
        constexpr uint64_t kHighBits = 0x8080808080808080;
        const uint64_t atOrAboveFirst = word + kEachByte * static_cast<uint64_t>(0x80 - firstLetter);
        const uint64_t aboveLast = word + kEachByte * static_cast<uint64_t>(0x7F - lastLetter);
        const uint64_t letters = atOrAboveFirst & ~aboveLast & kHighBits;
        return word ^ (letters >> 2);
    }

    /// The same for a byte below 0x80.
    constexpr char MapAscii(char byte) const { return ascii[static_cast<uint8_t>(byte)]; }

    constexpr char32_t operator()(char32_t codePoint) const {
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
    std::array<char, 0x80> ascii{};
    char firstLetter = 0;  ///< The ASCII letters that change.
    char lastLetter = 0;
};

constexpr CaseMap kToLower(kToLowerRuns);
constexpr CaseMap kToUpper(kToUpperRuns);

static_assert(kToUpper.MapAscii('a') == 'A' && kToUpper.MapAscii('z') == 'Z' && kToUpper.MapAscii('{') == '{');
static_assert(kToLower.MapAscii('A') == 'a' && kToLower.MapAscii('Z') == 'z' && kToLower.MapAscii('@') == '@');

/// Whether any character changed. ASCII is mapped in place, since each of its bytes is a character; from the first
/// other byte on, the text is decoded.
bool MapCase(std::string& text, const CaseMap& map) {
    bool changed = false;
    // Through a pointer of its own, which the bytes written cannot be taken to change.
    char* const bytes = text.data();
    const size_t size = text.size();
    size_t ascii = 0;
    for (uint64_t word = 0; ascii + sizeof word <= size; ascii += sizeof word) {
        constexpr uint64_t kHighBits = 0x8080808080808080;
        std::memcpy(&word, bytes + ascii, sizeof word);
        if (word & kHighBits) break;
        const uint64_t mapped = map.MapAsciiWord(word);
        changed |= mapped != word;
        std::memcpy(bytes + ascii, &mapped, sizeof word);
    }
    for (; ascii < size && static_cast<unsigned char>(bytes[ascii]) < 0x80; ++ascii) {
        const char mapped = map.MapAscii(bytes[ascii]);
        changed |= mapped != bytes[ascii];
        bytes[ascii] = mapped;
    }
    if (ascii == size) return changed;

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
