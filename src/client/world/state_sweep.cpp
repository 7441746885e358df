/*
 * Bounds what the client keeps of a world by marking and sweeping. Counters only raise a flag; the
 * sweep runs later, with keep times picked by the reported memory. It resets the marks, walks from
 * roots such as the map, the screen and the player, and then frees unmarked records. An appearance
 * goes in two stages, released by one sweep and freed by a later one once it is old enough, while
 * movables and areas are dropped outright. Icons come last, since unloading relies on the marks
 * that the earlier stages leave.
 */
#include "client/world/state_sweep.h"

#include <algorithm>
#include <utility>

#include "client/world/client_world.h"

namespace orvak::client {

namespace {

/// One row of the keep times, chosen by the memory that the front end reports.
struct SweepTier {
    uint64_t above;           ///< Bytes of reported memory beyond which the row holds.
    uint32_t appearanceKeep;  ///< In T ticks, divided by `appearanceDivisor`.
    uint32_t appearanceDivisor;
    uint32_t resourceKeep;  ///< In T ticks.
    uint32_t unreleasedLimit;
    bool forceUnload;
};

constexpr uint64_t kMiB = 1024 * 1024;

/// From the highest bound down; the first row whose bound the total passes holds.
constexpr SweepTier kTiers[] = {
    {750 * kMiB, 5, 1, 5, 0, true},      {500 * kMiB, 10, 1, 10, 3, false},   {400 * kMiB, 20, 5, 200, 6, false},
    {300 * kMiB, 20, 4, 300, 10, false}, {200 * kMiB, 20, 3, 600, 20, false}, {100 * kMiB, 10, 1, 1500, 50, false},
    {0, 20, 1, 3000, 100, false},
};

// Shared by two counters, icons loaded and new appearances: 500 of either asks for nothing, 501
// asks for a sweep.
constexpr uint32_t kLoadedLimit = 500;
constexpr uint64_t kGrowthLimit = 150 * kMiB;
constexpr uint64_t kLargeMemory = 500 * kMiB;
constexpr uint64_t kMemoryCeiling = 4096 * kMiB;
/// Unused movables and areas are dropped only when there are more than this many.
constexpr uint32_t kUnusedRecordsLimit = 32;
/// Worlds compiled before this version cannot be told of released appearances.
constexpr uint32_t kReleaseSince = 281;

const SweepTier& PickTier(uint64_t memory) {
    if (memory >= kMemoryCeiling) return kTiers[0];
    for (const SweepTier& tier : kTiers) {
        // A bound itself belongs to the row below it: exactly 500 MiB takes the 400 MiB row. A
        // report of 0 passes no bound and falls out of the loop to the last row.
        if (memory > tier.above) return tier;
    }
    return kTiers[std::size(kTiers) - 1];
}

bool IsOlderThan(uint32_t now, uint32_t then, uint32_t age) {
    // Unsigned subtraction keeps the age right when the tick counter wraps: now 5 and then
    // 0xFFFFFFFE are 7 apart. An age equal to the limit counts as older.
    return now - then >= age;
}

}  // namespace

void StateSweep::CheckTrigger() {
    const SweepCounters& counters = world.Appearances().counters;
    // `Run` zeroes the icon, appearance and growth counters but not the reported memory. Without
    // the test for a loaded icon, a client that stays above the memory limit would ask for a sweep
    // at every check.
    if (counters.iconsLoaded > kLoadedLimit || counters.newAppearances > kLoadedLimit ||
        counters.memoryGrowth >= kGrowthLimit ||
        (counters.iconsLoaded > 0 && counters.reportedMemory >= kLargeMemory)) {
        due = true;
    }
}

void StateSweep::RunDue() {
    if (std::exchange(due, false)) Run();
}

void StateSweep::MarkAppearanceIcons(const ClientAppearance& record) {
    if (!resources) return;
    if (record.icon != kNoClientId) resources->MarkIconUsed(record.icon);
    if (record.filters) {
        for (const FilterBase& filter : *record.filters) {
            if (filter.mask.Has(FilterArg::kIcon) && filter.icon != kNoClientId) {
                resources->MarkIconUsed(filter.icon);
            }
        }
    }
}

void StateSweep::MarkVisContents(const std::vector<ServerRef>& first) {
    // Lists that hold one another are walked once each: a mob is marked before its list is walked.
    std::vector<const std::vector<ServerRef>*> pending{&first};
    // Cells are not flagged as mobs are, so those already walked are remembered here, for this
    // call only.
    std::vector<const MapCell*> cellsWalked;
    while (!pending.empty()) {
        const std::vector<ServerRef>& list = *pending.back();
        pending.pop_back();
        for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
            switch (entry->type) {
                case ServerRef::kObj:
                    if (ClientMovable* obj = world.GetObj(entry->id)) obj->flags.Set(MovableFlag::kInUse);
                    break;
                case ServerRef::kMob:
                    if (ClientMovable* mob = world.GetMob(entry->id); mob && !mob->flags.Has(MovableFlag::kInUse)) {
                        mob->flags.Set(MovableFlag::kInUse);
                        pending.push_back(&mob->visContents);
                    }
                    break;
                case ServerRef::kTurf: {
                    const MapCell* cell = world.CellAtMapIndex(entry->id);
                    if (cell && std::ranges::find(cellsWalked, cell) == cellsWalked.end()) {
                        cellsWalked.push_back(cell);
                        pending.push_back(&cell->visContents);
                    }
                    break;
                }
                default: break;
            }
        }
    }
}

