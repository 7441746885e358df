/*
 * Numbers each pair of file and warning levels once, and remembers the last pair asked for.
 */
#include "builder/syntax/source_position.h"

#include <new>
#include <unordered_map>

namespace orvak::builder {

std::vector<SourcePlace> NodePosition::places{SourcePlace()};
uint64_t NodePosition::lastKey = KeyOf(kNoFile, WarningStateId::kDefault);
uint32_t NodePosition::lastPlace = 0;

uint32_t NodePosition::NumberPlace(FileIndex file, WarningStateId warnings) {
    static std::unordered_map<uint64_t, uint32_t> numbers{{KeyOf(kNoFile, WarningStateId::kDefault), 0}};
    const uint64_t key = KeyOf(file, warnings);
    // The size before the push is the index that a new place will get; for a known pair `emplace`
    // keeps the old number.
    const auto [entry, isNew] = numbers.emplace(key, static_cast<uint32_t>(places.size()));
    if (isNew) {
        if (places.size() > UINT32_MAX) throw std::bad_alloc();
        places.push_back({file, warnings});
    }
    lastKey = key;
    lastPlace = entry->second;
    return lastPlace;
}

}  // namespace orvak::builder
