// The world's messages about its movables and areas: the batches of mobs and objs in view (7 and 8), single
// appearances, the lists of what the player holds and stands in, deletions and resets.

#include <algorithm>

#include "client/messages/atom_reading.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "client/world/cid_queries.h"
#include "net/protocol/map_messages.h"

namespace orvak::client {

namespace {

using namespace to_client;

/// After this many map updates the client tells the world that it keeps up.
constexpr uint16_t kMapUpdatesPerAck = 1000;

ServerRef RefOf(const TaggedValue& value) {
    return {static_cast<uint8_t>(value.tag), value.datum};
}

/// Puts `list` in place of `held`, keeping the counts of the turfs that such lists name.
void ReplaceVisContents(ClientWorld& world, std::vector<ServerRef>& held, const std::vector<TaggedValue>& list) {
    // The new list is built in full before the old one is given up, so the world sees both at once
    // and can adjust its counts from the difference. An empty message list leaves the holder with
    // no contents.
    std::vector<ServerRef> refs;
    refs.reserve(list.size());
    for (const TaggedValue& value : list) refs.push_back(RefOf(value));
    world.ReplaceVisContents(held, std::move(refs));
}

/// What a batch changed, for the steps that follow it.
struct BatchOutcome {
    // Set by removals, moves and new appearances. Either flag makes FinishBatch rebuild the cell
    // lists.
    bool placesChanged = false;
    bool turned = false;
};

/// Applies one batch of message 7 or 8 to the movables of its kind.
BatchOutcome ApplyBatch(ZalkClientCore& client, MovableKind kind, MovableChanges& batch) {
    // The groups are applied in a fixed order. A movable named both as gone and as moved is first
    // taken off the map and then given its new position, so the move has the last word.
    ClientWorld& world = client.world;
    BatchOutcome outcome;
    // Finds the movable by id and serial. The result may be null, so each use below tests it and
    // passes over that entry.
    auto touch = [&](const BatchKey& key) { return world.TouchMovable(kind, key.id, key.serial, false); };

    for (const BatchKey& key : batch.gone) {
        if (ClientMovable* movable = touch(key)) world.TakeOffMap(*movable);
        outcome.placesChanged = true;
    }
    for (const BatchPosition& entry : batch.moved) {
        ClientMovable* movable = touch(entry.key);
        if (!movable) continue;
        // Positions from servers before kLevelsSince are taken to be on the level of the client's
        // window.
        const uint16_t z = world.server.version >= kLevelsSince ? entry.z : world.window.z;
        uint16_t x = entry.x, y = entry.y;
        if (world.server.version < kWordPositionsSince) {
            // Here the low byte of a position is a signed distance from the window's origin. With
            // originX 100, a byte of 0xFE is -2 and gives x = 98, while 0x05 gives 105.
            x = static_cast<uint16_t>(world.window.originX + static_cast<int8_t>(entry.x));
            y = static_cast<uint16_t>(world.window.originY + static_cast<int8_t>(entry.y));
        }
        // The mark for a movable that is nowhere on the map is carried by x alone; y and z are not
        // looked at.
        if (x == kNotOnMap) {
            world.TakeOffMap(*movable);
        } else {
            world.StepGlide(*movable, x, y, z);
        }
        outcome.placesChanged = true;
    }
    for (const BatchNext& entry : batch.chained) {
        // The next object of its location's chain, whether that location is a turf or not.
        if (ClientMovable* movable = touch(entry.key)) movable->container = entry.next;
    }
    for (const BatchDir& entry : batch.turned) {
        ClientMovable* movable = touch(entry.key);
        if (!movable) continue;
        world.SetDir(*movable, entry.dir);
        // Noted apart from a change of place, though it leads to the same rebuild.
        outcome.turned = true;
    }
    for (const BatchAppearance& entry : batch.looks) {
        world.SetMovableAppearance(kind, entry.key.id, entry.key.serial, entry.appearance);
        outcome.placesChanged = true;
    }
    // This group and those after it leave the outcome alone, so a batch made up of them causes no
    // rebuild of the cell lists.
    for (const BatchOffsets& entry : batch.offsets) {
        if (ClientMovable* movable = touch(entry.key))
            world.SetPixelOffsets(*movable, entry.x, entry.y, entry.w, entry.z);
    }
    for (const BatchBounds& entry : batch.bounds) {
        if (ClientMovable* movable = touch(entry.key)) {
            // Width and height are reread as signed 16-bit numbers, so a raw 0xFFFE is passed on
            // as -2.
            world.SetBounds(*movable, entry.x, entry.y, static_cast<int16_t>(entry.width),
                            static_cast<int16_t>(entry.height));
        }
    }
    for (const BatchSteps& entry : batch.steps) {
        ClientMovable* movable = touch(entry.key);
        if (!movable) continue;
        // Servers before this version get the world's default step size, whatever the entry holds.
        const float size = world.server.version >= kViewOffsetsInEyeUntil ? entry.size : world.geometry.defaultStepSize;
        world.SetStep(*movable, entry.x, entry.y, size);
    }
    for (const BatchVisContents& entry : batch.visContents) {
        ClientMovable* movable = touch(entry.key);
        if (!movable) continue;
        ReplaceVisContents(world, movable->visContents, entry.contents);
        movable->visContentsTick = world.tick;
    }
    for (const BatchParticles& entry : batch.particles) {
        ClientMovable* movable = touch(entry.key);
        if (!movable) continue;
        movable->particleSet = entry.set;
        // Particles are kept by client id, which is built from the kind as well as the number, so
        // mob 5 and obj 5 have separate sets.
        const Cid owner = kind == MovableKind::kMob ? MakeMobCid(entry.key.id) : MakeObjCid(entry.key.id);
        client.particles.Apply(owner, entry.set, entry.record, world.server.build, world.time);
        // Asked for after Apply, since the icons depend on the set that the owner has just been
        // given.
        for (const uint32_t icon : client.particles.IconResources(owner)) client.resources.RegisterIcon(icon);
    }
    return outcome;
}

/// The view's message counts the map updates: the world hears of each thousand, and the count waits for its answer
/// before it starts again.
void CountMapUpdate(ZalkClientCore& client) {
    WorldSession& session = client.worldSession;
    // While an answer is outstanding the first test ends the line, so the counter does not move.
    // Otherwise the update that raises it from 999 to 1000 is the one that gets past the return.
    if (session.mapAckOutstanding || ++session.mapUpdates < kMapUpdatesPerAck) return;
    session.mapUpdates = 0;
    // If the send reports failure, nothing is outstanding and counting goes on from zero, so the
    // next attempt comes a thousand updates later.
    session.mapAckOutstanding = SendToWorld(client, NetMsg(MessageType::kMapUpdateAck));
}

/// The steps that end every batch: cell lists, the map update count and the refresh.
void FinishBatch(ZalkClientCore& client, MovableKind kind, const BatchOutcome& outcome, bool more) {
    ClientWorld& world = client.world;
    WorldSession& session = client.worldSession;
    // Done once for the whole batch, after all its groups, rather than for each entry.
    if (outcome.placesChanged || outcome.turned) world.RebuildCellLists(kind);
    world.RunImageSync();
    world.displayChanged = true;
    session.moreFollows = more;
    world.mapUpdating = more;
    // A batch with more to follow stops here. For three batches in a row the cell lists may be
    // rebuilt three times, but the map is declared ready, the glides are reconciled and the
    // refresh is asked for once, after the third.
    if (more) return;
    world.mapReady = true;
    world.ReconcileGlides();
    client.dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kMap));
}