void StateSweep::MarkChain(const AnimationChain& chain) {
    for (const AnimationStep* step = chain.get(); step; step = step->next.get()) {
        world.Appearances().MarkUsed(step->from, world.tick);
        world.Appearances().MarkUsed(step->to, world.tick);
        world.Appearances().MarkUsed(step->third, world.tick);
    }
}

void StateSweep::MarkMovable(MovableKind kind, uint32_t index) {
    if (ClientMovable* movable = world.GetMovable(kind, index)) {
        // The list is walked even if the movable was marked before; the in-use test in
        // `MarkVisContents` stops only at nested mobs.
        movable->flags.Set(MovableFlag::kInUse);
        MarkVisContents(movable->visContents);
    }
}

void StateSweep::MarkCell(const MapCell& cell) {
    world.Appearances().MarkUsed(cell.turf, world.tick);
    world.Appearances().MarkUsed(cell.turfFallback, world.tick);
    if (ClientArea* area = world.Areas().Get(cell.area)) area->flags.Set(AreaFlag::kInUse);
    MarkChain(cell.animation);
    MarkVisContents(cell.visContents);
}

void StateSweep::MarkCid(Cid object) {
    switch (object.kind) {
        case CidKind::kMob: MarkMovable(MovableKind::kMob, object.index); break;
        case CidKind::kObj: MarkMovable(MovableKind::kObj, object.index); break;
        case CidKind::kArea:
            if (ClientArea* area = world.Areas().Get(object.index)) area->flags.Set(AreaFlag::kInUse);
            break;
        case CidKind::kAppearance: world.Appearances().MarkUsed(object.index, world.tick); break;
        default: break;
    }
}

