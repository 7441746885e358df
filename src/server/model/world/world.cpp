/*
 * Holds the one global `world` and empties it again. `FreeWorldTables` takes the state down in
 * stages, from extensions and program through objects and map to interned records, and leaves
 * default values behind. `ApplyIconSize` then has to run again before the tile sizes reflect any
 * settings.
 */
#include "server/model/world/world.h"

#include "server/model/host_calls.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {

WorldState world;

WorldState::WorldState() : resources(std::make_unique<RscTable>()) {}

// The tables are members, so they still stand while this body runs and are destroyed only
// afterwards.
WorldState::~WorldState() {
    FreeWorldTables();
}

// Replaces an entry already stored under the same resource id.
ResourceEntry& WorldState::SetResourceEntry(const ResourceEntry& entry) {
    return resourceEntries.insert_or_assign(entry.resource, entry).first->second;
}

ResourceEntry* WorldState::GetResourceEntry(ResourceId resource) {
    const auto found = resourceEntries.find(resource);
    return found == resourceEntries.end() ? nullptr : &found->second;
}

namespace {

void FreeObjects() {
    world.pointers.Clear();
    world.refRecords.Clear();
    world.savefileBuffers.Clear();
    world.savefileBufferIds = {};
    world.datums.Clear();
    world.mobs.Clear();
    world.objs.Clear();
    world.areas.Clear();
    world.images.Clear();
    world.lists.Clear();
    world.deferredReleases = {};
    world.orphanedValues = {};
}

void FreeMap() {
    world.map = {};
    world.grid = {};
    world.tile = {};
}

void FreeInternedRecords() {
    world.ClearAppearanceTables();
    world.idArrays.Clear();
    world.idArrayIndex.Clear();
    world.strings.Clear();
    world.stringIndex.Clear();
    world.stringOwners = {};
}

void FreeProgram() {
    // Assigns the `Program` base alone; the other members of `world` keep their values.
    static_cast<Program&>(world) = {};
    world.procIndex.Clear();
    world.indexedProcCount = 0;
    world.valuesByPath = {};
}

}  // namespace

void FreeWorldTables() {
    world.isLoaded = false;
    // These may release what they hold, so they go while the tables stand.
    world.extensions.Clear();
    world.internalObjects.Clear();
    FreeProgram();

    FreeObjects();
    FreeMap();
    SetWorldHostFlag(false, true);
    FreeInternedRecords();
    // A new empty table, not null, so `resources` always points to one, as after construction.
    world.resources = std::make_unique<RscTable>();
    world.resourceEntries = {};
    static_cast<WorldStatus&>(world) = {};
    BlockPool::Trim();
}

void ApplyIconSize() {
    world.tile = TileMetrics::From(world.settings);
}

}  // namespace orvak::server
