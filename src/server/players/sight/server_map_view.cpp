/*
 * Fits the world's turfs to the cells of a sight window and gathers the turfs that come out
 * visible. SettingsFor turns a request into a window and an eye, and ComputeViewFrom lays the
 * window on the map by its corner. The base class reads cells through ReadCell and reports visible
 * ones through OnVisibleCell, and both find their turf from that corner. A block is handled as one
 * such computation per tile, with the results merged by turf id.
 */
#include "server/players/sight/server_map_view.h"

#include <algorithm>

#include "server/model/atoms/atom_readers.h"
#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"
#include "server/players/clients/client_table.h"

namespace orvak::server {
namespace {

constexpr int kLongestSide = 255;
constexpr int kLargestSquareSide = 71;
constexpr int kMostTiles = kLargestSquareSide * kLargestSquareSide;

constexpr SightFlags kSeeEverything{SightFlag::kSeeMobs, SightFlag::kSeeObjs, SightFlag::kSeeTurfs};

/// A window that is too large gives way along its longer side.
ViewSize Limited(ViewSize size) {
    // Negative sides become 0. A window with a zero side passes the area test below, so neither
    // division can be by zero.
    const int width = std::clamp(size.width, 0, kLongestSide);
    const int height = std::clamp(size.height, 0, kLongestSide);
    if (width * height <= kMostTiles) return {width, height};
    // The short side is kept: 21x255 is 5355 tiles, over the 5041 allowed, so the height becomes
    // 5041 / 21 = 240.
    if (width <= kLargestSquareSide) return {width, kMostTiles / width};
    if (height <= kLargestSquareSide) return {kMostTiles / height, height};
    return {kLargestSquareSide, kLargestSquareSide};
}

// The window is centred on `center`, while the offset tells where in it the eye sits.
void PlaceWindow(ViewSettings& view, TurfPoint center, TurfPoint eye) {
    view.x = center.x;
    view.y = center.y;
    view.z = center.z;
    view.offsetX = eye.x - center.x;
    view.offsetY = eye.y - center.y;
}

// A client whose eye is not its mob gets a window around the virtual eye, if that is on the map.
// Otherwise the window stays at the center and sight starts from the mob's tile, or from the
// center when the mob has none.
void PlaceClientWindow(ViewSettings& view, const ServerClient& client, TurfPoint center) {
    const auto tileOf = [](const OwnedValue& atom) { return TurfValueToXYZ(GetValueTurf(atom.Get())); };
    const std::optional<TurfPoint> virtualEye = tileOf(client.view.virtualEye);
    if (client.view.eye.Get() != client.mob.Get() && virtualEye) {
        // Without kEyePerspective sight still starts from the center: a virtual eye at x 20 and a
        // center at x 15 give an offsetX of -5.
        PlaceWindow(view, *virtualEye, client.view.perspective & kEyePerspective ? *virtualEye : center);
    } else {
        PlaceWindow(view, center, tileOf(client.mob).value_or(center));
    }
}

void AddSightOf(ViewSettings& view, const Mob& mob) {
    view.viewerLight = mob.seeInDark;
    view.isBlind = mob.sight.Has(SightFlag::kBlind);
    view.seesInfrared = mob.sight.Has(SightFlag::kSeeInfraredVar);
    view.seesThrough = mob.sight.Has(SightFlag::kSeeThrough);
    // Takes all three flags together, and only adds to what the request already asked for.
    view.seesAll |= (mob.sight & kSeeEverything) == kSeeEverything;
}

ViewSettings SettingsFor(const ViewRequest& request, TurfPoint center) {
    ViewSettings view{.seesAll = request.seesAll, .fillsCorners = true};
    PlaceWindow(view, center, center);
    ViewSize defaultSize{world.settings.view.width, world.settings.view.height};
    Value viewer = request.viewer;
    if (const ServerClient* client = viewer.Is(ValueTag::kClient) ? GetServerClient(viewer.datum) : nullptr) {
        PlaceClientWindow(view, *client, center);
        defaultSize = {client->view.width, client->view.height};
        // From here on the mob stands for the client, so that its sight is added below. The window
        // and the default size had to be taken from the client first.
        viewer = client->mob.Get();
    }
    if (const Mob* mob = GetMob(IdIfType(viewer, ValueTag::kMob))) AddSightOf(view, *mob);

    const ViewSize size = Limited(request.size.value_or(defaultSize));
    view.width = size.width;
    view.height = size.height;
    return view;
}

}  // namespace

ServerMapView& ServerMapView::Instance() {
    static ServerMapView view;
    return view;
}

std::span<const VisibleTurf> ServerMapView::ComputeViewFrom(const ViewRequest& request, TurfPoint center) {
    const ViewSettings view = SettingsFor(request, center);
    SetParams(view);
    // Must be set before Compute, since ReadCell looks up turfs by it. The window starts at column
    // 1: with width 15 and x 50 the corner is 42, column 1 is tile 43 and the middle column 8 is
    // tile 50.
    corner = {view.x - view.width / 2 - 1, view.y - view.height / 2 - 1, view.z};
    Compute();
    visible.clear();
    EnumerateVisible();
    return visible;
}

std::span<const VisibleTurf> ServerMapView::ComputeViewFromBlock(const ViewRequest& request, TileRange block) {
    if (block.x1 == block.x2 && block.y1 == block.y2) return ComputeViewFrom(request, {block.x1, block.y1, block.z});

    merged.clear();
    for (int y = block.y1; y <= block.y2; ++y) {
        for (int x = block.x1; x <= block.x2; ++x) {
            ComputeViewFrom(request, {x, y, block.z});
            // The merge needs both halves in rising id, and the computation does not deliver them
            // that way.
            std::ranges::sort(visible, {}, &VisibleTurf::turf);
            const auto added = merged.insert(merged.end(), visible.begin(), visible.end());
            std::ranges::inplace_merge(merged, added, {}, &VisibleTurf::turf);
            // The merge is stable, so of two entries for one turf the one from the earlier tile
            // stays, with its own visibility.
            merged.erase(std::ranges::unique(merged, {}, &VisibleTurf::turf).begin(), merged.end());
        }
    }
    return merged;
}

Value ServerMapView::TurfAt(int column, int row) const {
    return GetTurfAt({corner.x + column, corner.y + row, corner.z});
}

TileSight ServerMapView::ReadCell(int column, int row) const {
    const Value turf = TurfAt(column, row);
    const TurfSightInfo info = turf.IsNull() ? TurfSightInfo() : GetTurfSightInfo(turf.datum);
    return {.light = info.luminosity,
            .infrared = static_cast<uint8_t>(std::max<int8_t>(info.infraLuminosity, 0)),
            .isAreaLit = info.isAreaLit || turf.IsNull(),
            .isTransparent = info.isTransparent};
}

void ServerMapView::OnVisibleCell(int column, int row, Visibilities visibility) {
    if (const Value turf = TurfAt(column, row); !turf.IsNull()) visible.push_back({turf.datum, visibility});
}

}  // namespace orvak::server