void StateSweep::MarkRoots() {
    for (MovableKind kind : {MovableKind::kObj, MovableKind::kMob}) {
        world.Movables(kind).ForEach([&](ClientMovable& movable) {
            // Any one of the three is enough. The last covers a record seen in this very tick that
            // nothing may refer to yet.
            if (movable.OnMap() || movable.backLink != kNoClientId || movable.lastSeenTick == world.tick) {
                movable.flags.Set(MovableFlag::kInUse);
                MarkVisContents(movable.visContents);
            }
        });
    }
    for (const Cid& shown : std::vector<Cid>(world.lists.screen)) MarkCid(shown);
    world.Appearances().MarkUsed(world.verbOwner, world.tick);
    MarkChain(world.viewAnimation);
    MarkMovable(MovableKind::kMob, world.playerMob);
    MarkCid(world.view.eye);
    if (outsideRoots) outsideRoots([this](Cid object) { MarkCid(object); });
    for (uint32_t mob : world.lists.areaMobs) MarkMovable(MovableKind::kMob, mob);
    for (uint32_t obj : world.lists.areaObjs) MarkMovable(MovableKind::kObj, obj);
    for (uint32_t mob : world.lists.playerMobs) MarkMovable(MovableKind::kMob, mob);
    for (uint32_t obj : world.lists.playerObjs) MarkMovable(MovableKind::kObj, obj);
    for (uint32_t mob : world.lists.ownMobs) MarkMovable(MovableKind::kMob, mob);
    // Every movable still in the table counts here, marked or not, so that none is left pointing
    // at a freed appearance. What a dropped movable wore can go in a later sweep at the earliest.
    for (MovableKind kind : {MovableKind::kObj, MovableKind::kMob}) {
        world.Movables(kind).ForEach([&](ClientMovable& movable) {
            world.Appearances().MarkUsed(movable.appearance, world.tick);
            world.Appearances().MarkUsed(movable.fallbackAppearance, world.tick);
            MarkChain(movable.animation);
        });
    }
    world.Areas().ForEach([&](ClientArea& area) {
        world.Appearances().MarkUsed(area.appearance, world.tick);
        world.Appearances().MarkUsed(area.fallbackAppearance, world.tick);
        MarkChain(area.animation);
    });
    world.Grid().ForEach([&](MapCell& cell, uint16_t, uint16_t) { MarkCell(cell); });
    // Counted down from the end, so that removing a cell does not disturb the positions still to
    // visit.
    for (size_t position = world.Side().Count(); position-- > 0;) {
        OffWindowCell& cell = world.Side()[position];
        // Removal is tried last, and only for a discardable cell on another level without a flick.
        // Once it succeeds, `cell` must not be touched again.
        if (cell.z != world.window.z && cell.flick == kNoClientId && (cell.sideFlags & OffWindowCell::kDiscardable) &&
            world.Side().RemoveIfEmpty(position)) {
            continue;
        }
        for (uint32_t obj : cell.objs) MarkMovable(MovableKind::kObj, obj);
        for (uint32_t mob : cell.mobs) MarkMovable(MovableKind::kMob, mob);
        MarkCell(cell);
    }
    world.AppearanceLists().ForEach([&](AppearanceList& list) {
        for (uint32_t id : list.appearances) world.Appearances().MarkUsed(id, world.tick);
    });
    for (size_t slot = 0; slot < world.flicks.SlotCount(); ++slot) {
        const ClientFlick* flick = world.flicks.Get(static_cast<uint32_t>(slot));
        if (!flick) continue;
        world.Appearances().MarkUsed(flick->appearance, world.tick);
        for (uint32_t id : flick->overlays) world.Appearances().MarkUsed(id, world.tick);
        for (uint32_t id : flick->underlays) world.Appearances().MarkUsed(id, world.tick);
    }
    for (const std::optional<ClientMissile>& missile : world.Missiles()) {
        if (!missile) continue;
        world.Appearances().MarkUsed(missile->appearance, world.tick);
        // A missile in flight keeps its target's record, because `StepMissiles` looks the target
        // up at each step.
        MarkCid(missile->target);
    }
    world.Images().ForEach([&](ClientImage& image) {
        world.Appearances().MarkUsed(image.appearance, world.tick);
        world.Appearances().MarkUsed(image.pendingAppearance, world.tick);
        MarkChain(image.animation);
        MarkVisContents(image.visContents);
    });
}

void StateSweep::ReleaseUnused() {
    world.Appearances().ForEachDescending([&](ClientAppearance& record) {
        if (record.states.Has(AppearanceState::kInUse) || record.states.Has(AppearanceState::kReleased)) return;
        record.states.Set(AppearanceState::kReleased);
        released.push_back(record.id);
    });
}

