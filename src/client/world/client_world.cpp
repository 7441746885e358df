/*
 * Keeps the client's tables of mobs, objs, areas, verbs and appearances in step with what the
 * world reports, along with each movable's place on the map. Records are found or made by id, and
 * making one marks it for a data request and, on most paths, raises `pendingRequest`. Appearance
 * changes for movables and areas go through `ChangeAppearance`, which keeps a drawable fallback
 * and references the new look. Changes of tile, bounds or step take the movable out of the spatial
 * index, alter it and put it back, in that order. `ClearWorldState` empties the record tables,
 * while `ResetClientWorld` returns map, view and geometry to their starting state.
 */
#include "client/world/client_world.h"

#include <algorithm>

#include "world_format/values/direction.h"

namespace orvak::client {

namespace {
/// The motion word of a movable that has left the map.
constexpr uint32_t kOffMapMotion = 0x202;
}  // namespace

ClientWorld::ClientWorld() {
    ResetClientWorld();
}

// Records.

ClientMovable* ClientWorld::CreateMovable(MovableKind kind, uint32_t index, uint16_t serial) {
    // A serial of 0 means unknown and matches whatever is there. With serial 5 on record, an
    // incoming 0 or 5 returns the same record, while 7 means that the id now names another object,
    // so the old record is deleted and a fresh one made. A record with serial 0 takes over the
    // first real serial it is given.
    IdTable<ClientMovable>& table = Movables(kind);
    if (ClientMovable* known = table.Get(index)) {
        known->lastSeenTick = tick;
        if (serial == 0 || serial == known->serial) return known;
        if (known->serial == 0) {
            known->serial = serial;
            return known;
        }
        // This frees the record that `known` points to, so the pointer must not be used past here.
        DeleteMovable(kind, index);
    }
    ClientMovable* movable = table.GetOrCreate(index);
    if (!movable) return nullptr;
    mapChanged = true;
    movable->boundWidth = static_cast<int16_t>(geometry.iconWidth);
    movable->boundHeight = static_cast<int16_t>(geometry.tileHeight);
    movable->kind = kind;
    movable->flags = {MovableFlag::kDataRequested};
    movable->serial = serial;
    movable->lastSeenTick = tick;
    mapChanged = true;
    return movable;
}

// The members of `look` refer to the owner's own fields, so assigning to them changes the record
// itself.
void ClientWorld::ChangeAppearance(const ShownLook& look, uint32_t appearance, bool dropFallback) {
    if (dropFallback) {
        // The fallback is settled before the test for an unchanged appearance, so it is updated
        // even when the same look is set again. Only a defined look may become the fallback: going
        // from defined 10 to placeholder 20 and then to 30 leaves 10 as the fallback, because 20
        // could not be drawn either.
        look.fallback = kNoClientId;
    } else if (appearances.IsDefined(look.appearance)) {
        look.fallback = look.appearance;
    }
    if (appearance == look.appearance) return;
    // Must run before `look.appearance` is overwritten, since it compares the icons of the old and
    // the new look.
    if (RestartAnimationIfChanged(look.appearance, appearance, look.startTime)) look.startTick = tick;
    if (look.animation) look.animation->elapsed = 0;
    look.appearance = appearance;
    ReferenceAppearance(appearance);
    mapChanged = true;
}

ClientMovable* ClientWorld::SetMovableAppearance(MovableKind kind, uint32_t index, uint16_t serial,
                                                 uint32_t appearance) {
    ClientMovable* movable = CreateMovable(kind, index, serial);
    if (!movable) return nullptr;
    // Taken before `ChangeAppearance`, which overwrites the field being compared.
    const bool changed = appearance != movable->appearance;
    // A second call in the tick of the last change drops the fallback instead of keeping the look
    // that was replaced.
    ChangeAppearance({movable->appearance, movable->fallbackAppearance, movable->animationStartTick,
                      movable->animationStartTime, movable->animation},
                     appearance, movable->lastAppearanceChangeTick == tick);
    if (changed) movable->lastAppearanceChangeTick = tick;
    movable->flags.Clear(MovableFlag::kUndefined);
    return movable;
}

// Finds a movable that the world has mentioned without describing it. A record whose known serial
// differs is deleted first. What is then missing is made as undefined and requested, or, with
// `keepMissing`, reported as null.
ClientMovable* ClientWorld::TouchMovable(MovableKind kind, uint32_t index, uint16_t serial, bool keepMissing) {
    if (!IsStorableId(index)) return nullptr;
    IdTable<ClientMovable>& table = Movables(kind);
    ClientMovable* movable = table.Get(index);
    // Only mobs count as seen by a mere mention; an obj's tick and released flag stay as they
    // were.
    if (movable && kind == MovableKind::kMob) {
        movable->lastSeenTick = tick;
        movable->flags.Clear(MovableFlag::kReleased);
    }
    if (movable && serial != 0 && movable->serial != 0 && serial != movable->serial) {
        DeleteMovable(kind, index);
        movable = nullptr;
    }
    if (!movable && !keepMissing) {
        movable = CreateMovable(kind, index, serial);
        if (movable) {
            movable->flags.Set(MovableFlag::kUndefined);
            pendingRequest = true;
        }
    }
    return movable;
}

void ClientWorld::ResetMovable(MovableKind kind, uint32_t index) {
    if (!IsStorableId(index)) return;
    DeleteMovable(kind, index);
    // Serial 0 lets the next message that carries a real serial adopt this record rather than
    // delete it again.
    if (ClientMovable* movable = CreateMovable(kind, index, 0)) movable->flags.Set(MovableFlag::kUndefined);
    pendingRequest = true;
}

void ClientWorld::DeleteMovable(MovableKind kind, uint32_t index) {
    ClientMovable* movable = GetMovable(kind, index);
    if (!movable) return;
    // The listener runs while the record still exists, so it can still look it up.
    if (movableDeleted) movableDeleted(kind, index);
    // The images and the map place are reached through the record, so both are released before it
    // is erased.
    ParkImagesOf(movable->imageHead);
    UnplaceMovable(kind, index);
    // The turfs that it showed within it are held by one list fewer.
    ReplaceVisContents(movable->visContents, {});
    Movables(kind).Erase(index);
    mapChanged = true;
    // Starts the count for `RecheckMovablesOnMap` afresh, so a run of deletions leads to one pass
    // after the last of them.
    recheckCountdown = 1;
}

void ClientWorld::RecheckMovablesOnMap() {
    constexpr uint8_t kRecheckAfterTicks = 5;
    // 0 means idle. A deletion sets 1, the next four calls raise it to 5 and return, and the fifth
    // call makes the pass.
    if (recheckCountdown == 0 || recheckCountdown++ < kRecheckAfterTicks) return;
    recheckCountdown = 0;
    for (const MovableKind kind : {MovableKind::kMob, MovableKind::kObj}) {
        Movables(kind).ForEach([&](ClientMovable& movable) {
            // Undefined mobs are passed over, but undefined objs are not.
            if (!movable.OnMap() || (kind == MovableKind::kMob && movable.flags.Has(MovableFlag::kUndefined))) return;
            if (movable.container != kNoClientId || movable.backLink != kNoClientId) return;
            const MapCell* cell = GetMapCell(movable.x, movable.y, movable.z);
            if (!cell || (kind == MovableKind::kMob ? cell->mobs : cell->objs).empty()) return;
            movable.flags.Set(MovableFlag::kDataRequested);
            pendingRequest = true;
        });
    }
}

void ClientWorld::DeleteArea(uint32_t index) {
    // Images outlive their area: they are parked before the record that holds the head of their
    // list goes.
    if (ClientArea* area = areas.Get(index)) ParkImagesOf(area->imageHead);
    areas.Erase(index);
}

ClientArea* ClientWorld::SetAreaAppearance(uint32_t index, uint32_t appearance) {
    ClientArea* area = areas.GetOrCreate(index);
    if (!area) return nullptr;
    ChangeAppearance({area->appearance, area->fallbackAppearance, area->animationStartTick, area->animationStartTime,
                      area->animation},
                     appearance, tick == 0);
    // The flag covers two bits, one of them `kDataRequested`, so setting a real appearance also
    // withdraws the request for the area's data.
    area->flags.Set(AreaFlag::kNoAppearance, appearance == kNoClientId);
    return area;
}

ClientVerb* ClientWorld::GetOrCreateVerb(uint32_t id) {
    return verbs.GetOrCreate(id);
}

void ClientWorld::ReferenceVerb(uint32_t id) {
    if (ClientVerb* verb = verbs.Get(id)) {
        verb->flags.Clear(VerbFlag::kReleased);
        return;
    }
    // A new verb record starts with its request bit set, so raising `pendingRequest` is enough to
    // have it asked for.
    if (verbs.GetOrCreate(id)) pendingRequest = true;
}

AppearanceList* ClientWorld::GetOrCreateAppearanceList(uint32_t id) {
    bool created = false;
    AppearanceList* list = appearanceLists.GetOrCreate(id, &created);
    if (created) pendingRequest = true;
    return list;
}

void ClientWorld::ReferenceAppearance(uint32_t id) {
    bool created = false;
    ClientAppearance* record = appearances.Create(id, tick, &created);
    if (!record) return;
    // A record made just now has no verbs to mark yet; its creation is what may bring on a sweep.
    if (created) {
        pendingRequest = true;
        sweep.CheckTrigger();
        return;
    }
    record->states.Clear(AppearanceState::kReleased);
    for (uint32_t verb : record->verbs) {
        if (ClientVerb* known = verbs.Get(verb)) known->flags.Set(VerbFlag::kReferenced);
    }
}

uint32_t ClientWorld::ShownAppearance(const ClientMovable& movable) const {
    if (appearances.IsDefined(movable.appearance)) return movable.appearance;
    if (appearances.IsDefined(movable.fallbackAppearance)) return movable.fallbackAppearance;
    return kNoClientId;
}

// An animation runs on when icon and icon state stay the same, as when two looks differ only in
// other properties. A look that is not in the table counts as different. `startTime` is written
// only when the result is true, and the caller then sets the matching tick.
bool ClientWorld::RestartAnimationIfChanged(uint32_t oldAppearance, uint32_t newAppearance, float& startTime) {
    const ClientAppearance* before = appearances.Get(oldAppearance);
    const ClientAppearance* after = appearances.Get(newAppearance);
    const bool sameIcon = before && after && before->icon == after->icon && before->iconState == after->iconState;
    if (sameIcon) return false;
    startTime = time;
    return true;
}

// Geometry.

void ClientWorld::MoveMovable(ClientMovable& movable, uint16_t x, uint16_t y, uint16_t z) {
    const MovableKind kind = movable.kind;
    // Must come before the coordinates change, because the index holds the movable under its old
    // tile.
    UnplaceMovable(kind, movable.index);
    movable.x = x;
    movable.y = y;
    movable.z = z;
    PlaceMovable(kind, movable.index);
    redraw = true;
}

void ClientWorld::TakeOffMap(ClientMovable& movable) {
    const MovableKind kind = movable.kind;
    UnplaceMovable(kind, movable.index);
    // This alone marks it as off the map; `y` and `z` keep their old values and mean nothing from
    // here on.
    movable.x = kNotOnMap;
    movable.container = kNoClientId;
    // The word includes `kStepOffGrid` although the step is cleared below, so the next `SetStep`
    // records `kStepWasOffGrid`.
    movable.motionFlags = MotionFlags::FromBits(kOffMapMotion);
    movable.pixelX = movable.pixelY = movable.pixelW = movable.pixelZ = 0;
    movable.boundX = movable.boundY = 0;
    movable.stepX = movable.stepY = 0;
    movable.boundWidth = static_cast<int16_t>(geometry.iconWidth);
    movable.boundHeight = static_cast<int16_t>(geometry.tileHeight);
    movable.particleSet = kNoClientId;
    redraw = true;
}

void ClientWorld::SetBounds(ClientMovable& movable, int16_t x, int16_t y, int16_t width, int16_t height) {
    if (movable.boundX == x && movable.boundY == y && movable.boundWidth == width && movable.boundHeight == height) {
        return;
    }
    const MovableKind kind = movable.kind;
    UnplaceMovable(kind, movable.index);
    movable.boundX = x;
    movable.boundY = y;
    movable.boundWidth = width;
    movable.boundHeight = height;
    const int w = geometry.iconWidth, h = geometry.iconHeight;
    // The remainder of a negative offset is negative or zero, so testing against zero works for
    // both signs. With 32 pixel icons, a box at 0 or -32 is on the grid and one at 8 or -5 is not.
    // The icon sizes must not be zero.
    movable.motionFlags.Set(MotionFlag::kBoundsOffGrid, x % w != 0 || width % w != 0 || y % h != 0 || height % h != 0);
    movable.lastSeenTick = tick;
    PlaceMovable(kind, movable.index);
    redraw = true;
}

// There is no early return for an equal step: repeating a step still moves the current one into
// `previousStep` and the off-grid flag into `kStepWasOffGrid`. Only the glide depends on a real
// change.
void ClientWorld::SetStep(ClientMovable& movable, int16_t x, int16_t y, float glideSize) {
    const MovableKind kind = movable.kind;
    UnplaceMovable(kind, movable.index);
    const bool changed = movable.stepX != x || movable.stepY != y;
    movable.previousStepX = movable.stepX;
    movable.previousStepY = movable.stepY;
    movable.glideSize = glideSize;
    movable.stepX = x;
    movable.stepY = y;
    const bool wasOffGrid = movable.motionFlags.Has(MotionFlag::kStepOffGrid);
    movable.motionFlags.Set(MotionFlag::kStepWasOffGrid, wasOffGrid);
    movable.motionFlags.Set(MotionFlag::kStepOffGrid, x % geometry.iconWidth != 0 || y % geometry.iconHeight != 0);
    if (changed) {
        movable.glideValue = static_cast<float>(serverTicksPer100ms);
        movable.glideActive = true;
        // Where pixels are the world's steps, the movable glides from its old step to the new one, once the end of
        // the message shows that the move was a step and not a jump (`ReconcileGlides`).
        if (glideRules & kPixelRules) {
            // A step within its tile leaves the tile as it was before the message.
            if (!movable.onGlideList) {
                movable.reconciledX = movable.x;
                movable.reconciledY = movable.y;
            }
            // The glide is the old step less the new one: from 4 to 12 it is -8, and 12 - 8 gives
            // the old place again. Several steps in one message add up, and opposite ones cancel
            // out.
            movable.pendingGlide[0] += static_cast<float>(movable.previousStepX - x);
            movable.pendingGlide[1] += static_cast<float>(movable.previousStepY - y);
        } else if (glideRules & kTileGliding) {
            // A tile world glides a step at once; the end of the message drops it again unless it kept to the grid.
            movable.motion[0] += static_cast<float>(movable.previousStepX - x);
            movable.motion[1] += static_cast<float>(movable.previousStepY - y);
        }
        const bool pending = movable.pendingGlide[0] != 0 || movable.pendingGlide[1] != 0;
        if (pending || movable.motion[0] != 0 || movable.motion[1] != 0) {
            // At least one tick, even when the server's tick count per 100 ms is 0.
            movable.linger = static_cast<float>(std::max<uint32_t>(serverTicksPer100ms, 1));
            AddGlidingAtom(kind == MovableKind::kMob ? MakeMobCid(movable.index) : MakeObjCid(movable.index));
        }
    }
    PlaceMovable(kind, movable.index);
    redraw = true;
}

void ClientWorld::SetPixelOffsets(ClientMovable& movable, int16_t x, int16_t y, int16_t w, int16_t z) {
    movable.pixelX = x;
    movable.pixelY = y;
    movable.pixelW = w;
    movable.pixelZ = z;
    movable.lastSeenTick = tick;
    redraw = true;
}

// Turns the movable and, under pixel rules, ends its glide when the turn would show. Sliding looks
// keep gliding through a turn.
void ClientWorld::SetDir(ClientMovable& movable, uint8_t dir) {
    const uint8_t before = movable.dir;
    movable.previousDir = before;
    movable.dir = dir;
    movable.derivedDir = CardinalForDir(movable.derivedDir, dir);
    if (dir == before || !(glideRules & kPixelRules)) return;
    const ClientAppearance* look = appearances.GetOrFallback(movable.appearance, movable.fallbackAppearance);
    if (look && look->AnimateMovement() == static_cast<uint8_t>(AnimateMovement::kSlideSteps)) return;
    constexpr int8_t kAllDirs = 8;
    // Directions that share a bit may look alike in an icon with fewer than 8 directions: turning
    // from 2 to 6 shares bit 2 and keeps the glide, while 2 to 1 shares none and ends it. An
    // unknown count is -1 and so passes as fewer than 8.
    const bool turnUnseen =
        (before & dir) != 0 && GetAppearanceDirCount(look ? look->id : movable.appearance) < kAllDirs;
    if (turnUnseen) return;
    std::ranges::fill(movable.motion, 0.0f);
    // Cleared along with `motion`, or the end of the message would bring the cancelled glide back.
    std::ranges::fill(movable.pendingGlide, 0.0f);
    if (movable.kind == MovableKind::kMob && movable.index == playerMob) viewGlide.pendingX = viewGlide.pendingY = 0;
}

// Lifetime.

void ClientWorld::ClearWorldState() {
    mobs.Clear();
    objs.Clear();
    areas.Clear();
    verbs.Clear();
    appearanceLists.Clear();
    images.Clear();
    missiles.clear();
    viewAnimation.reset();
    // The parked list is linked by image ids, so its head must not outlast the image table.
    parkedHead = kNoClientId;
    imageSerial = 0;
    imageSyncQueue.clear();
    gliding.clear();
    appearances.Clear();
    sweep.Forget();
    flicks.Clear();
}

// Returns -1 while the count cannot be told. A known count is stored in the record, so the icon is
// looked up only until it answers.
int8_t ClientWorld::GetAppearanceDirCount(uint32_t id) {
    constexpr uint8_t kUnknown = 0xFF;
    constexpr uint8_t kLayeredDirs = 8;
    ClientAppearance* record = appearances.Get(id);
    if (!record || record->IsPlaceholder()) return -1;
    if (record->dirCount != kUnknown) return static_cast<int8_t>(record->dirCount);
    // A look with overlays or underlays counts as having 8 directions, whatever its own icon
    // holds.
    if (!record->overlays.empty() || !record->underlays.empty()) {
        record->dirCount = kLayeredDirs;
        return kLayeredDirs;
    }
    const std::optional<IconResourceInfo> icon =
        iconResources && record->icon != kNoClientId ? iconResources->FindIcon(record->icon) : std::nullopt;
    // Nothing is stored here, so a later call asks again once the icon has loaded.
    if (!icon || icon->tables.dirCount == kUnknown) return -1;
    record->dirCount = icon->tables.dirCount;
    return static_cast<int8_t>(record->dirCount);
}

void ClientWorld::StepIconAnimations(bool animateIcons) {
    if (animateIcons && appearances.StepGlyphs()) redraw = true;
    if (animateIcons && iconAnimations.StepMovies(time)) redraw = true;
    // Flicks advance even when icon animation is switched off.
    flicks.ProcessPendingFlicks(*this);
    flicks.StepFlicks(*this);
}

void ClientWorld::ResetClientWorld() {
    side.Clear();
    ForgetCoveringIndex();
    server.wideIds = false;
    playerMob = kNoClientId;
    verbOwner = kNoClientId;
    geometry = {};
    // The appearance table holds its own copy of these sizes, so they are copied after `geometry`
    // is back at its defaults.
    appearances.iconWidth = geometry.iconWidth;
    appearances.tileHeight = geometry.tileHeight;
    lists.Clear();
    mapWidth = mapHeight = 0;
    window = {};
    windowPlaced = false;
    newCells.clear();
    areaPassArmed = listPassArmed = false;
    view = {};
    // The eye's glides are over; the glide clock runs on.
    viewGlide = {.clock = viewGlide.clock, .factor = viewGlide.factor};
    grid.Resize(0, 0, false);
}

void ClientWorld::ClientUsingMemory(uint8_t kind, bool freeing, uint32_t bytes) {
    if (kind != kSweptMemoryKind) return;
    SweepCounters& counters = appearances.counters;
    if (!freeing) {
        counters.reportedMemory += bytes;
        counters.memoryGrowth += bytes;
        return;
    }
    // Each counter is lowered by no more than it holds, since an unsigned value would wrap:
    // freeing 100 from 60 leaves 0. The two are limited separately because they can differ.
    counters.reportedMemory -= std::min<uint64_t>(bytes, counters.reportedMemory);
    counters.memoryGrowth -= std::min<uint64_t>(bytes, counters.memoryGrowth);
}

}  // namespace orvak::client