/// A view shifted otherwise than before the message is a changed view.
void NoteViewShift(ClientWorld& world, const ClientWorld::ViewBefore& before) {
    // Slots 0, 1 and 3 hold x, y and z, the layout that TakeEyeViewOffset writes. The flag is only
    // ever raised here, so a change noted earlier is not lost.
    const uint16_t* shift = world.view.viewShift;
    if (shift[0] != before.shiftX || shift[1] != before.shiftY || shift[3] != before.shiftZ) world.viewChanged = true;
}

/// Servers of these versions send the view's pixel offset (x, y and z) with every eye message, not among its extras:
/// it stands in for the view shift that later servers send, and a change of it changes the view.
void TakeEyeViewOffset(ClientWorld& world, const std::array<uint16_t, 3>& offset,
                       const ClientWorld::ViewBefore& before) {
    // An offset of {4, 8, 2} is stored as {4, 8, 0, 2}: the third value goes to slot 3, and slot 2
    // is zeroed.
    uint16_t* shift = world.view.viewShift;
    shift[0] = offset[0];
    shift[1] = offset[1];
    shift[2] = 0;
    shift[3] = offset[2];
    NoteViewShift(world, before);
}

// Updates the view from the fields that the message carries, then applies the batch of mobs, and
// then lets the world compare the view with how it was before. Fields that are absent keep their
// earlier values, so each assignment is guarded by its own bit.
void HandleEyeAndMobs(ZalkClientCore& client, const NetMsg& message) {
    std::optional<EyeAndMobs> eye = ReadMessage(client, message, EyeAndMobs{.peer = PeerOf(client)});
    if (!eye) return;
    ClientWorld& world = client.world;
    ViewState& view = world.view;
    // Must be taken before the first write to the view, because NoteViewShift and ViewMoved
    // measure the change against it.
    const ClientWorld::ViewBefore before = world.SnapshotView();
    bool glideSent = false;
    // A fresh message starts the list of mobs in the area again, and this has to happen before its
    // own mobs are applied.
    if (eye->fields.Has(EyeField::kFresh)) world.lists.areaMobs.clear();
    if (eye->fields.Has(EyeField::kX)) {
        view.sightX = eye->sightX;
        view.centreX = eye->centreX;
    }
    if (eye->fields.Has(EyeField::kY)) {
        view.sightY = eye->sightY;
        view.centreY = eye->centreY;
    }
    // What describes the eye comes with either axis, so a message that changes only x still
    // updates all of it.
    if (eye->fields.Has(EyeField::kX) || eye->fields.Has(EyeField::kY)) {
        view.eyeIsPlayer = eye->eyeIsPlayer;
        // When the player is the eye, the id comes from the world's player mob and the message's
        // tag and id are not used.
        view.eye = eye->eyeIsPlayer ? MakeMobCid(world.playerMob) : RefTagToCid(eye->eyeTag, eye->eyeId);
        view.eyeMode = eye->eyeMode;
        view.viewerFlags = eye->viewerFlags;
        if (world.server.build >= kEyeTargetBuild) {
            glideSent = eye->glide != 0 || eye->step != 0;
            // The glide is preferred and the step stands in for it: glide 0 with step 4 stores 4.
            // When both are zero the earlier fallback stays, and ViewMoved is told that no glide
            // was sent.
            if (glideSent) view.fallbackGlide = eye->glide != 0 ? eye->glide : eye->step;
        }
        view.firstGlide = eye->glide;
        view.secondGlide = eye->step;
        view.viewerX = eye->viewerX;
        view.viewerY = eye->viewerY;
    }
    if (eye->fields.Has(EyeField::kSight)) view.sightFlags = eye->sight;
    // Both forms of the sight value are read from the same field, so it does not matter which of
    // the two bits announced it.
    if (eye->extras.Has(EyeExtra::kLongSight)) view.sightFlags = eye->sight;
    // The bit is added on each message, even one without a sight value. A world version of zero is
    // left out of the test.
    if (world.server.worldVersion != 0 && world.server.worldVersion < 311) view.sightFlags |= 0x20;
    // The two view bytes come only when they changed; without them the client keeps what it was told last.
    if (eye->extras.Has(EyeExtra::kSeeInDark)) view.seeInDark = eye->seeInDark;
    if (eye->extras.Has(EyeExtra::kSeeInvisible)) view.seeInvisible = eye->seeInvisible;
    // So do the offsets: a message without them leaves the view shifted as it was.
    if (eye->extras.Has(EyeExtra::kViewerOffsets)) std::ranges::copy(eye->viewerOffsets, view.viewerOffsets);
    if (eye->extras.Has(EyeExtra::kClientPixels)) std::ranges::copy(eye->clientPixels, view.clientPixels);
    if (eye->extras.Has(EyeExtra::kViewShift)) {
        std::ranges::copy(eye->viewShift, view.viewShift);
        NoteViewShift(world, before);
    }
    // The upper bound is exclusive: a server at kViewOffsetsInEyeUntil itself no longer takes this
    // path.
    if (world.server.version >= kEyeBlockSince && world.server.version < kViewOffsetsInEyeUntil) {
        TakeEyeViewOffset(world, eye->viewOffset, before);
    }
    if (eye->extras.Has(EyeExtra::kEdgeLimit)) {
        // Limits of {1, 1, 10, 1} span tiles in x, as 10 > 1, but not in y, so the mode becomes
        // kEyeFollowsX alone. This replaces the mode taken with the eye above, which is why it
        // comes later.
        std::ranges::copy(eye->edgeLimit, view.edgeLimit);
        // The view follows the eye in pixels along each axis on which its range spans tiles.
        view.eyeMode = static_cast<uint8_t>((view.edgeLimit[2] > view.edgeLimit[0] ? kEyeFollowsX : 0) |
                                            (view.edgeLimit[3] > view.edgeLimit[1] ? kEyeFollowsY : 0));
    }

    // The mobs are applied before ViewMoved, so if the eye is one of them it already has its new
    // position when the view is compared.
    const BatchOutcome outcome = ApplyBatch(client, MovableKind::kMob, eye->mobs);
    const uint8_t followsBoth = kEyeFollowsX | kEyeFollowsY;
    // The second argument is true only if the eye is followed along both axes; one axis is not
    // enough.
    world.ViewMoved(before, (view.eyeMode & followsBoth) == followsBoth, glideSent);
    if (eye->fields.Has(EyeField::kArea)) view.area = ReadShownValue(client, eye->area);
    FinishBatch(client, MovableKind::kMob, outcome, eye->mobs.more);
    // A run of batches joined by the more flag counts as one update, at its last message.
    if (!eye->mobs.more) CountMapUpdate(client);
}

