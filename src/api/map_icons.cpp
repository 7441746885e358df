/*
 * Manages the storage behind a display list. Entries hold raw pointers to matrices, links and
 * particle sets, and the Add methods put the owning handles into `misc`, so entries and `misc`
 * must be swapped and dropped together.
 */
#include "api/map_icons.h"

#include <algorithm>
#include <utility>

namespace orvak::client {

// Quarter turns swap the axes: (3, 5) becomes (-5, 3) for 4 and (5, -3) for 8.
PixelPoint MapIconContext::RotateOffset(PixelPoint point) const {
    const int x = point.x, y = point.y;
    switch (dir) {
        case 2: return {-x, -y};
        case 4: return {-y, x};
        case 8: return {y, -x};
        default: return point;
    }
}

void MapIconContext::RotateOffset(PixelOffsets& offsets) const {
    const PixelPoint turned = RotateOffset(offsets.XY());
    offsets.x = turned.x;
    offsets.y = turned.y;
}

// Entries filled before this may be left with dangling matrix, link and particle pointers.
void MapIconMiscData::Clear() {
    while (!filters.empty()) filters.pop_back();
    particleSets.clear();
    matrixSet.clear();
    matrices.clear();
    targets.clear();
    targetUsers.clear();
    links.clear();
}

void MapIconList::Init() {
    icons.clear();
    count = capacity = total_count = 0;
    InitFlags();
}

void MapIconList::Free() {
    icons = {};
    ClearMiscData();
}

// Grows by a quarter, rounded up to a multiple of 256: 1024, 1280, 1792, until the cap leaves no
// growth. Resizing may move the entries, so pointers to them do not survive it.
bool MapIconList::IncMapIcons() {
    const uint32_t old = capacity;
    const uint32_t grown = old == 0 ? 1024 : std::min<uint32_t>((old + old / 4 + 255) / 256 * 256, kMaxEntries);
    if (grown <= old) return false;
    icons.resize(grown);
    capacity = grown;
    return true;
}

const ColorMatrix* MapIconList::AddColorMatrix(const ColorMatrix* matrix) {
    if (!matrix) return nullptr;
    SharedColorMatrix shared(*matrix);
    const ColorMatrix* block = shared.Get();
    // The set compares addresses, so equal matrices count as one only as far as SharedColorMatrix
    // gives them one block.
    if (misc.matrixSet.insert(block).second) misc.matrices.push_back(std::move(shared));
    return block;
}

bool MapIconList::AddFilter(std::shared_ptr<const std::vector<FilterBase>> chain) {
    if (!chain) return false;
    misc.filters.push_back(std::move(chain));
    return true;
}

void MapIconList::AddMapTextLinks(MapTextLink* link) {
    if (!link) return;
    // The reference taken here is the one that MapTextLinkRef gives back when `links` is cleared.
    link->IncRef();
    misc.links.emplace_back(link);
}

void MapIconList::AddParticles(std::shared_ptr<const ParticleSource> set) {
    if (!set || std::ranges::find(misc.particleSets, set) != misc.particleSets.end()) return;
    misc.particleSets.push_back(std::move(set));
}

bool MapIconList::GetParticles(const ParticleSource* set, ParticleSetData& out) const {
    if (!set) return false;
    set->ReadParticles(out);
    return true;
}

bool MapIconListEx::UseParticles(MapIcon& entry) {
    std::shared_ptr<const ParticleSource> set = findParticles ? findParticles(entry.cid) : nullptr;
    if (!set) return false;
    has_particles = true;
    entry.particles = set.get();
    const int width = set->AreaWidth(), height = set->AreaHeight();
    // Centres the area, which may overhang: a 32 wide entry with a 100 wide area gets -34 to 66.
    const int left = (entry.width - width) / 2, top = (entry.height - height) / 2;
    entry.particle_bounds = PixelBounds(left, top, left + width, top + height);
    AddParticles(std::move(set));
    return true;
}

// An entry's raw pointers stay good because `misc` moves along with `icons`. Takes no lock itself.
void MapIconList::Swap(MapIconList& other) {
    if (this == &other) return;
    using std::swap;
    swap(icons, other.icons);
    swap(count, other.count);
    swap(capacity, other.capacity);
    swap(total_count, other.total_count);
    swap(context, other.context);
    swap(world_version, other.world_version);
    swap(misc, other.misc);
    swap(has_targets, other.has_targets);
    swap(has_particles, other.has_particles);
    swap(has_unlit, other.has_unlit);
}

}  // namespace orvak::client
