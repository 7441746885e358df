/*
 * Lists the atoms that are seen, in range, listening or contained around a center. Onlooker asks
 * what one pair of eyes makes out, while Audience turns the question round and asks which atoms
 * notice one source. Both write through Findings, which filters by kind, knows the excluded atom
 * and keeps out repeats. The public queries mostly just pick the sense, the reach and whether the
 * center counts. A client is replaced by its mob, whose contents come first unless it is excluded,
 * and then the place around it is searched.
 */
#include "server/players/sight/view_queries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "server/model/hosting/server_log.h"
#include "server/model/map/areas.h"
#include "server/model/map/locations.h"
#include "server/model/tables/lists.h"
#include "server/model/world/turfs.h"
#include "server/players/clients/client_table.h"
#include "server/players/sight/eyesight.h"
#include "server/players/sight/server_map_view.h"

namespace orvak::server {
namespace {

// Stands in where no view is computed: things inside a container or an area count as lit and in
// line of sight.
constexpr Visibilities kPlainlyVisible{Visibility::kSeen, Visibility::kInLineOfSight};

enum class Center : bool { kIncluded, kExcluded };
enum class Reach : bool { kSight, kRange };
enum class Sense : bool { kHearing, kSight };

/// Whether a list could hold a place for every point of the box, whose corners are in order.
bool FitsInList(TurfPoint low, TurfPoint high) {
    uint64_t places = 1;
    // The sides are widened before subtracting, because corners at opposite ends of the int range
    // would overflow an int.
    for (const int64_t side : {int64_t{high.x} - low.x, int64_t{high.y} - low.y, int64_t{high.z} - low.z}) {
        places *= static_cast<uint64_t>(side + 1);
        // Tested after each side, so an oversized product is caught before another side is
        // multiplied in.
        if (places > kMaxListLength) return false;
    }
    return true;
}

/// The result of a query: atoms of the wanted kinds, each once.
class Findings {
public:
    Findings(InputTypes mask, Value excluded, std::vector<Value>& found)
        : kinds(mask.IsEmpty() ? kAtomInputTypes : mask), excluded(excluded), found(found) {}

    bool Wants(InputType kind) const { return kinds.Has(kind); }
    bool Wants(const Movable& movable) const {
        // Whatever is not a mob counts as an object here.
        return Wants(movable.IsMob() ? InputType::kMob : InputType::kObj) && !Excludes(movable.self);
    }
    bool Excludes(Value atom) const { return atom == excluded; }

    /// For what cannot be met twice.
    void Add(Value atom) { found.push_back(atom); }

    void AddOnce(Value atom) {
        if (met.insert(atom).second) Add(atom);
    }

    /// Only one that may reach into other turfs can be met again.
    void AddMovable(const Movable& movable) { UsesPixelMovement(movable) ? AddOnce(movable.self) : Add(movable.self); }

    void AddArea(AreaId area) {
        // Neighbouring turfs mostly share an area, and `lastArea` spares them the lookup in the
        // set. For areas 7, 7, 9, 7 the second 7 stops here, while the last one gets through and
        // is stopped by AddOnce.
        if (area != kNoId && area != std::exchange(lastArea, area)) AddOnce({ValueTag::kArea, area});
    }

private:
    InputTypes kinds;
    Value excluded;
    std::vector<Value>& found;
    // Knows only what AddOnce took in during this query. Values that were in `found` beforehand,
    // or that went in through Add, are not compared.
    std::unordered_set<Value, ValueHash> met;
    AreaId lastArea = kNoId;
};

/// Collects what one viewer makes out.
class Onlooker {
public:
    Onlooker(const Eyesight& eyes, Findings& findings) : eyes(eyes), findings(findings) {}

    /// The turf, its area and what is on it.
    void CollectTurf(TurfId turf, Visibilities visibility) {
        // An excluded turf takes its contents with it, and does not vouch for its area either. The
        // area can still come in through another turf.
        if (findings.Excludes(MakeTurfValue(turf))) return;
        if (const MapCell* cell = GetTurfCell(turf); cell && CanSeeTurf(turf, *cell, visibility)) {
            if (findings.Wants(InputType::kTurf)) findings.Add(MakeTurfValue(turf));
            if (findings.Wants(InputType::kArea)) findings.AddArea(cell->area);
        }
        // Runs even if the turf itself was not made out, since each thing on it is judged by its
        // own appearance and kind.
        CollectTurfContents(turf, visibility);
    }