// The objs' counterpart of HandleEyeAndMobs. It shares ApplyBatch and FinishBatch with it, but
// leaves the view alone and does not add to the map update count.
void HandleObjBatch(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ObjBatch> batch = ReadMessage(client, message, ObjBatch{.peer = PeerOf(client)});
    if (!batch) return;
    if (batch->fields & ObjBatch::kFresh) client.world.lists.areaObjs.clear();
    const BatchOutcome outcome = ApplyBatch(client, MovableKind::kObj, batch->objs);
    FinishBatch(client, MovableKind::kObj, outcome, batch->objs.more);
}

// One body serves mobs and objs; the table below picks the kind and the message layout at compile
// time.
template <MovableKind kKind, typename Fields>
void HandleOneAppearance(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Fields> fields = ReadMessage<Fields>(client, message);
    if (!fields) return;
    ClientMovable* movable = client.world.SetMovableAppearance(kKind, fields->id, 0, fields->appearance);
    // The look has arrived, so the movable is no longer waiting for its data or undefined. If no
    // movable came back there is nothing to clear, but the refresh is still asked for.
    if (movable) movable->flags.Clear({MovableFlag::kDataRequested, MovableFlag::kUndefined});
    // Comes on top of the bit in this message's row, which differs between mobs and objs.
    client.dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kAppearance));
}

