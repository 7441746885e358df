/*
 * Owns the entries in a hash map keyed by block, and finds them by CRC or name through two ordered
 * maps of pointers into it. The pointers last because the nodes of a hash map stay put when it
 * grows. Name keys are views of the entries' own strings, so an entry must leave the ordered maps
 * before its name changes or it is destroyed.
 */
#include "utils/resources/cache_index.h"

namespace orvak {

CacheEntry& CacheIndex::Add(CacheEntry entry) {
    const BlockPosition position = entry.blockPosition;
    // `emplace` would keep an entry already at this block and drop the new one.
    if (const CacheEntry* stale = FindByBlock(position)) Remove(*stale);
    CacheEntry& added = byBlock.emplace(position, std::move(entry)).first->second;
    Link(added);
    return added;
}

void CacheIndex::Update(CacheEntry& entry, CacheEntry changed) {
    Unlink(entry);
    // Moving the node keeps the entry's address. No other entry may hold the new block, or
    // `insert` would leave this one out.
    auto node = byBlock.extract(entry.blockPosition);
    node.key() = changed.blockPosition;
    node.mapped() = std::move(changed);
    Link(byBlock.insert(std::move(node)).position->second);
}

void CacheIndex::Remove(const CacheEntry& entry) {
    Unlink(entry);
    byBlock.erase(byBlock.find(entry.blockPosition));
}

void CacheIndex::Clear() {
    byName.clear();
    byCrc.clear();
    byBlock.clear();
}

CacheEntry* CacheIndex::FindByBlock(BlockPosition position) {
    const auto found = byBlock.find(position);
    return found == byBlock.end() ? nullptr : &found->second;
}

CacheEntry* CacheIndex::FindByCrc(uint32_t crc) const {
    // Relies on `kNoBlock` sorting before real positions. With CRC 7 at blocks 100 and 500, a
    // search for 7 gives the entry at 100.
    const auto first = byCrc.lower_bound({crc, kNoBlock});
    return first != byCrc.end() && first->second->crc == crc ? first->second : nullptr;
}

CacheEntry* CacheIndex::FindByName(std::string_view name) const {
    const auto first = byName.lower_bound({name, 0, kNoBlock});
    return first != byName.end() && first->second->name == name ? first->second : nullptr;
}

std::vector<CacheEntry*> CacheIndex::AllWithCrc(uint32_t crc) const {
    std::vector<CacheEntry*> entries;
    for (auto next = byCrc.lower_bound({crc, kNoBlock}); next != byCrc.end() && next->second->crc == crc; ++next) {
        entries.push_back(next->second);
    }
    return entries;
}

std::vector<CacheEntry*> CacheIndex::All() const {
    std::vector<CacheEntry*> entries;
    entries.reserve(byCrc.size());
    for (const auto& [key, entry] : byCrc) entries.push_back(entry);
    return entries;
}

void CacheIndex::Link(CacheEntry& entry) {
    if (entry.flags.Has(CacheEntryFlag::kInProgress)) return;
    byCrc[{entry.crc, entry.blockPosition}] = &entry;
    byName[{entry.name, entry.crc, entry.blockPosition}] = &entry;
}

void CacheIndex::Unlink(const CacheEntry& entry) {
    // Erasing an absent key does nothing, so this also serves entries in progress, which `Link`
    // passed over.
    byCrc.erase({entry.crc, entry.blockPosition});
    byName.erase({entry.name, entry.crc, entry.blockPosition});
}

}  // namespace orvak