    /// An area holds its turfs and what is on them.
    void CollectContainer(Value container) {
        container = NormaliseObjValue(container);
        // Only the contents: the turf itself is not added when it is the container.
        if (container.Is(ValueTag::kTurf)) return CollectTurfContents(container.datum, kPlainlyVisible);
        if (container.Is(ValueTag::kArea)) CollectAreaTurfs(container.datum);
        // An area gets here too, after its turfs, for what its own contents list holds.
        CollectMovables(GetContentsHeads(container), kPlainlyVisible);
    }

private:
    bool CanSeeTurf(TurfId turf, const MapCell& cell, Visibilities visibility) const {
        return eyes.CanViewerSee(MakeTurfValue(turf), cell.appearance, visibility);
    }

    void CollectMovables(const Contents& contents, Visibilities visibility) {
        ForEachInContents(contents, [&](const Movable& movable) {
            if (findings.Wants(movable) && eyes.CanViewerSee(movable.self, movable.appearance, visibility)) {
                findings.AddMovable(movable);
            }
        });
    }

    void CollectTurfContents(TurfId turf, Visibilities visibility) {
        const TurfExtra* extra = GetTurfExtra(turf);
        if (!extra) return;
        CollectMovables(extra->contents, visibility);
        for (const Value overlapping : extra->overlaps) {
            // A movable can overlap several turfs and also lie in the contents of one, hence
            // AddOnce. The list must name existing movables, as the result of GetMovable is
            // dereferenced untested.
            if (findings.Wants(*GetMovable(overlapping))) findings.AddOnce(overlapping);
        }
    }

    void CollectAreaTurfs(AreaId area) {
        // Each step asks for the turf after the current one, until null ends the area.
        for (Value turf = GetAreaFirstTurf(area); !turf.IsNull(); turf = FindTurfInArea(area, turf)) {
            if (findings.Excludes(turf)) continue;
            if (findings.Wants(InputType::kTurf) && CanSeeTurf(turf.datum, *GetTurfCell(turf.datum), kPlainlyVisible)) {
                findings.Add(turf);
            }
            CollectTurfContents(turf.datum, kPlainlyVisible);
        }
    }

    Eyesight eyes;
    Findings& findings;
};

/// A client stands for its mob.
Value BodyOf(Value center) {
    if (!center.Is(ValueTag::kClient)) return center;
    const ServerClient* client = GetServerClient(center.datum);
    // A client that is no longer in the table gives null, and so does one without a mob.
    return client ? client->mob.Get() : kNullValue;
}

/// The tiles under a movable that is on this one, cut to the map.
TileRange TilesUnder(const Movable& movable, TurfPoint at) {
    const auto tileOf = [](float pixel, int tileSize) {
        // Rounds down rather than towards zero: with 32-pixel tiles, pixel -1 belongs to tile -1
        // and not to tile 0.
        return FloatToInt16Clamped(std::floor(pixel / static_cast<float>(tileSize)));
    };
    const PixelBox box = GetMovableBox(movable);
    const float left = std::round(box.x);
    const float bottom = std::round(box.y);
    // The last pixel that the box covers, not the one after it. A box 32 wide at 0 ends at pixel
    // 31 and stays on one 32-pixel tile; moved to 1 it ends at 32 and covers two.
    const float right = left + static_cast<float>(box.width - 1);
    const float top = bottom + static_cast<float>(box.height - 1);
    return {std::max(at.x + tileOf(left, world.tile.iconWidth), 0),
            std::max(at.y + tileOf(bottom, world.tile.tileHeight), 0),
            std::min(at.x + tileOf(right, world.tile.iconWidth), world.map.extent.MaxX() - 1),
            std::min(at.y + tileOf(top, world.tile.tileHeight), world.map.extent.MaxY() - 1), at.z};
}

bool IsBlindButSeesSelf(Value body) {
    const Mob* mob = GetMob(IdIfType(body, ValueTag::kMob));
    return mob && mob->sight.Has(SightFlag::kBlind) && mob->sight.Has(SightFlag::kSeeSelf);
}

std::span<const VisibleTurf> TurfsAround(const ViewRequest& request, const Movable* body, TurfPoint at) {
    // Only a body with pixel movement looks from all the tiles under it. A mob that asks for a
    // range is still measured from its single tile.
    const bool looksFromBox = body && UsesPixelMovement(*body) && !(request.seesAll && body->IsMob());
    ServerMapView& view = ServerMapView::Instance();
    return looksFromBox ? view.ComputeViewFromBlock(request, TilesUnder(*body, at)) : view.ComputeViewFrom(request, at);
}

template <Reach kReach, Center kCenter>
void CollectAround(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    const Value body = BodyOf(center);
    // A client as center leaves out its own mob even in the queries that include the center.
    Findings findings(mask, kCenter == Center::kExcluded || center.Is(ValueTag::kClient) ? body : kNullValue, found);
    // A range does not ask what the body can see, so blindness or darkness does not shorten it.
    Onlooker onlooker(kReach == Reach::kRange ? Eyesight::ForRange() : Eyesight::Of(body), findings);

    const Movable* movable = GetMovable(body);
    if (movable && !findings.Excludes(body)) {
        onlooker.CollectContainer(body);
        // A body that is nowhere will not be met in any place searched below, so it is added here.
        if (movable->loc.IsNull() && findings.Wants(*movable)) findings.Add(body);
    }

    // A movable is searched from where it is; a turf or an area is itself the place.
    const Value place = movable ? movable->loc : body;
    if (const std::optional<TurfPoint> at = TurfValueToXYZ(place)) {
        // The request carries `center` and not `body`, so that a client brings its own window and
        // view size.
        for (const auto [turf, visibility] : TurfsAround({center, size, kReach == Reach::kRange}, movable, *at)) {
            // A tile that is merely in line of sight is dropped: it must be lit or show up in
            // infrared.
            if (visibility.Has(Visibility::kSeen) || visibility.Has(Visibility::kInfrared)) {
                onlooker.CollectTurf(turf, visibility);
            }
        }
        // A blind mob sees no place, not even its own, but with SEE_SELF it still sees itself.
        if (kReach == Reach::kSight && IsBlindButSeesSelf(body) && !findings.Excludes(body) &&
            findings.Wants(*movable)) {
            findings.Add(body);
        }
    } else if (!place.Is(ValueTag::kTurf)) {
        // The area bit of the mask decides for the place itself, whatever kind of atom holds the
        // body.
        if (IsAtomTag(place.tag) && findings.Wants(InputType::kArea) && !findings.Excludes(place)) findings.Add(place);
        onlooker.CollectContainer(place);
    }
}

/// Collects those who can hear or see one atom.
class Audience {
public:
    Audience(Value source, Sense sense, Findings& findings) : source(source), sense(sense), findings(findings) {}

