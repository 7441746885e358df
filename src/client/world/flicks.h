#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/world/id_table.h"

// Flicks: one play of an icon state on one atom, drawn in place of the atom's own icon until it ends by itself. The
// world asks for them with its flick messages; the tick steps them.

namespace orvak::client {

class ClientWorld;

/// What a flick plays on; the numbers are those of the atom's `Cid` kind, and 30 for an image.
enum class FlickOwner : uint8_t { kMob = 1, kObj = 2, kArea = 12, kTurf = 15, kImage = 30 };

struct ClientFlick {
    uint32_t icon = kNoClientId;
    std::optional<std::string> iconState;  ///< None: the icon's default state.
    FlickOwner ownerKind = FlickOwner::kMob;
    uint32_t ownerIndex = kNoClientId;
    std::vector<uint32_t> overlays, underlays;
    float frameTime = 0;  ///< Into the current frame.
    float elapsed = 0;    ///< Since it started, which the display hands to frame selection.
    float lastTime = 0;   ///< Client time of the last step.
    int32_t frame = 0;
    uint8_t loopsDone = 0;
    uint8_t loopsWanted = 0;
    uint32_t appearance = kNoClientId;  ///< The owner's when it started, drawn while the icon is not loaded.
};

/// The flicks that play, and those asked for atoms that are not ready yet. Owned by the world; client thread only.
class FlickTable {
public:
    static constexpr uint32_t kNone = kNoClientId;
    /// The table grows by this many slots.
    static constexpr size_t kGrowth = 10;
    /// A request for an atom that is still not ready is dropped this many ticks after it came.
    static constexpr uint32_t kPendingTicks = 20;

    struct Start {
        uint32_t icon = kNoClientId;
        std::optional<std::string_view> iconState;
        bool defer = false;
        uint16_t serial = 0;  ///< Of a movable; 0 matches any.
    };

    const ClientFlick* Get(uint32_t index) const { return index < slots.size() ? slots[index].get() : nullptr; }
    size_t SlotCount() const { return slots.size(); }
    size_t PendingCount() const { return pending.size(); }

    /// A new flick in the first free slot; `kNone` when there is no room.
    uint32_t CreateFlick(ClientWorld& world, FlickOwner kind, uint32_t index, uint32_t icon,
                         std::optional<std::string_view> iconState, uint8_t loopsWanted, uint32_t appearance,
                         std::vector<uint32_t> overlays, std::vector<uint32_t> underlays);
    /// Starts a flick on the atom, or queues it until the atom is ready. A turf is named by its place on the map.
    void StartFlick(ClientWorld& world, FlickOwner kind, uint32_t index, const Start& start);
    void EndFlick(ClientWorld& world, uint32_t index);
    void ProcessPendingFlicks(ClientWorld& world);
    void StepFlicks(ClientWorld& world);
    /// The window moved to another level: the flicks of its cells stop.
    void ClearWindowFlicks(ClientWorld& world);
    void Clear();

    /// The lag of the client's tick in milliseconds, from the session setup: a flick starts that far in the past.
    uint32_t clientTickLag = 100;

private:
    struct Pending {
        FlickOwner kind;
        uint32_t index;
        uint16_t serial;
        uint32_t icon;
        std::optional<std::string> iconState;
        uint32_t requestTick;
        float requestTime;
    };
    /// Starts it now when the owner is ready; false when it is not.
    bool TryStart(ClientWorld& world, FlickOwner kind, uint32_t index, const Start& start, uint32_t* started);
    bool StepOne(ClientWorld& world, ClientFlick& flick);

    std::vector<std::unique_ptr<ClientFlick>> slots;
    std::vector<Pending> pending;  ///< Newest first.
};

}  // namespace orvak::client