uint32_t StateSweep::Run() {
    // A call made while a sweep runs does nothing and returns 0; it would otherwise reset the
    // marks that the outer one is using.
    if (sweeping) return 0;
    sweeping = true;
    due = false;
    SweepCounters& counters = world.Appearances().counters;
    const SweepTier& tier = PickTier(counters.reportedMemory);
    const uint32_t ticks = std::max<uint32_t>(world.clientTicksPer100ms, 1);
    // Multiplied before dividing, to lose less to rounding. At 350 MiB and 2 ticks per 100 ms this
    // is 20 * 2 / 4 = 10 ticks, and `freeAge` below becomes 30.
    const uint32_t keep = tier.appearanceKeep * ticks / tier.appearanceDivisor;
    const uint32_t resourceKeep = tier.resourceKeep * ticks;
    counters.iconsLoaded = counters.newAppearances = 0;
    counters.memoryGrowth = 0;

    // The marks start from what is recent.
    world.Appearances().ForEach([&](ClientAppearance& record) {
        const bool recent =
            !IsOlderThan(world.tick, record.createdTick, keep) || !IsOlderThan(world.tick, record.lastUsedTick, keep);
        // Set or cleared by age alone, which wipes what the last sweep left. A record made or used
        // less than `keep` ticks ago counts as in use even if no root reaches it.
        record.states.Set(AppearanceState::kInUse, recent);
    });
    if (resources) resources->ClearUseMarks();
    for (MovableKind kind : {MovableKind::kObj, MovableKind::kMob}) {
        // These flags have to go before `MarkRoots`: a mob still flagged from the last sweep would
        // look already walked, and what it shows would stay unmarked.
        world.Movables(kind).ForEach([](ClientMovable& movable) { movable.flags.Clear(MovableFlag::kInUse); });
    }
    world.Areas().ForEach([](ClientArea& area) { area.flags.Clear(AreaFlag::kInUse); });
    MarkRoots();

    // Appearances: the released ones that stayed unused long enough are freed; the others keep their icons.
    uint32_t unreleased = 0, freed = 0;
    const uint32_t freeAge = 3 * keep;
    std::vector<uint32_t> toFree;
    world.Appearances().ForEachDescending([&](ClientAppearance& record) {
        const bool inUse = record.states.Has(AppearanceState::kInUse);
        const bool isReleased = record.states.Has(AppearanceState::kReleased);
        // Unused but not yet released: only counted, however old it is. Its icons stay unmarked
        // until the count is held against the limit of the tier.
        if (!inUse && !isReleased) {
            ++unreleased;
            return;
        }
        // Only released records get this far unused. Both creation and last use must lie three
        // keep times back; a younger one falls through and keeps its icons.
        if (!inUse && IsOlderThan(world.tick, record.createdTick, freeAge) &&
            IsOlderThan(world.tick, record.lastUsedTick, freeAge)) {
            toFree.push_back(record.id);
            return;
        }
        MarkAppearanceIcons(record);
    });
    for (uint32_t id : toFree) world.Appearances().Free(id);
    freed = static_cast<uint32_t>(toFree.size());

    // Past the limit the unused ones are let go, and their icons may be unloaded even when the world is too old to
    // be told; below it they keep their icons loaded.
    if (unreleased > tier.unreleasedLimit) {
        // In an older world the records stay unreleased, so the test above does not free them.
        if (world.server.worldVersion >= kReleaseSince) ReleaseUnused();
    } else {
        world.Appearances().ForEach([&](ClientAppearance& record) {
            if (!record.states.Has(AppearanceState::kInUse)) MarkAppearanceIcons(record);
        });
    }

    // Movables and areas that nothing reaches, when there are many of them.
    for (MovableKind kind : {MovableKind::kObj, MovableKind::kMob}) {
        std::vector<uint32_t> unused;
        world.Movables(kind).ForEach([&](ClientMovable& movable) {
            if (!movable.flags.Has(MovableFlag::kInUse)) unused.push_back(movable.index);
        });
        // All or nothing for each kind: 32 unused ones all stay, 33 are all dropped. The indices
        // are gathered first, so that nothing is deleted during the iteration.
        if (unused.size() > kUnusedRecordsLimit) {
            for (uint32_t index : unused) world.DeleteMovable(kind, index);
        }
    }
    std::vector<uint32_t> unusedAreas;
    world.Areas().ForEach([&](ClientArea& area) {
        if (!area.flags.Has(AreaFlag::kInUse)) unusedAreas.push_back(area.index);
    });
    if (unusedAreas.size() > kUnusedRecordsLimit) {
        for (uint32_t index : unusedAreas) world.Areas().Erase(index);
    }

    // Has to follow every `MarkAppearanceIcons` call, since an icon still unmarked here may be
    // unloaded. Only the top tier forces it.
    if (resources) resources->UnloadUnused(resourceKeep, tier.forceUnload);
    // An early return added above would have to clear this too, or every later sweep would stop at
    // the guard and return 0.
    sweeping = false;
    return freed;
}

}  // namespace orvak::client