    void CollectMovables(Value container, Visibilities visibility) {
        ForEachInContents(GetContentsHeads(container), [&](const Movable& movable) {
            // Plain Add is enough: overlaps are not looked at here, so a movable is met only in
            // the contents that hold it.
            if (findings.Wants(movable) && Notices(movable.self, visibility)) findings.Add(movable.self);
        });
    }

    void CollectContainer(Value container) {
        if (container.Is(ValueTag::kArea)) {
            const AreaId area = container.datum;
            for (Value turf = GetAreaFirstTurf(area); !turf.IsNull(); turf = FindTurfInArea(area, turf)) {
                CollectTurf(turf, kPlainlyVisible);
            }
        }
        // An area's own contents follow those of its turfs.
        CollectMovables(container, kPlainlyVisible);
    }

    /// Column by column.
    void CollectAround(TurfPoint center, std::optional<ViewSize> size) {
        ServerMapView& view = ServerMapView::Instance();
        // No viewer is named, so the view is plain sight from the source outwards. The sight of
        // each candidate is applied later, in Notices.
        view.ComputeViewFrom({.size = size}, center);
        const int width = view.Settings().width;
        const int height = view.Settings().height;
        // An empty window has no middle cell to read the light from.
        if (width == 0 || height == 0) return;

        // What counts is whether the source is lit, not the tile of the one who looks. For width
        // 15 the middle column is 15 / 2 + 1 = 8, in step with the corner that ServerMapView sets.
        const Visibilities light = view.VisibilityAt(width / 2 + 1, height / 2 + 1) & Visibility::kSeen;
        for (int column = 1; column <= width; ++column) {
            for (int row = 1; row <= height; ++row) {
                // Each tile gets the source's light joined with its own line of sight. Tiles
                // beyond the map come as null and are skipped.
                CollectTurf(view.TurfAt(column, row),
                            light | (view.VisibilityAt(column, row) & Visibility::kInLineOfSight));
            }
        }
    }

private:
    bool Notices(Value candidate, Visibilities visibility) const {
        // Darkness, blindness and invisibility do not matter to hearing.
        if (sense == Sense::kHearing) return visibility.Has(Visibility::kInLineOfSight);
        // Each candidate looks with its own eyes. A turf or an area has none and gets plain sight.
        return Eyesight::Of(candidate).CanMobSee(source, visibility);
    }

