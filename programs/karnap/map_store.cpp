/*
 * Keeps the map as rows that reach only to the highest x set in them, while the objects of all
 * cells lie in one shared array, where each cell names its stretch.
 */
#include "map_store.h"

#include <algorithm>

namespace karnap {

void MapStore::Reset(Size newSize) {
    size = newSize;
    rows.clear();
    objects.clear();
}

void MapStore::Grow(Size atLeast) {
    size = {std::max(size.x, atLeast.x), std::max(size.y, atLeast.y), std::max(size.z, atLeast.z)};
}

// The objects returned are a view into the shared array, which a later Set or Reset can
// invalidate.
MapStore::Contents MapStore::Get(uint16_t x, uint16_t y, uint16_t z) const {
    const auto row = rows.find(RowKey(y, z));
    if (row == rows.end() || x >= row->second.size()) return {};
    const Cell& cell = row->second[x];
    return {cell.turf, cell.area, std::span(objects).subspan(cell.firstObject, cell.objectCount)};
}

void MapStore::Set(uint16_t x, uint16_t y, uint16_t z, Contents contents) {
    if (x >= size.x || y >= size.y || z >= size.z) return;
    std::vector<Cell>& row = rows[RowKey(y, z)];
    if (x >= row.size()) row.resize(x + 1);
    // The stretch starts at the array's present end, so this must come before the insertion.
    row[x] = {contents.turf, contents.area, static_cast<uint32_t>(objects.size()),
              static_cast<uint32_t>(contents.objects.size())};
    objects.insert(objects.end(), contents.objects.begin(), contents.objects.end());
}

}  // namespace karnap
