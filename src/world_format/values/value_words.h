#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "world_format/values/value.h"

// How code and initial-value lists carry a value in 16-bit words. A number takes three: its tag, then the high and the
// low half of the float. Anything else takes two: the tag with bits 16-23 of the id above it, then the id's low half.

namespace orvak {

struct ValueWords {
    std::array<uint32_t, 3> words;
    uint32_t count;

    constexpr const uint32_t* begin() const { return words.data(); }
    constexpr const uint32_t* end() const { return words.data() + count; }
};

/// The length of the encoded value that begins with this word.
constexpr uint32_t ValueWordCount(uint32_t firstWord) {
    return TagFromByte(static_cast<uint8_t>(firstWord)) == ValueTag::kNumber ? 3 : 2;
}

constexpr ValueWords ValueToWords(Value value) {
    const uint32_t tag = TagToByte(value.tag);
    const uint32_t high = value.datum >> 16;
    const uint32_t low = value.datum & 0xFFFF;
    if (value.IsNumber()) return {{tag, high, low}, 3};
    return {{tag | (high & 0xFF) << 8, low, 0}, 2};
}

constexpr float FloatFromWords(uint32_t high, uint32_t low) {
    return std::bit_cast<float>(high << 16 | (low & 0xFFFF));
}

constexpr Value ValueFromWords(uint32_t first, uint32_t second, uint32_t third) {
    const ValueTag tag = TagFromByte(static_cast<uint8_t>(first));
    if (tag == ValueTag::kNumber) return {tag, second << 16 | (third & 0xFFFF)};
    return MakeTypedValue((first & 0xFF00) << 8 | (second & 0xFFFF), tag);
}

/// Decodes the value at the front of `words` and drops it from them. Nothing when they end inside it.
constexpr std::optional<Value> TakeEncodedValue(std::span<const uint32_t>& words) {
    if (words.empty() || words.size() < ValueWordCount(words[0])) return std::nullopt;
    const uint32_t count = ValueWordCount(words[0]);
    const Value value = ValueFromWords(words[0], words[1], words[count - 1]);
    words = words.subspan(count);
    return value;
}

/// One entry of a list in which each encoded value follows a word that says whose it is.
struct KeyedValue {
    uint32_t key;
    Value value;

    friend bool operator==(const KeyedValue&, const KeyedValue&) = default;
};

/// The entries of such a list, up to one that is cut short.
std::vector<KeyedValue> DecodeKeyedValues(std::span<const uint32_t> words);

/// The value of the first entry with this key.
std::optional<Value> FindEncodedValue(std::span<const uint32_t> words, uint32_t key);

void AppendKeyedValue(std::vector<uint32_t>& words, KeyedValue entry);

}  // namespace orvak
