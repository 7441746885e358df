#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/model/world/world_extension.h"
#include "utils/scheduling/time_lib.h"

// Where the sending of maps records its work while `isEnabled`, row by row, for `world.Profile("sendmaps")` and the
// debug pages. A map worker records into a copy of its own, which is added in when it ends.

namespace orvak::server {

enum class MapRow : uint8_t {
    kSendMaps,
    kInitialHousekeeping,
    kClientLoop,
    kCleanup,
    kPerClient,
    kDeletedImages,
    kHudUpdate,
    kStatpanelUpdate,
    kMapData,
    kCheckEyePosition,
    kUpdateChunks,
    kSendTurfmapUpdates,
    kSendChangedTurfs,
    kSendTurfChunkInfo,
    kLookForMovableChanges,
    kSendObjChanges,
    kSendMobChanges,
    kSendNotableTurfVisualContents,
    kSendPendingAnimations,
    kCheckHudImageVisualContents,
    kLoopThroughTurfsInRange,
    kMovablesExamined,
    kWebClients,  ///< Browsers are updated apart from the other clients.
};

inline constexpr size_t kMapRowCount = 23;

struct SendMapsProfile : WorldExtension {
    static constexpr std::string_view kId = "sendmaps";
    static constexpr std::string_view kDisplayName = "SendMaps";

    struct Row {
        std::string_view name;
        std::string fullName;  ///< With the names of the rows above it, joined by ": ".
        uint32_t calls = 0;
        uint64_t value = 0;  ///< In `TimeLib::Ticks`, or a count.
        int parent = -1;
        bool isCount = false;
    };

    SendMapsProfile();

    void Add(MapRow row, uint64_t value) {
        Row& entry = rows[static_cast<size_t>(row)];
        ++entry.calls;
        entry.value += value;
    }
    /// Adds the calls and values of another table of the same rows.
    void AddAll(const SendMapsProfile& other);
    void ClearFigures();

    bool isEnabled = false;
    std::vector<Row> rows;
};

/// The table that the running thread records into: the world's, or a map worker's own.
SendMapsProfile& CurrentMapProfile();
void SetThreadMapProfile(SendMapsProfile* profile);

/// Times sections of the pass. Reads no clock while the table is off.
class MapTimer {
public:
    MapTimer() : profile(CurrentMapProfile()), isOn(profile.isEnabled), start(Now()), lap(start) {}

    /// From the last lap, or the start.
    void Lap(MapRow row) {
        if (!isOn) return;
        const uint64_t now = Now();
        profile.Add(row, now - lap);
        lap = now;
    }
    /// From the start, which then moves to now.
    void End(MapRow row) {
        if (!isOn) return;
        const uint64_t now = Now();
        profile.Add(row, now - start);
        start = lap = now;
    }
    /// The time since the start, without a call.
    void AddTime(MapRow row) {
        if (!isOn) return;
        SendMapsProfile::Row& entry = profile.rows[static_cast<size_t>(row)];
        entry.value += Now() - start;
    }
    void Count(MapRow row, uint64_t count) {
        if (isOn) profile.Add(row, count);
    }

private:
    uint64_t Now() const { return isOn ? TimeLib::Ticks() : 0; }

    SendMapsProfile& profile;
    bool isOn;
    uint64_t start;
    uint64_t lap;
};

}  // namespace orvak::server
