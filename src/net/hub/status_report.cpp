// The status of the world that a link hosts, as the hub or the local pager is told it.

#include <algorithm>
#include <string>

#include "net/hub/hub_link_views.h"
#include "net/hub/hub_pager_calls.h"
#include "net/hub/hub_session.h"
#include "net/hub/hub_settings.h"
#include "net/hub/messages/to_hub.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "net/hub/pagers/pager_presence.h"

namespace orvak {
namespace {

/// The status texts of a world that is being set up.
constexpr std::string_view kSettingUp = "SR";

// Leaves out `worldId` and `worldUrl`, which `SetWorldStatus` compares itself, and `openedUrl` and
// `statusText6`, which it copies over before calling this.
bool SameReport(const WorldStatus& a, const WorldStatus& b) {
    return a.statusText2 == b.statusText2 && a.worldName == b.worldName && a.statusText4 == b.statusText4 &&
           a.statusText5 == b.statusText5 && a.statusValue7 == b.statusValue7 && a.statusValue8 == b.statusValue8 &&
           a.statusValue10 == b.statusValue10 && a.statusValue11 == b.statusValue11 &&
           a.statusValue13 == b.statusValue13 && a.statusValue14 == b.statusValue14 &&
           a.statusValue15 == b.statusValue15 && a.statusText16 == b.statusText16 &&
           a.statusValue17 == b.statusValue17 && a.statusValue18 == b.statusValue18;
}

}  // namespace

// Replaces the world's status with a nearly blank one, then closes the world. `statusValue7` is 0
// and not -1, because -1 would make `SetWorldStatus` clear the id, and `CloseWorld` would then get
// 0 and send nothing.
void HubPagerCalls::Withdraw() {
    WorldStatus withdrawn;
    withdrawn.statusValue7 = 0;
    withdrawn.statusValue10 = 0;
    withdrawn.worldId = world.worldId;
    withdrawn.statusValue13 = world.statusValue13;
    withdrawn.statusValue14 = world.statusValue14;
    withdrawn.statusValue15 = world.statusValue15;
    withdrawn.statusValue17 = world.statusValue17;
    withdrawn.statusValue18 = world.statusValue18;
    SetWorldStatus(withdrawn, /*force=*/false);
    CloseWorld(world.worldId);
}

// Clears local state only; neither the hub nor the local pager is told.
void HubPagerCalls::ForgetWorld() {
    world = WorldStatus();
    statusChanged = false;
    reportedPrograms.clear();
}

// A listener object is enough here, even one that is not open. `ReportStatus` also applies a
// stricter test of its own.
bool HubPagerCalls::MayReport() const {
    return CallsOwner().CallPresence().HasListener() ||
           (CallsOwner().CallSession().userId < 0 && PagerStatusSetting() != PagerStatusValue::kOff);
}

void HubPagerCalls::SetWorldStatus(const WorldStatus& status, bool force) {
    WorldStatus next = status;
    // A value of -1 means that there is no world to name, so its address, name and id are dropped
    // before the comparison below.
    if (next.statusValue7 == -1) {
        next.worldUrl.clear();
        next.statusText2.clear();
        next.worldName.clear();
        next.worldId = 0;
    }
    if (force) statusChanged = true;
    // These two fields are not part of the hub's report, so a change in them counts only while the
    // local pager is there. They are stored in either case.
    if (proxy && (next.openedUrl != world.openedUrl || next.statusText6 != world.statusText6)) statusChanged = true;
    world.openedUrl = next.openedUrl;
    world.statusText6 = next.statusText6;

    const bool worldChanged = next.worldId != world.worldId || next.worldUrl != world.worldUrl;
    if (worldChanged || !SameReport(next, world)) {
        world = next;
        // The list follows the hosted world: it is emptied on each change of world and names the
        // new one only if it has both an id and an address.
        if (worldChanged && hosting && !proxy) {
            reportedPrograms.clear();
            if (next.worldId != 0 && !next.worldUrl.empty()) reportedPrograms.push_back(next.worldId);
        }
        // While both texts still say that the same world is being set up, changes are stored but
        // not flagged, which avoids a report for each step of the setup.
        if (next.statusText2 != kSettingUp || next.statusText5 != kSettingUp || worldChanged) statusChanged = true;
    }
    // The flag may also be left from earlier, such as from a report that the hub refused, so an
    // unchanged status can still go out here.
    if (statusChanged) ReportStatus();
}

// Without `changed`, only a change that is still pending goes out, as `ReportStatus` returns at
// once when the flag is down.
void WendaxClient::PartViews::ReportWorld(bool changed) {
    if (changed) link.statusChanged = true;
    link.ReportStatus();
}

void HubPagerCalls::ReportStatus() {
    if (!statusChanged) return;
    // Taken down before the checks below. If they decline the report, it goes out only after
    // something raises the flag again, such as `ReportWorld(true)`.
    statusChanged = false;
    // The smaller of the two values wins: 3 and 1 give 1. The setting that turns location off
    // forces 0, which holds back most reports to the hub.
    const uint32_t location = ReportLocationOff()
                                  ? 0
                                  : static_cast<uint32_t>(std::min(static_cast<int32_t>(world.statusValue10),
                                                                   static_cast<int32_t>(world.statusValue11)));
    // The local pager gets the report without the checks that follow, even with a location of 0.
    if (proxy) {
        const LocationReport report = ToLocationReport(world, static_cast<uint8_t>(location));
        proxy->SendLocationReport(report);
        return;
    }
    // A host that is shutting down may report although its listener is no longer open. `MayReport`
    // must still agree below, so the listener must exist or the user id be negative.
    const bool mayReport = (CallsOwner().CallSession().userId < 0 && PagerStatusSetting() != PagerStatusValue::kOff) ||
                           CallsOwner().CallPresence().ListenerOpen() || (hosting && CallsOwner().LinkShuttingDown());
    const bool worthReporting = !world.worldUrl.empty() &&
                                (location != 0 || (world.statusText2 == kSettingUp && world.statusText5 == kSettingUp));
    if (!mayReport || !worthReporting || !MayReport()) return;

    const to_hub::WorldStatusReport report{
        CallsOwner().CallPresence().OpenPort(),
        world.worldUrl,
        world.statusText2,
        world.worldName,
        world.statusText5,
        static_cast<uint32_t>(world.statusValue7),
        world.statusValue8,
        world.worldId,
        static_cast<uint8_t>(location),
        world.statusText4,
        static_cast<uint8_t>(world.statusValue11),
        world.statusValue13,
        world.statusValue14,
        world.statusValue15,
        world.statusText16,
        world.statusValue17,
    };
    // A status below 1 only raises the flag again. Nothing is resent from here; the next call that
    // reaches `ReportStatus` does it.
    auto request = MakeHubRequest(report, [this](int8_t status, std::string_view) {
        if (status < 1) statusChanged = true;
    });
    request->sendComputerId = CallsOwner().CallSession().userId < 0;
    CallsOwner().QueueCall(std::move(request));
}

// An id of 0 sends nothing. The stored id is cleared even when no message could go out.
void HubPagerCalls::CloseWorld(uint32_t id) {
    if (id != 0 && proxy) {
        proxy->SendWorldClosed(id);
    } else if (id != 0 && MayReport()) {
        auto request = MakeHubRequest(to_hub::CloseWorld{CallsOwner().CallPresence().OpenPort(), id}, IgnoreReply());
        request->sendComputerId = CallsOwner().CallSession().userId < 0;
        CallsOwner().QueueCall(std::move(request));
    }
    world.worldId = 0;
}

// The hub is told separately whether a name was given, so it can tell a missing one from an empty
// one. The local pager gets an empty text for both.
void HubPagerCalls::ReportUserLeft(std::optional<std::string_view> leaving) {
    if (proxy) {
        proxy->SendUserLeft(leaving.value_or(""));
        return;
    }
    const to_hub::UserLeft left{CallsOwner().CallPresence().OpenPort(), world.worldId, leaving.has_value(),
                                leaving.value_or("")};
    CallsOwner().QueueCall(MakeHubRequest(left, IgnoreReply()));
}

}  // namespace orvak
