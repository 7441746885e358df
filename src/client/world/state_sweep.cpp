#include "client/world/client_world.h"

#include <algorithm>
#include <utility>

// The state sweep: what the client keeps of a world is bounded by marking what the view and the session can still
// reach, releasing the appearances that nothing uses to the world, freeing them once they have stayed unused, and
// dropping movables and areas that nothing shows.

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
        if (memory > tier.above) return tier;
    }
    return kTiers[std::size(kTiers) - 1];
}

bool IsOlderThan(uint32_t now, uint32_t then, uint32_t age) {
    return now - then >= age;
}

}  // namespace

void ClientWorld::CheckSweepTrigger() {
    const SweepCounters& counters = appearances.counters;
    if (counters.iconsLoaded > kLoadedLimit || counters.newAppearances > kLoadedLimit ||
        counters.memoryGrowth >= kGrowthLimit ||
        (counters.iconsLoaded > 0 && counters.reportedMemory >= kLargeMemory)) {
        sweepDue = true;
    }
}

void ClientWorld::RunDueSweep() {
    if (std::exchange(sweepDue, false)) SweepState();
}

void ClientWorld::MarkAppearanceIcons(const ClientAppearance& record) {
    if (!sweepResources) return;
    if (record.icon != kNoClientId) sweepResources->MarkIconUsed(record.icon);
    if (record.filters) {
        for (const FilterBase& filter : *record.filters) {
            if (filter.mask.Has(FilterArg::kIcon) && filter.icon != kNoClientId) {
                sweepResources->MarkIconUsed(filter.icon);
            }
        }
    }
}