    void CollectTurf(Value turf, Visibilities visibility) {
        if (turf.IsNull() || findings.Excludes(turf)) return;
        if (findings.Wants(InputType::kTurf) && Notices(turf, visibility)) findings.Add(turf);
        if (findings.Wants(InputType::kArea)) {
            const AreaId area = GetAreaIdOf(turf);
            // Asked for the area by itself, so it can be added when the turf is not wanted or does
            // not notice.
            if (Notices({ValueTag::kArea, area}, visibility)) findings.AddArea(area);
        }
        CollectMovables(turf, visibility);
    }

    Value source;
    Sense sense;
    Findings& findings;
};

template <Sense kSense, Center kCenter>
void CollectAudience(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    const Value body = BodyOf(center);
    // Unlike in CollectAround, a client's mob stays in unless the query leaves the center out.
    Findings findings(mask, kCenter == Center::kExcluded ? body : kNullValue, found);
    Audience audience(body, kSense, findings);

    const Movable* movable = GetMovable(body);
    if (movable && !findings.Excludes(body)) audience.CollectContainer(body);

    const Value place = movable ? movable->loc : body;
    const std::optional<TurfPoint> at = TurfValueToXYZ(place);
    // Off the map only the contents of the place are asked, for instance those who share a
    // container with the source. The place itself is not added.
    at ? audience.CollectAround(*at, size) : audience.CollectContainer(place);
}

}  // namespace

void CollectView(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    CollectAround<Reach::kSight, Center::kIncluded>(center, size, mask, found);
}

void CollectOView(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    CollectAround<Reach::kSight, Center::kExcluded>(center, size, mask, found);
}

void CollectRange(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    CollectAround<Reach::kRange, Center::kIncluded>(center, size, mask, found);
}

void CollectORange(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    CollectAround<Reach::kRange, Center::kExcluded>(center, size, mask, found);
}

void CollectViewers(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    CollectAudience<Sense::kSight, Center::kIncluded>(center, size, mask, found);
}

void CollectOViewers(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    CollectAudience<Sense::kSight, Center::kExcluded>(center, size, mask, found);
}

void CollectHearers(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    CollectAudience<Sense::kHearing, Center::kIncluded>(center, size, mask, found);
}

void CollectOHearers(Value center, std::optional<ViewSize> size, InputTypes mask, std::vector<Value>& found) {
    CollectAudience<Sense::kHearing, Center::kExcluded>(center, size, mask, found);
}

void CollectContents(Value container, InputTypes mask, std::vector<Value>& found) {
    Findings findings(mask, kNullValue, found);
    // Seeing up to 101 lets in contents of exactly that level, which the usual 100 would drop.
    // Level 102 still stays out.
    Onlooker(Eyesight::ForRange(Eyesight::kAbsoluteInvisibility), findings).CollectContainer(container);
}

void BlockTurfs(TurfPoint first, TurfPoint second, std::vector<Value>& found, BlockPadding padding) {
    const MapExtent& extent = world.map.extent;
    // The corners may come in any order: (5, 2, 1) and (3, 4, 1) give the box from (3, 2, 1) to
    // (5, 4, 1), nine turfs.
    TurfPoint low{std::min(first.x, second.x), std::min(first.y, second.y), std::min(first.z, second.z)};
    TurfPoint high{std::max(first.x, second.x), std::max(first.y, second.y), std::max(first.z, second.z)};
    if (padding == BlockPadding::kClipToMap) {
        // A box wholly off the map ends up with its low corner above its high one, and the loops
        // then add nothing: x from -5 to -2 becomes 0 to -2.
        low = {std::max(low.x, 0), std::max(low.y, 0), std::max(low.z, 0)};
        high = {std::min(high.x, extent.MaxX() - 1), std::min(high.y, extent.MaxY() - 1),
                std::min(high.z, extent.MaxZ() - 1)};
    } else if (!FitsInList(low, high)) {
        return ServerLogPrintf("Out of memory!\n");
    }
    // Wide enough that a corner at the end of the range still ends the loop.
    for (int64_t z = low.z; z <= high.z; ++z) {
        for (int64_t y = low.y; y <= high.y; ++y) {
            for (int64_t x = low.x; x <= high.x; ++x) {
                const TurfPoint place{static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)};
                // Nulls come up only in a padded box, because a clipped one has no place off the
                // map.
                found.push_back(extent.Contains(place) ? MakeTurfValue(extent.IdOf(place)) : kNullValue);
            }
        }
    }
}

}  // namespace orvak::server
