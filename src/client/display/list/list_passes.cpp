#include "client/display/list/list_passes.h"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "client/display/list/draw_order.h"
#include "icons/color/color_math.h"
#include "icons/effects/filter_chain.h"
#include "utils/geometry/matrix2d.h"

namespace orvak::client {

namespace {

/// Blend modes from this one on do not widen the box of the group that holds them.
constexpr uint8_t kFirstUnboundedBlend = 4;

PixelBounds MapTextBox(const MapIcon& entry) {
    return {entry.maptext_x, entry.maptext_y, entry.maptext_x + entry.maptext_width,
            entry.maptext_y + entry.maptext_height};
}

bool HasChildren(const MapIcon& entry) {
    return entry.child_end != 0;
}

void Overflow(const MapIcon& entry, PixelBounds& box) {
    if (!entry.filters || entry.filters->empty()) return;
    const FilterChain chain{*entry.filters};
    chain.Overflow(box);
}

/// Moves the entry at `from` to `to` (below it), the entries between moving up by one.
void MoveDown(std::span<MapIcon> icons, uint32_t from, uint32_t to) {
    std::rotate(icons.begin() + to, icons.begin() + from, icons.begin() + from + 1);
}

/// Moves the entry at `from` up to `to`, the entries between moving down by one.
void MoveUp(std::span<MapIcon> icons, uint32_t from, uint32_t to) {
    std::rotate(icons.begin() + from, icons.begin() + from + 1, icons.begin() + to + 1);
}

/// Moves the children `first` .. `first + count - 1` behind the top-level entries, which close up after them; they
/// then begin at `n - count`, and `n` shrinks by `count`.
void MoveBehind(std::span<MapIcon> icons, uint32_t first, uint32_t count, uint32_t& n) {
    std::rotate(icons.begin() + first, icons.begin() + first + count, icons.begin() + n);
    n -= count;
}

/// Children are placed relative to the group's master.
void MakeRelative(std::span<MapIcon> children, const MapIcon& master) {
    for (MapIcon& child : children) {
        child.x = static_cast<int16_t>(child.x - master.x);
        child.y = static_cast<int16_t>(child.y - master.y);
        child.flags &= ~uint32_t{kEdgeHorizontal | kEdgeVertical};
    }
}

void MakeKeepTogetherGroup(MapIconList& list, uint32_t i, uint32_t& n) {
    std::span<MapIcon> icons(list.icons.data(), list.icons.size());
    uint32_t end = i;
    bool found = false;
    for (uint32_t j = i; j < n;) {
        if (j > i && icons[j].group_open > 0) {
            MakeKeepTogetherGroup(list, j, n);
            continue;
        }
        if (icons[j].group_close != 0) {
            end = j;
            found = true;
            break;
        }
        ++j;
    }
    if (!found) {
        icons[i].group_open = 0;
        return;
    }
    // A member that must stay apart undoes the group: all its members draw on their own.
    for (uint32_t k = i; k <= end; ++k) {
        const uint16_t flags = icons[k].appearance_flags;
        if ((flags & kKeepApart) && !(flags & kKeepTogether)) {
            icons[k].appearance_flags &= static_cast<uint16_t>(~kKeepApart);
            for (uint32_t m = i; m <= end; ++m) icons[m].flags |= kKeptApart;
            --icons[i].group_open;
            --icons[end].group_close;
            return;
        }
    }
    const uint8_t opens = static_cast<uint8_t>(icons[i].group_open - 1);
    const uint8_t closes = static_cast<uint8_t>(icons[end].group_close - 1);
    icons[i].group_open = icons[end].group_close = 0;

    uint32_t lo = i;
    while (lo <= end && icons[lo].Has(kKeptApart)) ++lo;
    uint32_t hi = end;
    while (hi >= lo && hi > i && icons[hi].Has(kKeptApart)) --hi;
    if (lo > end || icons[hi].Has(kKeptApart)) return;
    // Members kept apart that come before the master leave at the front; those after it at the back.
    for (uint32_t k = lo; k <= hi && !(icons[k].appearance_flags & kKeepTogether); ++k) {
        if (icons[k].Has(kKeptApart)) MoveDown(icons, k, lo++);
    }
    for (uint32_t k = hi + 1; k-- > lo && !(icons[k].appearance_flags & kKeepTogether);) {
        if (icons[k].Has(kKeptApart)) MoveUp(icons, k, hi--);
    }
    if (lo > hi) return;
    const auto makeMaster = [&](MapIcon& master) {
        if (master.appearance_flags & kKeepApart) {
            master.flags |= kKeptApart;
            master.appearance_flags &= static_cast<uint16_t>(~kKeepApart);
        }
        master.appearance_flags &= static_cast<uint16_t>(~kKeepTogether);
        master.group_open = opens;
        master.group_close = closes;
    };
    if (lo == hi) return makeMaster(icons[lo]);

    std::vector<MapIcon> scratch;
    SortEntries(icons.subspan(lo, hi - lo + 1), CompareDrawOrder, scratch);
    uint32_t m = lo;
    while (m <= hi && !(icons[m].appearance_flags & kKeepTogether)) ++m;
    if (m > hi) return;
    makeMaster(icons[m]);
    icons[m].first_child = icons[m].first_over_child = icons[m].child_end = n;
    const uint32_t over = hi - m;
    MakeRelative(icons.subspan(m + 1, over), icons[m]);
    MoveBehind(icons, m + 1, over, n);
    icons[m].first_child = icons[m].first_over_child = n;
    const uint32_t under = m - lo;
    MakeRelative(icons.subspan(lo, under), icons[m]);
    // The under children go behind the master, which lands on `lo`.
    std::rotate(icons.begin() + lo, icons.begin() + m, icons.begin() + n);
    n -= under;
    icons[lo].first_child = n;
}

/// The entry takes the size of the render target that it shows, keeping its centre where it was.
void TakeTargetSize(MapIconList& list, MapIcon& entry) {
    MapIcon* target = GetTarget(list, entry.render_source.View());
    if (!target || target == &entry) return;
    if (!target->Has(kBoundsSet)) {
        const auto index = static_cast<uint32_t>(target - list.icons.data());
        SetIconBounds(list, index, 1);
    }
    if (target->IsPlaneMaster()) entry.maptext = QXString();
    const int dw = entry.width - target->width, dh = entry.height - target->height;
    entry.width = target->width;
    entry.height = target->height;
    if (dw != 0 || dh != 0) {
        if (!entry.Has(kHasTransform)) {
            entry.transform = Matrix2D();
            entry.flags |= kHasTransform;
        }
        entry.transform.c += static_cast<float>(dw) * 0.5f;
        entry.transform.f -= static_cast<float>(dh) * 0.5f;
    }
    entry.screen_width = target->screen_width;
    entry.screen_height = target->screen_height;
}

/// A render target's box grows to hold what its users draw of it through their transforms.
void PlaneSourceBounds(MapIconList& list, MapIcon& target) {
    if (target.render_target.IsEmpty()) return;
    const auto users = list.misc.targetUsers.find(std::string(target.render_target.View()));
    if (users == list.misc.targetUsers.end()) return;
    for (const uint32_t index : users->second) {
        if (index >= list.icons.size()) continue;
        const MapIcon& user = list.icons[index];
        if (!user.Has(kHasTransform)) continue;
        Matrix2D inverse = user.transform;
        if (!MatrixInvert(inverse)) continue;
        target.bounds |= target.bounds.TransformDisplay(&inverse, target.width, target.height);
    }
}

void SetEntryBounds(MapIconList& list, MapIcon& entry) {
    entry.flags |= kBoundsSet;
    if (entry.IsPlaneMaster()) {
        entry.x = entry.y = 0;
        entry.maptext = QXString();
        entry.flags &= ~uint32_t{kEdgeHorizontal | kEdgeVertical};
    }
    if (!entry.render_source.IsEmpty()) TakeTargetSize(list, entry);
    const PixelBounds own(0, 0, entry.width, entry.height);
    const bool hasText = !entry.maptext.IsEmpty();
    // A particle set draws around its entry, past the entry's own size.
    const bool hasParticles = entry.Has(kParticles);
    if (HasChildren(entry) && !entry.IsPlaneMaster()) {
        SetIconBounds(list, entry.first_child, entry.child_end - entry.first_child);
        PixelBounds box = own;
        for (uint32_t c = entry.first_child; c < entry.child_end; ++c) {
            if (list.icons[c].blend_mode < kFirstUnboundedBlend) box |= list.icons[c].visual_bounds;
        }
        if (hasText) box |= MapTextBox(entry);
        if (hasParticles) box |= entry.particle_bounds;
        entry.content_bounds = box;
    }
    const PixelPoint at(entry.x, entry.y);
    PixelBounds box = HasChildren(entry) ? entry.content_bounds | own : own;
    if (hasText) box |= MapTextBox(entry);
    if (hasParticles) box |= entry.particle_bounds;
    if (entry.Has(kHasTransform)) {
        if (HasChildren(entry)) box = entry.content_bounds;
        if (hasText) box |= MapTextBox(entry);
        Overflow(entry, box);
        if (hasParticles) box |= entry.particle_bounds;
        if (entry.IsPlaneMaster()) {
            Matrix2D inverse = entry.transform;
            if (MatrixInvert(inverse)) box = box.TransformDisplay(&inverse, entry.width, entry.height);
            entry.bounds = box + at;
            entry.visual_bounds = own;
            PlaneSourceBounds(list, entry);
            return;
        }
        box = box.TransformDisplay(&entry.transform, entry.width, entry.height) + at;
    } else {
        box += at;
        if (entry.IsPlaneMaster()) {
            entry.bounds = own;
            PlaneSourceBounds(list, entry);
        }
        Overflow(entry, box);
    }
    entry.visual_bounds = box;
}

/// The list's copy of a product, made once for each input.
template <typename Key, typename Make>
const ColorMatrix* Interned(MapIconList& list, std::unordered_map<Key, const ColorMatrix*>& cache, Key key, Make make) {
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    const ColorMatrix made = make();
    const ColorMatrix* interned = list.AddColorMatrix(&made);
    cache.emplace(key, interned);
    return interned;
}

void SetParentsRange(std::span<MapIcon> icons, uint32_t first, uint32_t end, int32_t parent) {
    for (uint32_t i = first; i < end && i < icons.size(); ++i) {
        icons[i].parent = parent;
        // Children always lie behind their parent, so the walk ends.
        if (HasChildren(icons[i]) && icons[i].first_child > i) {
            SetParentsRange(icons, icons[i].first_child, icons[i].child_end, static_cast<int32_t>(i));
        }
    }
}

}  // namespace

void RotateEntryBounds(MapIconList& list) {
    const uint8_t dir = list.context.dir;
    for (MapIcon& entry : std::span(list.icons.data(), list.count)) {
        if (entry.Has(kScreenObject)) continue;
        const PixelBounds b = entry.bounds;
        switch (dir) {
            case 2: entry.bounds = PixelBounds(-b.x1, -b.y1, -b.x0, -b.y0); break;
            case 4: entry.bounds = PixelBounds(-b.y1, b.x0, -b.y0, b.x1); break;
            case 8: entry.bounds = PixelBounds(b.y0, -b.x1, b.y1, -b.x0); break;
            default: break;
        }
    }
}

void SetBounds(MapIconList& list, std::vector<MapIcon>& /*scratch*/) {
    list.total_count = list.count;
    uint32_t n = list.count;
    for (uint32_t i = 0; i < n;) {
        if (list.icons[i].group_open > 0) {
            MakeKeepTogetherGroup(list, i, n);
        } else {
            ++i;
        }
    }
    list.count = n;
    if (list.has_targets) FillTargets(list);
    SetIconBounds(list, 0, n);
}

void SetIconBounds(MapIconList& list, uint32_t first, uint32_t count) {
    for (uint32_t i = first; i < first + count && i < list.icons.size(); ++i) {
        if (!list.icons[i].Has(kBoundsSet)) SetEntryBounds(list, list.icons[i]);
    }
}

void PurgeOutOfView(MapIconList& list) {
    PixelBounds view(0, 0, list.context.pixel_width, list.context.pixel_height);
    std::span<MapIcon> entries(list.icons.data(), list.count);
    for (const MapIcon& entry : entries) {
        if (entry.IsPlaneMaster()) view |= entry.bounds;
    }
    const auto outside = [&view](const MapIcon& entry) {
        const PixelBounds& box = entry.visual_bounds;
        return view.x0 >= box.x1 || box.x0 >= view.x1 || view.y0 >= box.y1 || box.y0 >= view.y1;
    };
    // A render target that some entry shows is drawn through that entry, wherever the target itself lies.
    const auto shown = [&list](const MapIcon& entry) {
        return !entry.render_target.IsEmpty() &&
               list.misc.targetUsers.contains(std::string(entry.render_target.View()));
    };
    // An overlay stays while its owner, the first entry of its object, stays; an overlay inside the view keeps its
    // owner too.
    MapIcon* owner = nullptr;
    for (MapIcon& entry : entries) {
        if (!owner || entry.instance != owner->instance) owner = &entry;
        const bool purge =
            outside(entry) && !entry.Has(kScreenObject) && entry.render_source.IsEmpty() && !shown(entry);
        if (purge && !(entry.Has(kOverlay) && &entry != owner && !owner->Has(kPurged))) {
            entry.flags |= kPurged;
            continue;
        }
        entry.flags &= ~uint32_t{kPurged};
        if (entry.Has(kOverlay)) {
            if (!owner->Has(kOverlay)) owner->flags &= ~uint32_t{kPurged};
        } else {
            owner = &entry;
        }
    }
    // The children of groups lie behind the top-level entries and move down with them.
    const uint32_t children = list.total_count - list.count;
    uint32_t kept = 0;
    std::vector<uint32_t> newIndex(list.count, 0);
    for (uint32_t i = 0; i < list.count; ++i) {
        if (entries[i].Has(kPurged)) continue;
        newIndex[i] = kept;
        if (kept != i) list.icons[kept] = std::move(list.icons[i]);
        ++kept;
    }
    if (children > 0 && kept < list.count) {
        const uint32_t shift = list.count - kept;
        for (uint32_t c = list.count; c < list.total_count; ++c) list.icons[c - shift] = std::move(list.icons[c]);
        for (uint32_t e = 0; e < list.total_count - shift; ++e) {
            MapIcon& entry = list.icons[e];
            if (!HasChildren(entry)) continue;
            entry.first_child -= shift;
            entry.first_over_child -= shift;
            entry.child_end -= shift;
        }
        list.total_count -= shift;
    } else {
        list.total_count -= list.count - kept;
    }
    list.count = kept;
}

void ApplyClientColor(MapIconList& list, uint32_t color, const ColorMatrix* matrix) {
    if (color == kNoColor && !matrix) return;
    // Equal inputs share one product, found again by the input's interned matrix or by its colour.
    std::unordered_map<const ColorMatrix*, const ColorMatrix*> byMatrix;
    std::unordered_map<uint32_t, const ColorMatrix*> byColor;
    const ColorMatrix* client = matrix ? list.AddColorMatrix(matrix) : nullptr;
    const ColRGBA tint = u4cToColor(color);
    for (MapIcon& entry : std::span(list.icons.data(), list.total_count)) {
        if (entry.appearance_flags & kNoClientColor) continue;
        if (!client) {
            if (entry.color_matrix) {
                const ColorMatrix& own = *entry.color_matrix;
                entry.color_matrix =
                    Interned(list, byMatrix, entry.color_matrix, [&] { return ColorMatrixMultiply(own, tint); });
            } else {
                entry.color =
                    entry.color == kNoColor ? color : ColorTou4c(ColorMultiply(u4cToColor(entry.color), tint));
            }
            continue;
        }
        if (entry.color_matrix) {
            const ColorMatrix& own = *entry.color_matrix;
            entry.color_matrix =
                Interned(list, byMatrix, entry.color_matrix, [&] { return ColorMatrixMultiply(own, *client); });
        } else if (entry.color == kNoColor) {
            entry.color_matrix = client;
        } else {
            const ColRGBA own = u4cToColor(entry.color);
            entry.color_matrix =
                Interned(list, byColor, entry.color, [&] { return ColorMatrixPremultiply(own, *client); });
        }
        entry.color = kNoColor;
    }
}

void GroupPlanes(MapIconList& list, std::vector<MapIcon>& /*scratch*/) {
    std::span<MapIcon> icons(list.icons.data(), list.icons.size());
    for (uint32_t i = 0; i < list.count; ++i) {
        MapIcon& master = icons[i];
        if (!master.IsPlaneMaster()) continue;
        master.content_bounds = PixelBounds(0, 0, master.width, master.height);
        uint32_t k = 0;
        while (i + 1 + k < list.count && !icons[i + 1 + k].IsPlaneMaster() && icons[i + 1 + k].plane == master.plane) {
            ++k;
        }
        const uint32_t oldCount = list.count;
        MoveBehind(icons, i + 1, k, list.count);
        icons[i].child_end = oldCount;
        icons[i].first_child = icons[i].first_over_child = list.count;
    }
}

void SetParents(MapIconList& list) {
    std::span<MapIcon> icons(list.icons.data(), list.icons.size());
    for (uint32_t i = 0; i < list.count; ++i) {
        icons[i].parent = -1;
        if (HasChildren(icons[i]))
            SetParentsRange(icons, icons[i].first_child, icons[i].child_end, static_cast<int32_t>(i));
    }
}

namespace {

/// A target whose name begins so is drawn only by those that use it, never where it stands.
constexpr char kHiddenTargetMark = '*';

bool IsHiddenTarget(std::string_view name) {
    return name.starts_with(kHiddenTargetMark);
}

void AddTargetUser(MapIconList& list, std::string_view name, uint32_t index) {
    list.misc.targetUsers[std::string(name)].push_back(index);
}

/// Enters the range's providers and users, and those inside its groups and planes.
void FillTargetsRange(MapIconList& list, uint32_t first, uint32_t end, int depth) {
    for (uint32_t i = first; i < end && i < list.icons.size(); ++i) {
        MapIcon& entry = list.icons[i];
        if (!entry.render_target.IsEmpty()) {
            const std::string_view name = entry.render_target.View();
            if (!list.misc.targets.emplace(std::string(name), i).second) {
                // A second provider of a name gives way to the first.
                if (IsHiddenTarget(name)) entry.color = 0;
                entry.render_target = QXString();
            }
        }
        if (!entry.render_source.IsEmpty()) AddTargetUser(list, entry.render_source.View(), i);
        if (entry.filters) {
            for (const FilterBase& filter : *entry.filters) {
                if (!filter.renderSource.empty()) AddTargetUser(list, filter.renderSource, i);
            }
        }
        // Children always lie further on than their parent, so a walk that goes deeper than the list is long is lost.
        if (HasChildren(entry) && depth < static_cast<int>(list.icons.size())) {
            FillTargetsRange(list, entry.first_child, entry.child_end, depth + 1);
        }
    }
}

}  // namespace

void FillTargets(MapIconList& list) {
    list.misc.targets.clear();
    list.misc.targetUsers.clear();
    FillTargetsRange(list, 0, list.count, 0);
    // A target that nothing draws is not drawn where it stands either, when its name says so.
    for (const auto& [name, index] : list.misc.targets) {
        if (list.misc.targetUsers.contains(name) || index >= list.icons.size()) continue;
        MapIcon& provider = list.icons[index];
        if (IsHiddenTarget(name)) provider.color = 0;
        provider.render_target = QXString();
    }
}

MapIcon* GetTarget(MapIconList& list, std::string_view name) {
    const auto found = list.misc.targets.find(std::string(name));
    if (found == list.misc.targets.end() || found->second >= list.icons.size()) return nullptr;
    return &list.icons[found->second];
}

}  // namespace orvak::client