void ClientWorld::MarkVisContents(const std::vector<ServerRef>& first) {
    // Lists that hold one another are walked once each: a mob is marked before its list is walked.
    std::vector<const std::vector<ServerRef>*> pending{&first};
    std::vector<const MapCell*> cellsWalked;
    while (!pending.empty()) {
        const std::vector<ServerRef>& list = *pending.back();
        pending.pop_back();
        for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
            switch (entry->type) {
                case ServerRef::kObj:
                    if (ClientMovable* obj = objs.Get(entry->id)) obj->flags.Set(MovableFlag::kInUse);
                    break;
                case ServerRef::kMob:
                    if (ClientMovable* mob = mobs.Get(entry->id); mob && !mob->flags.Has(MovableFlag::kInUse)) {
                        mob->flags.Set(MovableFlag::kInUse);
                        pending.push_back(&mob->visContents);
                    }
                    break;
                case ServerRef::kTurf: {
                    const MapCell* cell = CellAtMapIndex(entry->id);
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

void ClientWorld::MarkChain(const AnimationChain& chain) {
    for (const AnimationStep* step = chain.get(); step; step = step->next.get()) {
        appearances.MarkUsed(step->from, tick);
        appearances.MarkUsed(step->to, tick);
        appearances.MarkUsed(step->third, tick);
    }
}

void ClientWorld::MarkMovable(MovableKind kind, uint32_t index) {
    if (ClientMovable* movable = GetMovable(kind, index)) {
        movable->flags.Set(MovableFlag::kInUse);
        MarkVisContents(movable->visContents);
    }
}

void ClientWorld::MarkCell(const MapCell& cell) {
    appearances.MarkUsed(cell.turf, tick);
    appearances.MarkUsed(cell.turfFallback, tick);
    if (ClientArea* area = areas.Get(cell.area)) area->flags.Set(AreaFlag::kInUse);
    MarkChain(cell.animation);
    MarkVisContents(cell.visContents);
}

void ClientWorld::MarkCid(Cid object) {
    switch (object.kind) {
        case CidKind::kMob: MarkMovable(MovableKind::kMob, object.index); break;
        case CidKind::kObj: MarkMovable(MovableKind::kObj, object.index); break;
        case CidKind::kArea:
            if (ClientArea* area = areas.Get(object.index)) area->flags.Set(AreaFlag::kInUse);
            break;
        case CidKind::kAppearance: appearances.MarkUsed(object.index, tick); break;
        default: break;
    }
}

int8_t ClientWorld::GetAppearanceDirCount(uint32_t id) {
    constexpr uint8_t kUnknown = 0xFF;
    constexpr uint8_t kLayeredDirs = 8;
    ClientAppearance* record = appearances.Get(id);
    if (!record || record->IsPlaceholder()) return -1;
    if (record->dirCount != kUnknown) return static_cast<int8_t>(record->dirCount);
    if (!record->overlays.empty() || !record->underlays.empty()) {
        record->dirCount = kLayeredDirs;
        return kLayeredDirs;
    }
    const std::optional<IconResourceInfo> icon =
        iconResources && record->icon != kNoClientId ? iconResources->FindIcon(record->icon) : std::nullopt;
    if (!icon || icon->tables.dirCount == kUnknown) return -1;
    record->dirCount = icon->tables.dirCount;
    return static_cast<int8_t>(record->dirCount);
}

void ClientWorld::MarkRoots() {
    for (MovableKind kind : {MovableKind::kObj, MovableKind::kMob}) {
        Movables(kind).ForEach([&](ClientMovable& movable) {
            if (movable.OnMap() || movable.backLink != kNoClientId || movable.lastSeenTick == tick) {
                movable.flags.Set(MovableFlag::kInUse);
                MarkVisContents(movable.visContents);
            }
        });
    }
    for (const Cid& shown : std::vector<Cid>(lists.screen)) MarkCid(shown);
    appearances.MarkUsed(verbOwner, tick);
    MarkChain(viewAnimation);
    MarkMovable(MovableKind::kMob, playerMob);
    MarkCid(view.eye);
    if (outsideRoots) outsideRoots([this](Cid object) { MarkCid(object); });
    for (uint32_t mob : lists.areaMobs) MarkMovable(MovableKind::kMob, mob);
    for (uint32_t obj : lists.areaObjs) MarkMovable(MovableKind::kObj, obj);
    for (uint32_t mob : lists.playerMobs) MarkMovable(MovableKind::kMob, mob);
    for (uint32_t obj : lists.playerObjs) MarkMovable(MovableKind::kObj, obj);
    for (uint32_t mob : lists.ownMobs) MarkMovable(MovableKind::kMob, mob);
    for (MovableKind kind : {MovableKind::kObj, MovableKind::kMob}) {
        Movables(kind).ForEach([&](ClientMovable& movable) {
            appearances.MarkUsed(movable.appearance, tick);
            appearances.MarkUsed(movable.fallbackAppearance, tick);
            MarkChain(movable.animation);
        });
    }
    areas.ForEach([&](ClientArea& area) {
        appearances.MarkUsed(area.appearance, tick);
        appearances.MarkUsed(area.fallbackAppearance, tick);
        MarkChain(area.animation);
    });
    grid.ForEach([&](MapCell& cell, uint16_t, uint16_t) { MarkCell(cell); });
    for (size_t position = side.Count(); position-- > 0;) {
        OffWindowCell& cell = side[position];
        if (cell.z != window.z && cell.flick == kNoClientId && (cell.sideFlags & OffWindowCell::kDiscardable) &&
            side.RemoveIfEmpty(position)) {
            continue;
        }
        for (uint32_t obj : cell.objs) MarkMovable(MovableKind::kObj, obj);
        for (uint32_t mob : cell.mobs) MarkMovable(MovableKind::kMob, mob);
        MarkCell(cell);
    }
    appearanceLists.ForEach([&](AppearanceList& list) {
        for (uint32_t id : list.appearances) appearances.MarkUsed(id, tick);
    });
    for (size_t slot = 0; slot < flicks.SlotCount(); ++slot) {
        const ClientFlick* flick = flicks.Get(static_cast<uint32_t>(slot));
        if (!flick) continue;
        appearances.MarkUsed(flick->appearance, tick);
        for (uint32_t id : flick->overlays) appearances.MarkUsed(id, tick);
        for (uint32_t id : flick->underlays) appearances.MarkUsed(id, tick);
    }
    for (const std::optional<ClientMissile>& missile : missiles) {
        if (!missile) continue;
        appearances.MarkUsed(missile->appearance, tick);
        MarkCid(missile->target);
    }
    images.ForEach([&](ClientImage& image) {
        appearances.MarkUsed(image.appearance, tick);
        appearances.MarkUsed(image.pendingAppearance, tick);
        MarkChain(image.animation);
        MarkVisContents(image.visContents);
    });
}

void ClientWorld::ReleaseUnused() {
    appearances.ForEachDescending([&](ClientAppearance& record) {
        if (record.states.Has(AppearanceState::kInUse) || record.states.Has(AppearanceState::kReleased)) return;
        record.states.Set(AppearanceState::kReleased);
        released.push_back(record.id);
    });
}

uint32_t ClientWorld::SweepState() {
    if (sweeping) return 0;
    sweeping = true;
    sweepDue = false;
    SweepCounters& counters = appearances.counters;
    const SweepTier& tier = PickTier(counters.reportedMemory);
    const uint32_t ticks = std::max<uint32_t>(clientTicksPer100ms, 1);
    const uint32_t keep = tier.appearanceKeep * ticks / tier.appearanceDivisor;
    const uint32_t resourceKeep = tier.resourceKeep * ticks;
    counters.iconsLoaded = counters.newAppearances = 0;
    counters.memoryGrowth = 0;

    // The marks start from what is recent.
    appearances.ForEach([&](ClientAppearance& record) {
        const bool recent =
            !IsOlderThan(tick, record.createdTick, keep) || !IsOlderThan(tick, record.lastUsedTick, keep);
        record.states.Set(AppearanceState::kInUse, recent);
    });
    if (sweepResources) sweepResources->ClearUseMarks();
    for (MovableKind kind : {MovableKind::kObj, MovableKind::kMob}) {
        Movables(kind).ForEach([](ClientMovable& movable) { movable.flags.Clear(MovableFlag::kInUse); });
    }
    areas.ForEach([](ClientArea& area) { area.flags.Clear(AreaFlag::kInUse); });
    MarkRoots();

    // Appearances: the released ones that stayed unused long enough are freed; the others keep their icons.
    uint32_t unreleased = 0, freed = 0;
    const uint32_t freeAge = 3 * keep;
    std::vector<uint32_t> toFree;
    appearances.ForEachDescending([&](ClientAppearance& record) {
        const bool inUse = record.states.Has(AppearanceState::kInUse);
        const bool isReleased = record.states.Has(AppearanceState::kReleased);
        if (!inUse && !isReleased) {
            ++unreleased;
            return;
        }
        if (!inUse && IsOlderThan(tick, record.createdTick, freeAge) &&
            IsOlderThan(tick, record.lastUsedTick, freeAge)) {
            toFree.push_back(record.id);
            return;
        }
        MarkAppearanceIcons(record);
    });
    for (uint32_t id : toFree) appearances.Free(id);
    freed = static_cast<uint32_t>(toFree.size());

    // Past the limit the unused ones are let go, and their icons may be unloaded even when the world is too old to
    // be told; below it they keep their icons loaded.
    if (unreleased > tier.unreleasedLimit) {
        if (server.worldVersion >= kReleaseSince) ReleaseUnused();
    } else {
        appearances.ForEach([&](ClientAppearance& record) {
            if (!record.states.Has(AppearanceState::kInUse)) MarkAppearanceIcons(record);
        });
    }

    // Movables and areas that nothing reaches, when there are many of them.
    for (MovableKind kind : {MovableKind::kObj, MovableKind::kMob}) {
        std::vector<uint32_t> unused;
        Movables(kind).ForEach([&](ClientMovable& movable) {
            if (!movable.flags.Has(MovableFlag::kInUse)) unused.push_back(movable.index);
        });
        if (unused.size() > kUnusedRecordsLimit) {
            for (uint32_t index : unused) DeleteMovable(kind, index);
        }
    }
    std::vector<uint32_t> unusedAreas;
    areas.ForEach([&](ClientArea& area) {
        if (!area.flags.Has(AreaFlag::kInUse)) unusedAreas.push_back(area.index);
    });
    if (unusedAreas.size() > kUnusedRecordsLimit) {
        for (uint32_t index : unusedAreas) areas.Erase(index);
    }

    if (sweepResources) sweepResources->UnloadUnused(resourceKeep, tier.forceUnload);
    sweeping = false;
    return freed;
}

}  // namespace orvak::client
