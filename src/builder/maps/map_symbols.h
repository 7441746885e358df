#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/zalk_builder.h"
#include "builder/database/intern_table.h"
#include "builder/database/map_pop_table.h"

// A map file gives each distinct content of a cell a key of one to three letters, and spells its grid in keys.

namespace orvak::builder {

inline constexpr size_t kMaxMapKeyLength = 3;
inline constexpr uint32_t kMaxMapSymbols = 0xFFFF;

struct CellContents {
    MapPopId turf = kNoId;
    MapPopId area = kNoId;
    std::vector<MapPopId> objects;

    bool IsEmpty() const { return turf == kNoId && area == kNoId && objects.empty(); }
    MapCellPops Pops() const { return {turf, area, objects}; }

    /// Takes the default's turf and area where this has none, and its objects after its own.
    void MergeDefault(const CellContents& fallback);

    friend bool operator==(const CellContents&, const CellContents&) = default;
};

struct CellContentsHash {
    size_t operator()(const CellContents& contents) const;
};

using DistinctCells = InternTable<CellContents, CellContentsHash>;

struct MapSymbol {
    std::string key;
    CellContents contents;
};

/// A key is its slot in base 52: "a" to "z", then "A" to "Z". Nothing for another character or a slot past the last.
std::optional<uint32_t> MapKeyToSlot(std::string_view key);
std::string MapKeyOfSlot(uint32_t slot, size_t length);
/// The shortest keys that tell this many slots apart.
size_t MapKeyLength(size_t slotCount);

/// Gives each of `cells` a slot, by its id there. Contents that `earlier` had a key for keep that key's slot, so that
/// saving over a file changes as little of it as can be; the others take the lowest free ones.
std::vector<uint32_t> AssignMapSlots(const DistinctCells& cells, std::span<const MapSymbol> earlier);

}  // namespace orvak::builder