void HandleAreaAppearance(ZalkClientCore& client, const NetMsg& message) {
    std::optional<AreaAppearance> fields = ReadMessage<AreaAppearance>(client, message);
    if (fields) client.world.SetAreaAppearance(fields->id, fields->appearance);
}

/// Applies what left and joined one of the session's lists of movables.
void ApplyContentsChange(ZalkClientCore& client, MovableKind kind, std::vector<uint32_t>& list,
                         const ContentsChange& change) {
    // Departures are handled before arrivals, so an id found in both ends up in the list. Leaving
    // a list does not delete the movable itself.
    for (const RecordNumber& gone : change.removed) std::erase(list, gone.id);
    for (const IdAndAppearance& joined : change.changed) {
        if (!client.world.SetMovableAppearance(kind, joined.id, 0, joined.appearance)) continue;
        // A movable already listed just gets its new appearance and keeps its place, so the change
        // adds no duplicates.
        if (std::ranges::find(list, joined.id) == list.end()) list.push_back(joined.id);
    }
}

// The message carries differences, not whole lists: ids that it does not name stay as they were.
void HandleOwnContents(ZalkClientCore& client, const NetMsg& message) {
    std::optional<OwnContents> contents = ReadMessage<OwnContents>(client, message);
    if (!contents) return;
    ApplyContentsChange(client, MovableKind::kObj, client.world.lists.playerObjs, contents->objs);
    ApplyContentsChange(client, MovableKind::kMob, client.world.lists.playerMobs, contents->mobs);
}

