#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "client/world/client_records.h"
#include "utils/containers/cid.h"

// The state sweep: what the client keeps of a world is bounded by marking what the view and the session can still
// reach, releasing the appearances that nothing uses to the world, freeing them once they have stayed unused, and
// dropping movables and areas that nothing shows.

namespace orvak::client {

class ClientWorld;
struct ClientAppearance;
struct MapCell;

/// What the state sweep asks of the resources that lie beside the world: the icons that the appearances it keeps
/// draw with stay loaded, and those that nothing has shown for long are unloaded.
class SweepResources {
public:
    virtual ~SweepResources() = default;
    virtual void ClearUseMarks() = 0;
    virtual void MarkIconUsed(uint32_t resource) = 0;
    /// Unloads unmarked icons last used at least `keepTicks` ago (or that long past their own keep time).
    virtual void UnloadUnused(uint32_t keepTicks, bool force) = 0;
};

/// The sweep of one `ClientWorld`, which owns it and whose records it marks and frees. Client thread only.
class StateSweep {
public:
    explicit StateSweep(ClientWorld& world) : world(world) {}
    StateSweep(const StateSweep&) = delete;
    StateSweep& operator=(const StateSweep&) = delete;

    /// Asks for a sweep when the counters since the last one pass their limits. The sweep frees records, so it waits
    /// for `RunDue`, which the dispatcher calls between messages and the tick calls too: a handler that adds a record
    /// never loses the others that it holds.
    void CheckTrigger();
    /// Runs the sweep that `CheckTrigger` asked for, if any; only where no record pointer is held.
    void RunDue();
    bool IsDue() const { return due; }
    /// Marks what the view can reach and frees what it cannot, and returns how many appearances were freed; the
    /// appearances that it releases wait in `TakeReleasedAppearances`.
    uint32_t Run();
    /// Marks an object in use: a mob or obj with what it shows, an area, an appearance.
    void MarkCid(Cid object);
    /// The ids of the appearances that the last sweep released, for the release message; taken by the caller.
    std::vector<uint32_t> TakeReleasedAppearances() { return std::move(released); }
    /// A new world: nothing released waits to be told.
    void Forget() { released.clear(); }

    /// The resources that the sweep marks and unloads; none by default.
    SweepResources* resources = nullptr;
    /// What lies beside the world and holds its objects too (the stat panels, what the front end shows, the particle
    /// sets): called by the sweep with the function that marks an object in use. None by default.
    std::function<void(const std::function<void(Cid)>& mark)> outsideRoots;

private:
    void MarkRoots();
    /// Marks every appearance that is neither in use nor released as released, for the release message.
    void ReleaseUnused();
    void MarkMovable(MovableKind kind, uint32_t index);
    void MarkVisContents(const std::vector<ServerRef>& list);
    void MarkCell(const MapCell& cell);
    void MarkChain(const AnimationChain& chain);
    void MarkAppearanceIcons(const ClientAppearance& record);

    ClientWorld& world;
    std::vector<uint32_t> released;
    bool sweeping = false;
    bool due = false;  ///< Asked for by a handler; run between messages.
};

}  // namespace orvak::client
