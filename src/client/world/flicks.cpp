/*
 * Plays flicks, short runs of an icon's frames shown for an atom, from request to end. A start
 * takes a slot and writes the slot's number into the atom's record, or waits in a queue until the
 * atom is ready. Each later step advances the running flicks by the world's time and ends those
 * that have played their loops. The slot owns the flick and the atom's field only names it, so
 * ending one has to settle both.
 */
#include "client/world/flicks.h"

#include <algorithm>

#include "client/world/client_world.h"

namespace orvak::client {

namespace {

/// The flick field of an atom's record; null when the atom is not there.
uint32_t* FlickFieldOf(ClientWorld& world, FlickOwner kind, uint32_t index) {
    switch (kind) {
        case FlickOwner::kMob:
        case FlickOwner::kObj: {
            ClientMovable* movable =
                world.GetMovable(kind == FlickOwner::kMob ? MovableKind::kMob : MovableKind::kObj, index);
            return movable ? &movable->flick : nullptr;
        }
        case FlickOwner::kArea: {
            ClientArea* area = world.GetArea(index);
            return area ? &area->flick : nullptr;
        }
        case FlickOwner::kImage: {
            ClientImage* image = world.GetImage(index);
            return image ? &image->flick : nullptr;
        }
        case FlickOwner::kTurf: {
            // Looks the cell up without making it, so a turf that the client has no cell for
            // yields null.
            MapCell* cell = world.CellAtMapIndex(index);
            return cell ? &cell->flick : nullptr;
        }
    }
    return nullptr;
}

/// The appearance that an atom shows when it is ready for a flick; none when it is not.
std::optional<uint32_t> ReadyAppearance(ClientWorld& world, FlickOwner kind, uint32_t index, uint16_t serial) {
    switch (kind) {
        case FlickOwner::kMob:
        case FlickOwner::kObj: {
            const ClientMovable* movable =
                world.GetMovable(kind == FlickOwner::kMob ? MovableKind::kMob : MovableKind::kObj, index);
            if (!movable || movable->flags.Has(MovableFlag::kUndefined)) return std::nullopt;
            // Serial 0 accepts whichever movable holds the index; any other must match, so a flick
            // meant for one movable doesn't play on its successor.
            if (serial != 0 && movable->serial != serial) return std::nullopt;
            return movable->appearance;
        }
        case FlickOwner::kArea: {
            const ClientArea* area = world.GetArea(index);
            if (!area || area->appearance == kNoClientId) return std::nullopt;
            return area->appearance;
        }
        case FlickOwner::kImage: {
            const ClientImage* image = world.GetImage(index);
            if (!image) return std::nullopt;
            return image->appearance;
        }
        case FlickOwner::kTurf: {
            const MapCell* cell = world.CellAtMapIndex(index);
            if (!cell) return std::nullopt;
            return cell->turf;
        }
    }
    return std::nullopt;
}

/// A flick starts this long before its first step, in the client's time unit.
float StartLead(uint32_t clientTickLag) {
    // A tick lag of 50 gives a lead of 0.25.
    return static_cast<float>(clientTickLag) / 200.0f;
}

}  // namespace

// Returns the slot number, which is the flick's handle, or `kNone` when the table can't grow.
// Slots are reused but never shifted, since atoms' records hold these numbers.
uint32_t FlickTable::CreateFlick(ClientWorld& world, FlickOwner kind, uint32_t index, uint32_t icon,
                                 std::optional<std::string_view> iconState, uint8_t loopsWanted, uint32_t appearance,
                                 std::vector<uint32_t> overlays, std::vector<uint32_t> underlays) {
    auto slot = std::ranges::find_if(slots, [](const auto& flick) { return !flick; });
    if (slot == slots.end()) {
        // Keeps every slot number below `kNone`, which the fields use for no flick.
        if (slots.size() + kGrowth >= kNone) return kNone;
        slots.resize(slots.size() + kGrowth);
        // The resize invalidates the old iterator; this one is the first of the new slots.
        slot = slots.end() - kGrowth;
    }
    auto flick = std::make_unique<ClientFlick>();
    flick->icon = icon;
    if (iconState) flick->iconState = std::string(*iconState);
    flick->ownerKind = kind;
    flick->ownerIndex = index;
    flick->overlays = std::move(overlays);
    flick->underlays = std::move(underlays);
    flick->frameTime = flick->elapsed = -StartLead(clientTickLag);
    flick->lastTime = world.time;
    flick->loopsWanted = loopsWanted;
    flick->appearance = appearance;
    if (world.iconResources && icon != kNoClientId) world.iconResources->RegisterIcon(icon);
    world.redraw = true;
    *slot = std::move(flick);
    return static_cast<uint32_t>(slot - slots.begin());
}

// False only when the atom isn't ready. With a full table it still returns true and leaves `kNone`
// in the field and in `started`, so the request is dropped, not queued.
bool FlickTable::TryStart(ClientWorld& world, FlickOwner kind, uint32_t index, const Start& start, uint32_t* started) {
    const std::optional<uint32_t> shown = ReadyAppearance(world, kind, index, start.serial);
    if (!shown) return false;
    const ClientAppearance* look = world.Appearances().Get(*shown);
    uint32_t icon = start.icon;
    // A request that names just an icon state plays it from the icon the atom shows now.
    if (icon == kNoClientId && start.iconState && look) icon = look->icon;
    std::vector<uint32_t> overlays, underlays;
    if (look) {
        overlays = look->overlays;
        underlays = look->underlays;
    }
    // Zero wanted loops means one pass: the first finished loop already exceeds it.
    const uint32_t flick =
        CreateFlick(world, kind, index, icon, start.iconState, 0, *shown, std::move(overlays), std::move(underlays));
    if (uint32_t* field = FlickFieldOf(world, kind, index)) *field = flick;
    if (started) *started = flick;
    return true;
}

void FlickTable::StartFlick(ClientWorld& world, FlickOwner kind, uint32_t index, const Start& start) {
    if (!start.defer && TryStart(world, kind, index, start, nullptr)) return;
    // The icon state is copied into a string of its own, because the caller's view may not outlive
    // the wait.
    Pending request{.kind = kind,
                    .index = index,
                    .serial = start.serial,
                    .icon = start.icon,
                    .iconState = start.iconState ? std::optional<std::string>(*start.iconState) : std::nullopt,
                    .requestTick = world.tick,
                    .requestTime = world.time};
    // Newest first: of two requests for one atom, the later one starts and the older then finds
    // the field taken and is dropped.
    pending.insert(pending.begin(), std::move(request));
}

void FlickTable::ProcessPendingFlicks(ClientWorld& world) {
    for (size_t place = 0; place < pending.size();) {
        const Pending& request = pending[place];
        const bool ready = ReadyAppearance(world, request.kind, request.index, request.serial).has_value();
        if (!ready) {
            // An atom that isn't ready keeps its request for `kPendingTicks` ticks, after which it
            // lapses.
            if (world.tick - request.requestTick > kPendingTicks) {
                pending.erase(pending.begin() + static_cast<ptrdiff_t>(place));
            } else {
                ++place;
            }
            continue;
        }
        const uint32_t* field = FlickFieldOf(world, request.kind, request.index);
        // Unlike a direct start, a queued one doesn't replace a flick that the atom already has.
        if (field && *field == kNone) {
            const Start start{
                .icon = request.icon,
                .iconState = request.iconState ? std::optional<std::string_view>(*request.iconState) : std::nullopt,
                .serial = request.serial};
            uint32_t started = kNone;
            if (TryStart(world, request.kind, request.index, start, &started) && started != kNone) {
                // Caught up to the time it was asked for.
                ClientFlick& flick = *slots[started];
                // Asked for at 10 and started at 12 with a lead of 0.25, both clocks stand at
                // 1.75, so the next step passes over the frames missed.
                const float late = world.time - request.requestTime;
                flick.lastTime = world.time;
                flick.frameTime += late;
                flick.elapsed += late;
            }
        }
        pending.erase(pending.begin() + static_cast<ptrdiff_t>(place));
    }
}

// Returns whether the flick goes on.
bool FlickTable::StepOne(ClientWorld& world, ClientFlick& flick) {
    float dt = world.time - flick.lastTime;
    flick.lastTime = world.time;
    flick.elapsed += dt;
    // Moves a flick still inside its lead past its start, once. With a lead of 0.25 and a first
    // step of 0.1, elapsed goes from -0.15 to 0.35, and the frame clock gets the same shift
    // through `dt`.
    if (flick.elapsed < 0) {
        const float lag = 2 * StartLead(clientTickLag);
        flick.elapsed += lag;
        dt += lag;
    }
    flick.frameTime += dt;
    const std::optional<IconResourceInfo> icon =
        world.iconResources ? world.iconResources->FindIcon(flick.icon) : std::nullopt;
    const IconStateLookup state = FindIconState(world.iconAnimations, icon, flick.iconState.value_or(""), false, true);
    const IconMovie* movie = state.found ? world.iconAnimations.GetIconMovie(state.movie) : nullptr;
    // With no frames to play, the flick ends as soon as its frame clock passes zero.
    if (!movie || movie->frames.empty()) return flick.frameTime <= 0;
    while (flick.frameTime > 0) {
        // The movie is looked up anew each step, so the frame kept from the last one may lie
        // beyond its end.
        if (flick.frame < 0 || static_cast<size_t>(flick.frame) >= movie->frames.size()) flick.frame = 0;
        const float delay = movie->frames[static_cast<size_t>(flick.frame)].delay;
        if (flick.frameTime < delay) break;
        world.redraw = true;
        // With delays 1 and 2 and a clock of 3.5, the first frame leaves 2.5, the second 0.5, and
        // the loop is complete.
        flick.frameTime -= delay;
        if (static_cast<size_t>(++flick.frame) >= movie->frames.size()) {
            flick.frame = 0;
            // The count stops at 255, so a flick that wants 255 loops repeats until something else
            // ends it.
            if (flick.loopsDone < 255) ++flick.loopsDone;
            if (flick.loopsDone > flick.loopsWanted) return false;
        }
    }
    return true;
}

// Ending a flick empties its slot without resizing the table, so walking by index stays valid.
void FlickTable::StepFlicks(ClientWorld& world) {
    for (size_t index = 0; index < slots.size(); ++index) {
        if (slots[index] && !StepOne(world, *slots[index])) EndFlick(world, static_cast<uint32_t>(index));
    }
}

void FlickTable::EndFlick(ClientWorld& world, uint32_t index) {
    if (index >= slots.size() || !slots[index]) return;
    const ClientFlick& flick = *slots[index];
    uint32_t* field = FlickFieldOf(world, flick.ownerKind, flick.ownerIndex);
    // A newer flick may have taken over the field while this one ran on in its slot; then the
    // field is left alone.
    if (field && *field == index) {
        *field = kNone;
        if (flick.ownerKind == FlickOwner::kTurf) {
            const std::optional<std::array<uint16_t, 3>> tile = world.TileOfMapIndex(flick.ownerIndex);
            const OffWindowCell* side = tile ? world.Side().Find((*tile)[0], (*tile)[1], (*tile)[2]) : nullptr;
            if (side && (side->sideFlags & OffWindowCell::kDiscardable)) {
                // Dropping the cell frees the record that `field` points into, so the field is
                // written before this and not used after.
                world.Side().Drop((*tile)[0], (*tile)[1], (*tile)[2]);
            }
        }
    }
    // Comes last because `flick` refers into this slot and its owner is read above.
    slots[index].reset();
    world.redraw = true;
}

// Ends the flicks of turfs in the window only; those of movables, areas, images and side cells run
// on, and queued requests stay.
void FlickTable::ClearWindowFlicks(ClientWorld& world) {
    world.Grid().ForEach([&](MapCell& cell, uint16_t, uint16_t) {
        if (cell.flick == kNone) return;
        if (cell.flick < slots.size()) slots[cell.flick].reset();
        cell.flick = kNone;
    });
    world.redraw = true;
}

// Leaves the fields in the atoms' records as they are: one that outlived this would name whichever
// flick next takes its slot.
void FlickTable::Clear() {
    slots.clear();
    pending.clear();
}

}  // namespace orvak::client