void HandleAreaMobs(ZalkClientCore& client, const NetMsg& message) {
    std::optional<AreaMobs> area = ReadMessage<AreaMobs>(client, message);
    if (!area) return;
    ClientWorld& world = client.world;
    // Cleared before the message's own mobs are applied below, so that they are not lost with the
    // old contents.
    if (area->fields & AreaMobs::kFresh) world.ClearSpatialIndex();
    if (area->fields & AreaMobs::kSeeing) {
        world.view.seeInDark = area->seeInDark;
        world.view.seeInvisible = area->seeInvisible;
    }
    // Sight is taken from each message, while the two bytes above come only with their bit.
    world.view.sightFlags = area->sight;
    if (world.server.worldVersion != 0 && world.server.worldVersion < 311) world.view.sightFlags |= 0x20;
    world.view.area = ReadShownValue(client, area->container);
    // With no area around the player there can be no objs in it, so that list is emptied without
    // waiting for a message about objs.
    if (world.view.area.index == kNoClientId) world.lists.areaObjs.clear();
    ApplyContentsChange(client, MovableKind::kMob, world.lists.areaMobs, area->mobs);
    client.dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kMap));
}

void HandleAreaObjs(ZalkClientCore& client, const NetMsg& message) {
    std::optional<AreaObjs> area = ReadMessage<AreaObjs>(client, message);
    if (!area) return;
    ApplyContentsChange(client, MovableKind::kObj, client.world.lists.areaObjs, area->objs);
}

void HandleGroupList(ZalkClientCore& client, const NetMsg& message) {
    std::optional<GroupList> group = ReadMessage<GroupList>(client, message);
    if (!group) return;
    // Unlike the contents messages, this one carries the whole list, so the old one is dropped
    // first. An empty message leaves it empty, and a mob that cannot be found is left out.
    client.world.lists.ownMobs.clear();
    for (uint32_t mob : group->items) {
        if (client.world.TouchMovable(MovableKind::kMob, mob, 0, false)) client.world.lists.ownMobs.push_back(mob);
    }
}

/// Messages 47 to 50: one id after another.
template <typename Fields, MovableKind kKind, bool kReset>
void HandleRecordList(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Fields> list = ReadMessage<Fields>(client, message);
    if (!list) return;
    for (const RecordNumber& record : list->items) {
        // Settled at compile time, so each row of the table gets a function that either resets or
        // deletes, with no test at run time.
        if constexpr (kReset) {
            client.world.ResetMovable(kKind, record.id);
        } else {
            client.world.DeleteMovable(kKind, record.id);
        }
    }
}

/// Messages 110 and 111: replaced, so forgotten, and the cells listed again.
template <typename Fields, MovableKind kKind>
void HandleReplaced(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Fields> list = ReadMessage<Fields>(client, message);
    if (!list) return;
    for (uint32_t id : list->items) client.world.DeleteMovable(kKind, id);
    // Runs once after the loop, so the cells are listed when all the replaced movables have gone.
    client.world.RebuildCellLists(kKind);
    client.world.displayChanged = true;
}

void HandleAreasGone(ZalkClientCore& client, const NetMsg& message) {
    std::optional<AreaGone> list = ReadMessage<AreaGone>(client, message);
    if (!list) return;
    for (uint32_t id : list->items) client.world.DeleteArea(id);
}

void HandleIdArray(ZalkClientCore& client, const NetMsg& message) {
    std::optional<IdArrayItems> items = ReadMessage<IdArrayItems>(client, message);
    if (!items) return;
    ClientWorld& world = client.world;
    AppearanceList* list = world.GetOrCreateAppearanceList(items->id);
    // No list could be had for this id, so the message is dropped and the display is not marked as
    // changed.
    if (!list) return;
    // Replaces the whole contents. The ids are moved out of the message, so the loops below read
    // them from the list.
    list->appearances = std::move(items->items);
    list->flags.Clear(AppearanceListFlag::kAwaitingContents);
    for (uint32_t id : list->appearances) world.ReferenceAppearance(id);
    if (list->flags.Has(AppearanceListFlag::kMarkUsed)) {
        // Marked with the current tick, in a second pass after all the ids have been referenced.
        for (uint32_t id : list->appearances) world.Appearances().MarkUsed(id, world.tick);
    }
    world.displayChanged = true;
}

