#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/resources/cache_entry.h"

namespace orvak {

/// The entries of one `Cache`, by block, CRC and name. An entry keeps its address until it is removed.
///
/// "Index order" is by CRC, then by position in the file. Entries in progress are found only by their block.
class CacheIndex {
public:
    CacheEntry& Add(CacheEntry entry);
    /// The only way to change an entry's block, CRC, name or being in progress.
    void Update(CacheEntry& entry, CacheEntry changed);
    void Remove(const CacheEntry& entry);
    void Clear();

    size_t Count() const { return byBlock.size(); }
    CacheEntry* FindByBlock(BlockPosition position);
    /// The first in index order.
    CacheEntry* FindByCrc(uint32_t crc) const;
    CacheEntry* FindByName(std::string_view name) const;
    /// In index order.
    std::vector<CacheEntry*> AllWithCrc(uint32_t crc) const;
    std::vector<CacheEntry*> All() const;

private:
    void Link(CacheEntry& entry);
    void Unlink(const CacheEntry& entry);

    std::unordered_map<BlockPosition, CacheEntry> byBlock;
    std::map<std::pair<uint32_t, BlockPosition>, CacheEntry*> byCrc;
    std::map<std::tuple<std::string_view, uint32_t, BlockPosition>, CacheEntry*> byName;
};

}  // namespace orvak
