#pragma once

#include <cstdint>

#include "server/model/world/object_records.h"

namespace orvak::server {

class ValueVisitor;

/// How the model tells the players of a change. This base is a world that nobody watches; the code that serves players
/// puts its own in `world.viewers`. No call runs script code unless it says so.
class Viewers {
public:
    virtual ~Viewers() = default;

    /// The turf looks different, or lies in another area.
    virtual void UpdateClientsSeeingLoc(TurfId) {}

    /// The turf is about to fall off a shrinking map.
    virtual void StopShowingTurf(TurfId) {}

    /// Turfs have new ids or are gone, so whatever was remembered of a view is void.
    virtual void RefreshViews() {}
    virtual void AnnounceMapSize() {}

    virtual void TickLengthChanged() {}
    /// Something that the hub lists has changed. With `tellPlayers`, it is something that they show too.
    virtual void WorldStatusChanged(bool /*tellPlayers*/) {}

    virtual void AreaChanged(AreaId) {}

    /// Whoever has this movable on their screen must be sent the screen again.
    virtual void ScreenObjectChanged(Value) {}

    virtual void MarkClientsHoldingImage(ImageId) {}

    /// Takes the image from every client that holds it, and releases their references.
    virtual void RemoveImageFromClients(ImageId) {}

    /// The client must be sent its own appearance and pixel offsets again.
    virtual void ClientAppearanceChanged(ClientId) {}

    /// The client's view has been shifted by new pixel offsets.
    virtual void ClientOffsetsChanged(ClientId) {}

    /// Whoever sees the atom, image or client must be sent its animation again, which may have been stopped. For a step
    /// that was appended to a group, `extendedGroup` is that group's head.
    virtual void AnimationChanged(Value, AnimationStep* /*extendedGroup*/, bool /*appended*/) {}

    /// The first movable of a world that had only moved by tiles has left the tile grid.
    virtual void RefreshCommandPanels() {}

    virtual void SendGroupList(MobId) {}

    /// Gives the mob to the player with this key and takes it from any other; runs `Logout` and `Login`. The key is
    /// `kNoId` for none. False when there are no players to consider, and the model is to store the key itself.
    virtual bool BindClientMob(MobId, StringId /*key*/, StringId /*ckey*/) { return false; }

    /// Says goodbye to a client whose mob was deleted, and drops it. May run script code.
    virtual void DismissClientOfDeletedMob(ClientId) {}
    /// The same for `del` of the client itself.
    virtual void DismissClient(ClientId) {}

    /// Hands over every value that the clients' records hold, but for their declared vars.
    virtual void VisitValues(ValueVisitor&) {}

    /// Some of those may have been nulled, because their object was deleted: an eye or a stat object falls back.
    virtual void AfterErasure() {}
};

}  // namespace orvak::server
