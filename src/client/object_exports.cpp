// What the front end asks of one object: its name, its place, its mouse pointers and marks, its reference text and
// the icons it shows.

#include <algorithm>

#include "api/zalk_client.h"
#include "client/commands/command_questions.h"
#include "client/display/expansion/object_icons.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "utils/diagnostics/crash_trace.h"

namespace orvak {

namespace {

/// An object is listed as it would be if it were seen, with its hidden images, whatever the player's sight.
constexpr uint32_t kObjectSight = client::kSeeMobs | client::kSeeObjs | client::kSeeTurfs;

/// For questions about one object, not a frame of the map.
client::ExpansionScope ObjectScope(client::ClientWorld& world) {
    return {
        .world = world,
        .topDown = (world.geometry.format & ~client::TileGeometry::kNotNativeSize) == client::TileGeometry::kTopDown,
        .viewDir = world.view.facing,
        .building = false};
}

}  // namespace

std::string ZalkClient::GetCidName(Cid object) {
    TraceCheckpoint();
    return core->ObjectName(object);
}

std::string ZalkClient::GetCidSuffix(Cid object) {
    TraceCheckpoint();
    return client::GetCidSuffix(core->world, object);
}

Cid ZalkClient::GetCidLoc(Cid object) {
    TraceCheckpoint();
    return core->ObjectLocation(object);
}

bool ZalkClient::GetCidPointer(Cid object, PointerModeEnum mode, PointerEnum& kind, uint32_t& icon) {
    TraceCheckpoint();
    kind = PointerEnum::kInactive;
    icon = client::kNoIcon;
    if (object.index == client::kNoClientId) return false;
    client::ClientWorld& world = core->world;
    uint32_t fallback = client::kNoClientId;
    const uint32_t shown = client::GetCidAppearance(world, object, &fallback);
    client::ExpansionScope scope = ObjectScope(world);
    uint32_t found = 0;
    const bool known = client::ResolveCidPointer(scope, shown, fallback, mode, found, icon);
    kind = static_cast<PointerEnum>(found);
    return known;
}

int8_t ZalkClient::GetCidMouseOpacity(Cid object) {
    TraceCheckpoint();
    return static_cast<int8_t>(client::GetCidMouseOpacity(core->world, object));
}

bool ZalkClient::CidIsDropZone(Cid object) {
    TraceCheckpoint();
    return client::CidIsDropZone(core->world, object);
}

bool ZalkClient::CidsEqual(Cid first, Cid second) {
    TraceCheckpoint();
    return client::CidsEqual(core->world, first, second);
}

std::string ZalkClient::CidToRef(Cid object) {
    TraceCheckpoint();
    return client::CidToRef(core->world, object);
}

uint16_t ZalkClient::GetCidIconList(Cid object, std::span<uint32_t> icons) {
    TraceCheckpoint();
    client::ExpansionScope scope = ObjectScope(core->world);
    std::vector<client::AtomIcon> expanded;
    client::ExpandAtomIcons(scope, object, expanded, client::kExpandHidden, kObjectSight);
    const size_t count = std::min({expanded.size(), icons.size(), size_t{UINT16_MAX}});
    for (size_t i = 0; i < count; ++i) icons[i] = expanded[i].icon;
    return static_cast<uint16_t>(count);
}

void ZalkClient::RefreshScreens() {
    TraceCheckpoint();
    core->RefreshScreens();
}

void ZalkClient::RefreshCursors() {
    TraceCheckpoint();
    core->UpdateMousePointers();
}

}  // namespace orvak
