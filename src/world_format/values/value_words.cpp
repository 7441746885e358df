/*
 * Walks flat word lists in which a key comes before each encoded value of two or three words.
 * Decoding and lookup share one step that shortens its caller's span, and both end at the first
 * incomplete entry.
 */
#include "world_format/values/value_words.h"

namespace orvak {
namespace {

std::optional<KeyedValue> TakeKeyedValue(std::span<const uint32_t>& words) {
    if (words.empty()) return std::nullopt;
    const uint32_t key = words.front();
    words = words.subspan(1);
    const std::optional<Value> value = TakeEncodedValue(words);
    // The key is already gone from the span here, so a caller must stop rather than try again.
    if (!value) return std::nullopt;
    return KeyedValue{key, *value};
}

}  // namespace

std::vector<KeyedValue> DecodeKeyedValues(std::span<const uint32_t> words) {
    std::vector<KeyedValue> entries;
    while (const auto entry = TakeKeyedValue(words)) entries.push_back(*entry);
    return entries;
}

std::optional<Value> FindEncodedValue(std::span<const uint32_t> words, uint32_t key) {
    while (const auto entry = TakeKeyedValue(words)) {
        if (entry->key == key) return entry->value;
    }
    return std::nullopt;
}

void AppendKeyedValue(std::vector<uint32_t>& words, KeyedValue entry) {
    words.push_back(entry.key);
    for (const uint32_t word : ValueToWords(entry.value)) words.push_back(word);
}

}  // namespace orvak
