#include "client/display/list/draw_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace orvak::client {

namespace {

using Comparator = int (*)(const MapIcon&, const MapIcon&);

template <typename T>
int Order(T a, T b) {
    return (a > b) - (a < b);
}

/// Layers in ascending order, NaN after every number.
int CompareLayers(float a, float b) {
    const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN) return Order(aNaN, bNaN);
    return Order(a, b);
}

int CompareSerials(const MapIcon& a, const MapIcon& b) {
    return Order(static_cast<int32_t>(a.serial - b.serial), 0);
}

/// Plane, then plane masters first, then subplane: what every order of a map begins with.
int ComparePlanes(const MapIcon& a, const MapIcon& b) {
    if (int c = Order(a.plane, b.plane)) return c;
    if (a.IsPlaneMaster() != b.IsPlaneMaster()) return a.IsPlaneMaster() ? -1 : 1;
    return Order(a.subplane, b.subplane);
}

// The keys of the clusters of isometric and side maps. In `PixelBounds`, x0 and y0 are the near edges and x1 and y1
// the far ones.

int IsoClusterByX(const MapIcon& a, const MapIcon& b) {
    if (int c = Order(a.bounds.x0, b.bounds.x0)) return c;
    if (int c = Order(b.bounds.y1, a.bounds.y1)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return CompareSerials(a, b);
}

int IsoClusterByY(const MapIcon& a, const MapIcon& b) {
    if (int c = Order(b.bounds.y1, a.bounds.y1)) return c;
    if (int c = Order(a.bounds.x0, b.bounds.x0)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return CompareSerials(a, b);
}

int IsoPair(const MapIcon& a, const MapIcon& b) {
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    const auto depthA = static_cast<int16_t>(a.bounds.x0 - a.bounds.y0);
    const auto depthB = static_cast<int16_t>(b.bounds.x0 - b.bounds.y0);
    if (int c = Order(depthA, depthB)) return c;
    return CompareSerials(a, b);
}

int SideClusterByX(const MapIcon& a, const MapIcon& b) {
    if (int c = Order(a.visual_bounds.x0, b.visual_bounds.x0)) return c;
    if (int c = Order(b.bounds.y1, a.bounds.y1)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return CompareSerials(a, b);
}

int SideClusterByY(const MapIcon& a, const MapIcon& b) {
    if (int c = Order(b.bounds.y1, a.bounds.y1)) return c;
    if (int c = Order(a.visual_bounds.x0, b.visual_bounds.x0)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return CompareSerials(a, b);
}

int SidePair(const MapIcon& a, const MapIcon& b) {
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    if (int c = Order(b.bounds.y1, a.bounds.y1)) return c;
    if (int c = Order(a.visual_bounds.x0, b.visual_bounds.x0)) return c;
    return CompareSerials(a, b);
}

bool VisualBoxesOverlap(const MapIcon& a, const MapIcon& b) {
    return a.visual_bounds.x1 > b.visual_bounds.x0 && b.visual_bounds.x1 > a.visual_bounds.x0 &&
           a.visual_bounds.y1 > b.visual_bounds.y0 && b.visual_bounds.y1 > a.visual_bounds.y0;
}

// Splitting a sorted cluster where the boxes leave a gap.

/// Where each cluster of a run begins: a new one starts at an entry that lies wholly beyond the far edge of all
/// before it (along the edge that `near` and `far` name; `descending` for y, where the clusters run downward).
struct Split {
    int16_t PixelBounds::*nearEdge;
    int16_t PixelBounds::*farEdge;
    PixelBounds MapIconPlace::*box;
    bool descending;
};
constexpr Split kPhysicalX{&PixelBounds::x0, &PixelBounds::x1, &MapIconPlace::bounds, false};
constexpr Split kVisualX{&PixelBounds::x0, &PixelBounds::x1, &MapIconPlace::visual_bounds, false};
constexpr Split kPhysicalY{&PixelBounds::y0, &PixelBounds::y1, &MapIconPlace::bounds, true};

std::vector<std::span<MapIcon>> SplitClusters(std::span<MapIcon> run, const Split& split) {
    std::vector<std::span<MapIcon>> clusters;
    size_t start = 0;
    const auto edgeOf = [&split](const MapIcon& entry, int16_t PixelBounds::*edge) { return entry.*split.box.*edge; };
    int16_t reach = split.descending ? edgeOf(run[0], split.nearEdge) : edgeOf(run[0], split.farEdge);
    for (size_t i = 1; i < run.size(); ++i) {
        if (split.descending) {
            // Runs downward: a new cluster starts at an entry wholly below all before it.
            if (edgeOf(run[i], split.farEdge) <= reach) {
                clusters.push_back(run.subspan(start, i - start));
                start = i;
                reach = edgeOf(run[i], split.nearEdge);
            } else {
                reach = std::min(reach, edgeOf(run[i], split.nearEdge));
            }
        } else if (edgeOf(run[i], split.nearEdge) >= reach) {
            clusters.push_back(run.subspan(start, i - start));
            start = i;
            reach = edgeOf(run[i], split.farEdge);
        } else {
            reach = std::max(reach, edgeOf(run[i], split.farEdge));
        }
    }
    clusters.push_back(run.subspan(start));
    return clusters;
}

/// One way of refining a cluster: its sort, where it splits, the way of its parts and what settles it when it does
/// not split.
struct ClusterRule {
    Comparator sort;
    const Split* split;
    const ClusterRule* parts;
    Comparator overlap;
    Comparator pair;
};

extern const ClusterRule kIsoByX, kIsoByY, kSideByX, kSideByY;
constexpr ClusterRule kIsoByX{IsoClusterByX, &kPhysicalX, &kIsoByY, CompareIsoOverlap, IsoPair};
constexpr ClusterRule kIsoByY{IsoClusterByY, &kPhysicalY, &kIsoByX, CompareIsoOverlap, IsoPair};
constexpr ClusterRule kSideByX{SideClusterByX, &kVisualX, &kSideByY, CompareSideOverlap, SidePair};
constexpr ClusterRule kSideByY{SideClusterByY, &kPhysicalY, &kSideByX, CompareSideOverlap, SidePair};

// Every split gives strictly smaller clusters, and a cluster that does not split is settled at once, so this ends.
void OrderCluster(std::span<MapIcon> cluster, const ClusterRule& rule, std::vector<MapIcon>& scratch) {
    SortEntries(cluster, rule.sort, scratch);
    const std::vector<std::span<MapIcon>> parts = SplitClusters(cluster, *rule.split);
    if (parts.size() > 1) {
        for (std::span<MapIcon> part : parts) {
            if (part.size() >= 2) OrderCluster(part, *rule.parts, scratch);
        }
    } else if (cluster.size() > 2) {
        OrderOverlapping(cluster, rule.overlap, scratch);
    } else {
        SortEntries(cluster, rule.pair, scratch);
    }
}

/// The runs of entries of one plane and subplane, each split into clusters along the first axis of the format.
void OrderRuns(std::span<MapIcon> entries, const Split& split, const ClusterRule& rule, std::vector<MapIcon>& scratch) {
    for (size_t i = 0; i < entries.size();) {
        if (entries[i].IsPlaneMaster()) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < entries.size() && !entries[end].IsPlaneMaster() && entries[end].plane == entries[i].plane &&
               entries[end].subplane == entries[i].subplane) {
            ++end;
        }
        if (end - i >= 2 && !entries[i].Has(kTopDown)) {
            for (std::span<MapIcon> cluster : SplitClusters(entries.subspan(i, end - i), split)) {
                if (cluster.size() >= 2) OrderCluster(cluster, rule, scratch);
            }
        }
        i = end;
    }
}

// Sorting a top-down map fast: by small keys rather than records.

/// An entry's place in the drawing order as one number, for all but its serial: plane, then plane masters first, then
/// subplane, then layer, with NaN after every number and -0 equal to 0. Keys compare as `CompareDrawOrder` does.
uint64_t OrderKey(const MapIcon& entry) {
    const auto plane = static_cast<uint64_t>(static_cast<uint16_t>(entry.plane ^ INT16_MIN));
    const uint64_t ordinary = entry.IsPlaneMaster() ? 0 : 1;
    const auto subplane = static_cast<uint64_t>(static_cast<uint8_t>(entry.subplane ^ INT8_MIN));
    uint32_t layer = 0xFFFFFFFF;
    if (!std::isnan(entry.layer)) {
        const uint32_t bits = std::bit_cast<uint32_t>(entry.layer == 0 ? 0.0f : entry.layer);
        layer = (bits & 0x80000000) ? ~bits : bits | 0x80000000;
    }
    return plane << 41 | ordinary << 40 | subplane << 32 | layer;
}

struct SortKey {
    uint64_t order;
    uint32_t serial;
    uint32_t index;
};

/// Moves the entries into the order of `order` (each the index of the entry to go there).
void Permute(std::span<MapIcon> entries, std::span<const uint32_t> order, std::vector<MapIcon>& scratch) {
    if (scratch.size() < entries.size()) scratch.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) scratch[i] = std::move(entries[order[i]]);
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = std::move(scratch[i]);
}

void SortTopDown(MapIconList& list, std::vector<MapIcon>& scratch) {
    // The keys are sorted, small and in one run of memory, and the entries then move once each into their places.
    std::vector<SortKey> keys(list.count);
    for (uint32_t i = 0; i < list.count; ++i) keys[i] = {OrderKey(list.icons[i]), list.icons[i].serial, i};
    std::ranges::sort(keys, [](const SortKey& a, const SortKey& b) {
        return a.order != b.order ? a.order < b.order : static_cast<int32_t>(a.serial - b.serial) < 0;
    });
    // The entries are moved in their new order into the scratch list, which then takes the old one's place.
    scratch.resize(list.icons.size());
    for (uint32_t i = 0; i < list.count; ++i) scratch[i] = std::move(list.icons[keys[i].index]);
    for (uint32_t i = list.count; i < list.icons.size(); ++i) scratch[i] = std::move(list.icons[i]);
    list.icons.swap(scratch);
}

// The passes after the order.

/// Of a run of plane masters of one plane and one object, only the first stays.
uint32_t CollapsePlaneMasters(std::span<MapIcon> entries) {
    uint32_t kept = 0;
    const MapIcon* master = nullptr;
    for (MapIcon& entry : entries) {
        const bool repeat = master && entry.IsPlaneMaster() && entry.plane == master->plane && entry.cid == master->cid;
        if (repeat) continue;
        if (&entries[kept] != &entry) entries[kept] = std::move(entry);
        master = entries[kept].IsPlaneMaster() ? &entries[kept] : nullptr;
        ++kept;
    }
    return kept;
}

bool SameTile(const MapIcon& a, const MapIcon& b) {
    return a.tile_x == b.tile_x && a.tile_y == b.tile_y;
}

/// In text mode each tile's cells are laid over one another in drawing order, and every entry of the tile carries
/// the result.
void MergeTextCells(std::span<MapIcon> entries) {
    for (size_t head = 0; head < entries.size();) {
        size_t end = head + 1;
        for (; end < entries.size() && SameTile(entries[end], entries[head]); ++end) {
            OverlayTmovieFrame(entries[end].text_frame, entries[head].text_frame);
            entries[end].text_frame = entries[head].text_frame;
        }
        head = end;
    }
}

/// On isometric and side maps an unseen tile hides all that it holds, its darkness included.
uint32_t RemoveUnlitTiles(std::span<MapIcon> entries) {
    uint32_t kept = 0;
    size_t start = 0;
    bool marked = false;
    const auto endRun = [&](size_t end) {
        if (!marked) {
            for (size_t i = start; i < end; ++i) {
                if (kept != i) entries[kept] = std::move(entries[i]);
                ++kept;
            }
        }
        start = end;
        marked = false;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool newRun =
            i > start && (!SameTile(entries[i], entries[start]) || (marked && entries[i].Has(kTopDown)));
        if (newRun) endRun(i);
        if (entries[i].Has(kUnlit) && !entries[i].Has(kTopDown)) marked = true;
    }
    endRun(entries.size());
    return kept;
}

/// Of each run of entries on one tile only the last keeps its text character.
void KeepLastTextCharacters(std::span<MapIcon> entries) {
    if (entries.size() < 2) return;
    const MapIcon* leader = &entries.back();
    for (size_t i = entries.size() - 1; i-- > 0;) {
        if (SameTile(entries[i], *leader)) {
            entries[i].text_frame.codePoint = 0;
        } else {
            leader = &entries[i];
        }
    }
}

}  // namespace

int CompareDrawOrder(const MapIcon& a, const MapIcon& b) {
    if (int c = ComparePlanes(a, b)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return CompareSerials(a, b);
}

int CompareIsoDrawOrder(const MapIcon& a, const MapIcon& b) {
    if (int c = ComparePlanes(a, b)) return c;
    if (a.Has(kTopDown)) return CompareDrawOrder(a, b);
    if (int c = Order(a.bounds.x0, b.bounds.x0)) return c;
    if (int c = Order(b.bounds.y1, a.bounds.y1)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return CompareSerials(a, b);
}

int CompareSideDrawOrder(const MapIcon& a, const MapIcon& b) {
    if (int c = ComparePlanes(a, b)) return c;
    if (a.Has(kTopDown)) return CompareDrawOrder(a, b);
    if (int c = Order(b.bounds.y1, a.bounds.y1)) return c;
    if (int c = Order(a.visual_bounds.x0, b.visual_bounds.x0)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return CompareSerials(a, b);
}

int CompareTextDrawOrder(const MapIcon& a, const MapIcon& b) {
    if (int c = ComparePlanes(a, b)) return c;
    if (int c = Order(a.tile_y, b.tile_y)) return c;
    if (int c = Order(a.tile_x, b.tile_x)) return c;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    return CompareSerials(a, b);
}

int CompareIsoOverlap(const MapIcon& a, const MapIcon& b) {
    if (!VisualBoxesOverlap(a, b)) return 0;
    if (a.bounds.y0 >= b.bounds.y1) return -1;
    if (b.bounds.y0 >= a.bounds.y1) return 1;
    if (a.bounds.x0 >= b.bounds.x1) return 1;
    if (b.bounds.x0 >= a.bounds.x1) return -1;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    if (int d = (a.bounds.x1 - a.bounds.y0) - (b.bounds.x1 - b.bounds.y0)) return d;
    return a.bounds == b.bounds ? CompareSerials(a, b) : 0;
}

int CompareSideOverlap(const MapIcon& a, const MapIcon& b) {
    if (!VisualBoxesOverlap(a, b)) return 0;
    if (a.bounds.y0 >= b.bounds.y1) return -1;
    if (b.bounds.y0 >= a.bounds.y1) return 1;
    if (int c = CompareLayers(a.layer, b.layer)) return c;
    if (int d = b.bounds.y0 - a.bounds.y0) return d;
    if (int d = (a.bounds.x0 + a.bounds.x1) - (b.bounds.x0 + b.bounds.x1)) return d;
    return a.bounds == b.bounds ? CompareSerials(a, b) : 0;
}

void SortEntries(std::span<MapIcon> entries, Comparator compare, std::vector<MapIcon>& scratch) {
    if (entries.size() < 2) return;
    std::vector<uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::ranges::sort(order, [&](uint32_t a, uint32_t b) { return compare(entries[a], entries[b]) < 0; });
    Permute(entries, order, scratch);
}

void SortMapIcons(MapIconList& list, std::vector<MapIcon>& scratch) {
    std::span<MapIcon> entries(list.icons.data(), list.count);
    switch (list.context.format) {
        case MapFormat::kIsometric:
            SortEntries(entries, CompareIsoDrawOrder, scratch);
            OrderRuns(entries, kPhysicalX, kIsoByY, scratch);
            break;
        case MapFormat::kSide:
            SortEntries(entries, CompareSideDrawOrder, scratch);
            OrderRuns(entries, kPhysicalY, kSideByX, scratch);
            break;
        default: SortTopDown(list, scratch); break;
    }
    entries = std::span<MapIcon>(list.icons.data(), list.count);
    list.count = CollapsePlaneMasters(entries);
    entries = entries.first(list.count);
    if (list.context.text_mode) {
        SortEntries(entries, CompareTextDrawOrder, scratch);
        MergeTextCells(entries);
    }
    if (list.has_unlit && list.context.format != MapFormat::kTopDown) {
        list.count = RemoveUnlitTiles(entries);
        entries = entries.first(list.count);
    }
    KeepLastTextCharacters(entries);
}

}  // namespace orvak::client
