/*
 * Gives distinct cell contents the short letter keys of a map file. A key is a number in base 52,
 * its slot, so AssignMapSlots can work with numbers and leave the letters to the conversion
 * functions.
 */
#include "builder/maps/map_symbols.h"

#include <ranges>

namespace orvak::builder {
namespace {

constexpr std::string_view kKeyDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint32_t kKeyBase = kKeyDigits.size();

}  // namespace

// The fallback's turf is dropped, not stacked, when the cell has one; its objects are added after
// the cell's own.
void CellContents::MergeDefault(const CellContents& fallback) {
    if (turf == kNoId) turf = fallback.turf;
    if (area == kNoId) area = fallback.area;
    objects.insert(objects.end(), fallback.objects.begin(), fallback.objects.end());
}

size_t CellContentsHash::operator()(const CellContents& contents) const {
    size_t hash = MixHash(MixHash(0, contents.turf), contents.area);
    for (const MapPopId object : contents.objects) hash = MixHash(hash, object);
    return hash;
}

// "ba" is 1 * 52 + 0 = 52. Leading "a"s count as zeros, so "a" and "aa" share slot 0.
std::optional<uint32_t> MapKeyToSlot(std::string_view key) {
    uint32_t slot = 0;
    for (const char letter : key) {
        const size_t digit = kKeyDigits.find(letter);
        if (digit == std::string_view::npos) return std::nullopt;
        slot = slot * kKeyBase + static_cast<uint32_t>(digit);
        // Checked at each letter, so a long key stops before the number can overflow.
        if (slot >= kMaxMapSymbols) return std::nullopt;
    }
    return slot;
}

std::string MapKeyOfSlot(uint32_t slot, size_t length) {
    std::string key(length, ' ');
    for (char& letter : std::views::reverse(key)) {
        letter = kKeyDigits[slot % kKeyBase];
        slot /= kKeyBase;
    }
    return key;
}

// 52 slots fit in one letter; 53 need two.
size_t MapKeyLength(size_t slotCount) {
    size_t length = 1;
    for (size_t reach = kKeyBase; reach < slotCount; reach *= kKeyBase) ++length;
    return length;
}

std::vector<uint32_t> AssignMapSlots(const DistinctCells& cells, std::span<const MapSymbol> earlier) {
    std::vector<uint32_t> slots(cells.Size(), kNoId);
    std::vector<bool> taken(kMaxMapSymbols);
    // Goes backwards so that the latest definition has first claim on a cell or slot.
    for (const MapSymbol& symbol : std::views::reverse(earlier)) {
        const uint32_t cell = cells.Find(symbol.contents);
        const std::optional<uint32_t> slot = MapKeyToSlot(symbol.key);
        if (cell == kNoId || slots[cell] != kNoId || !slot || taken[*slot]) continue;
        slots[cell] = *slot;
        taken[*slot] = true;
    }

    // Needs at most kMaxMapSymbols cells, as the search for a free slot has no other bound.
    uint32_t lowestFree = 0;
    for (uint32_t& slot : slots) {
        if (slot != kNoId) continue;
        while (taken[lowestFree]) ++lowestFree;
        slot = lowestFree++;
    }
    return slots;
}

}  // namespace orvak::builder