constexpr uint8_t kMapBit = static_cast<uint8_t>(RefreshBit::kMap);

/// The owner of a flick as the message names it; none for a kind that has no flicks.
std::optional<FlickOwner> FlickOwnerOf(FlickTarget target) {
    // The switch has no default, so a compiler can warn when a new kind is left out. A number from
    // the message that matches no kind falls through to the empty result.
    switch (target) {
        case FlickTarget::kMob: return FlickOwner::kMob;
        case FlickTarget::kObj: return FlickOwner::kObj;
        case FlickTarget::kTurf: return FlickOwner::kTurf;
        case FlickTarget::kArea: return FlickOwner::kArea;
        case FlickTarget::kImage: return FlickOwner::kImage;
    }
    return std::nullopt;
}

/// An atom plays an icon state once, with the given icon or its own.
void HandleFlick(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Flick> flick = ReadMessage<Flick>(client, message);
    if (!flick) return;
    const std::optional<FlickOwner> owner = FlickOwnerOf(flick->targetKind);
    // Leaves before the icon is registered, so a flick that cannot be played has no effect at all.
    if (!owner) return;
    if (flick->icon != kNoId) client.resources.RegisterIcon(flick->icon);
    // A flick that names only an icon passes no state, which is not the same as passing an empty
    // one. The state is handed over as a view of the decoded message, which outlives the call.
    const bool hasState = flick->source != FlickSource::kIcon;
    client.world.flicks.StartFlick(
        client.world, *owner, flick->target,
        {.icon = flick->icon,
         .iconState = hasState ? std::optional<std::string_view>(flick->state) : std::nullopt,
         .serial = flick->serial});
}

// The third value of a row is its refresh bit. The rows for kEyeAndMobs, kObjBatch and kAreaMobs
// have none because their handlers ask for the map refresh themselves, the first two not until the
// last batch has come.
constexpr MessageHandler kRows[] = {
    {MessageType::kEyeAndMobs, HandleEyeAndMobs},
    {MessageType::kObjBatch, HandleObjBatch},
    {MessageType::kMobAppearance, HandleOneAppearance<MovableKind::kMob, MobAppearance>,
     static_cast<uint8_t>(RefreshBit::kMob)},
    {MessageType::kObjAppearance, HandleOneAppearance<MovableKind::kObj, ObjAppearance>,
     static_cast<uint8_t>(RefreshBit::kObjAppearance)},
    {MessageType::kOwnContents, HandleOwnContents, static_cast<uint8_t>(RefreshBit::kContents)},
    {MessageType::kGroupList, HandleGroupList, static_cast<uint8_t>(RefreshBit::kMob)},
    {MessageType::kAreaMobs, HandleAreaMobs},
    {MessageType::kAreaObjs, HandleAreaObjs, kMapBit},
    {MessageType::kObjsDeleted, HandleRecordList<ObjsDeleted, MovableKind::kObj, false>},
    {MessageType::kMobsDeleted, HandleRecordList<MobsDeleted, MovableKind::kMob, false>},
    {MessageType::kObjsReset, HandleRecordList<ObjsReset, MovableKind::kObj, true>},
    {MessageType::kMobsReset, HandleRecordList<MobsReset, MovableKind::kMob, true>},
    {MessageType::kMobGone, HandleReplaced<MobGone, MovableKind::kMob>, kMapBit},
    {MessageType::kObjGone, HandleReplaced<ObjGone, MovableKind::kObj>, kMapBit},
    {MessageType::kAreaAppearance, HandleAreaAppearance},
    {MessageType::kAreaGone, HandleAreasGone},
    {MessageType::kIdArray, HandleIdArray},
    {MessageType::kFlick, HandleFlick},
};

}  // namespace

// Gives the rows a name that other files can link to; the handlers stay private to this one.
extern const MessageFamily kAtomMessages = kRows;

}  // namespace orvak::client
