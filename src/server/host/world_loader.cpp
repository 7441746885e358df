/*
 * Builds the running world from a compiled world file and then calls its first procs.
 * LoadWorldFile reads and checks the file into a WorldFile, has the host decide about external
 * libraries, and copies or moves the parts into the global world and hosting state. The steps in
 * InstallWorld lean on one another: tables come before what looks ids up in them, and settings
 * before what reads or changes the header flags. A LoadingException or a failed allocation in
 * these steps ends in ReportLoadFailure, which marks the server shut down. Script code starts
 * after that, in StartLoadedWorld.
 */
#include "server/host/world_loader.h"

#include <algorithm>
#include <new>
#include <utility>

#include "server/builtins/icons/icon_store.h"
#include "server/host/load_error.h"
#include "server/host/map_loader.h"
#include "server/host/type_pass.h"
#include "server/host/world_file.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/host_key.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/server_log.h"
#include "server/model/hosting/world_clock.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/loaded_values.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "server/model/world/world.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/numbers/conversions.h"
#include "utils/resources/rsc_table.h"
#include "world_format/records/world_file_hold.h"

namespace orvak::server {
namespace {

// Version 511 still gets the 16-bit integer mask; 512 is the first with the 24-bit one.
constexpr uint32_t kWideIntegersSince = 512;
constexpr uint32_t kWideProcIdsClientVersion = 500;
/// A world that sets no view shows its whole map when no side is longer than this.
constexpr int kLargestMapShownWhole = 21;
// Up to version 511 a default lazy eye takes the radius of the fitted view; from 512 on it keeps
// the file's value.
constexpr uint32_t kLazyEyeFollowsViewUntil = 512;

// The host is asked just when the safety level is below or other than trusted and the header flags
// external libraries. In the other cases librariesGranted stays false, as it does after the answer
// kAskForEach.
void AskAboutLibraries(const WorldHeader& header) {
    hosting.librariesGranted = false;
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted || !header.flags.Has(WorldFlag::kUsesExternalLibraries))
        return;
    const LibraryAccess answer = HostAllowExternalLibraries();
    if (answer == LibraryAccess::kStopLoading) throw LoadingException{LoadingException::Kind::kQuietStop};
    hosting.librariesGranted = answer != LibraryAccess::kAskForEach;
}

// An entry's id is its position in the file's list, so the order must be kept. Id arrays, mob
// types and argument procs are moved out, and the WorldFile no longer holds them afterwards.
void InstallTables(WorldFile& file) {
    if (file.strings.size() < kFixedNameCount) ThrowCorruptWorld();
    for (StringId id = 0; id < file.strings.size(); ++id) {
        if (!AddLoadedString(id, file.strings[id])) ThrowLoadOutOfMemory();
    }
    for (IdArrayId id = 0; id < file.idArrays.size(); ++id) {
        if (!AddLoadedIdArray(id, std::move(file.idArrays[id]))) ThrowLoadOutOfMemory();
    }
    world.types.reserve(file.types.size());
    for (const TypeRecord& type : file.types) world.types.push_back({type});
    for (const ProcRecord& proc : file.procs) world.procs.push_back(std::make_unique<Proc>(Proc{proc}));
    // varValues and varNames grow in step, so one VarDefId indexes both.
    for (const VarDefRecord& definition : file.varDefs) {
        world.varValues.push_back(AsLoadedConstant(definition.value));
        world.varNames.push_back(definition.name);
    }
    for (const ResourceRef& reference : file.resourceRefs) {
        world.resourceRefs.push_back({AsLoadedConstant(reference.type), reference.initProc});
    }
    world.mobTypes = std::move(file.mobTypes);
    world.argumentProcs = std::move(file.argumentProcs);
}

/// Globals are looked up by name with a binary search.
void InstallGlobalVars(IdArrayId unsorted) {
    if (!GetIdArray(unsorted)) return;
    // The words come in pairs of definition and flags: {7, 1, 3, 0} gives (7, 1) and (3, 0). A
    // last word without a partner is left out.
    const std::span<const uint32_t> words = IdArrayItems(unsorted);
    std::vector<std::pair<VarDefId, uint32_t>> pairs;
    for (size_t at = 0; at + 1 < words.size(); at += 2) {
        // The sort below indexes varNames with this word, so the range has to be checked first.
        if (words[at] >= world.varNames.size()) ThrowCorruptWorld();
        pairs.emplace_back(words[at], words[at + 1]);
    }
    // The key is the entry in varNames, not the definition id. If varNames[7] is 20 and
    // varNames[3] is 45, definition 7 comes first. Being stable, the sort keeps the file's order
    // among equal names.
    std::ranges::stable_sort(pairs, {}, [](const auto& pair) { return world.varNames[pair.first]; });

    std::vector<uint32_t> sorted;
    for (const auto& [definition, flags] : pairs) sorted.insert(sorted.end(), {definition, flags});
    world.globalVars = AddPermanentIdArray(std::move(sorted));
}

// Reads the flags from world.header and overwrites world.settings, so both must be installed
// before. A map of 15 by 21 is shown whole, one of 22 by 5 is not.
void FitViewToSmallMap(MapSize map) {
    const WorldFlags flags = world.header.flags;
    if (!flags.Has(WorldFlag::kDefaultView) || std::max(map.x, map.y) > kLargestMapShownWhole) return;
    world.settings.view = ViewSize::FromSides(static_cast<int16_t>(map.x), static_cast<int16_t>(map.y));
    if (WorldVersion() < kLazyEyeFollowsViewUntil && flags.Has(WorldFlag::kDefaultLazyEye)) {
        world.settings.lazyEye = static_cast<uint8_t>(world.settings.view.radius);
    }
}

void InstallSettings(const WorldFile& file, const LoadOptions& options) {
    world.header = file.header;
    // Merged before anything below tests the flags, so the host's additions count for fitting the
    // view too.
    world.header.flags |= options.addedFlags;
    if (HasWideProcIds()) {
        uint32_t& clientVersion = world.header.format.minClientVersion;
        // This can raise the file's minimum but not lower it: 480 becomes 500, 510 stays.
        clientVersion = std::max(clientVersion, kWideProcIdsClientVersion);
    }
    scriptIntegerMask = WorldVersion() < kWideIntegersSince ? kIntegerMask16 : kIntegerMask24;

    world.settings = file.settings;
    if (options.channel) AssignStringId(world.settings.channel, InternString(*options.channel));
    SetTickMilliseconds(world.settings.tickMilliseconds);
    ApplyIconSize();
    FitViewToSmallMap(file.mapSize);
}

// Has to follow InstallSettings, which replaces the whole header and would wipe out the kNoIcons
// set here.
void OpenWorldResourceFiles(const WorldFile& file) {
    const RscLoadResult result = world.resources->Load(file.resources, world.path, world.settings.cacheLifespan);
    if (result.allMissing) world.header.flags.Set(WorldFlag::kNoIcons);
}

void WriteBackRepairedFile(const WorldFile& file) {
    // The write happens inside this condition: without repaired bytes it is not tried, and when it
    // succeeds there is nothing more to do.
    if (!file.repairedBytes || WriteWholeFile(world.path, *file.repairedBytes)) return;
    ServerLogPrintf("error writing to %s\n", world.path.c_str());
    throw LoadingException{LoadingException::Kind::kQuietStop};
}

void InstallWorld(WorldFile& file, const LoadOptions& options) {
    // The first list id handed out must be kTempList, so it is taken before any other step can
    // allocate a list.
    if (AllocListId() != kTempList) ThrowLoadOutOfMemory();
    InstallTables(file);
    InstallGlobalVars(file.globalVars);
    InstallSettings(file, options);
    LoadHostKey(world.settings);
    OpenWorldResourceFiles(file);
    InstallIconStore();
    OptimizeWorldTypes();
    // Set ahead of BuildMap, so the flag already holds while the map is being built.
    world.isLoaded = true;
    BuildMap(file);
}

void CallNew(Value object) {
    CallProcByName(kNullValue, kServerCall, FixedName::kNew, object);
}

void StartLoadedWorld() {
    if (GetProcRecord(world.settings.initProc)) {
        world.globalInitRunning = true;
        CallProcWithArgs(kNullValue, kServerCall, world.settings.initProc, 0, kWorldValue);
        world.globalInitRunning = false;
    }
    // The areas that the initial values made get theirs here too.
    const AreaId areaLimit = world.areas.IdLimit();
    // The limit was read before the loop, so areas that get ids beyond it during these calls are
    // not visited. Ids without an area are skipped.
    for (AreaId area = 0; area < areaLimit; ++area) {
        if (GetArea(area)) CallNew({ValueTag::kArea, area});
    }
    // Goes from the highest id down: six turfs are visited as 5 to 0, and an empty map not at all.
    // The type is looked up at each visit, so a turf that an earlier New changed is judged by its
    // present type.
    for (TurfId turf = world.map.extent.TurfCount(); turf-- > 0;) {
        Type* type = GetTypeRecord(GetTurfTypeId(MakeTurfValue(turf)));
        if (type && GetTypeProcGroups(*type).hasNew) CallNew(MakeTurfValue(turf));
    }
    CreatePendingMapInstances();
    CallNew(kWorldValue);
}

// A kQuietStop adds no line of its own here, yet it shuts the server down like the other kinds.
void ReportLoadFailure(const LoadingException& failure) {
    if (failure.kind == LoadingException::Kind::kError) ServerLogPrintf("ORVAK Error: %s\n", failure.reason.c_str());
    if (failure.kind == LoadingException::Kind::kOutOfMemory) ReportOutOfMemory();
    MarkServerShutDown();
}

}  // namespace

void LoadWorldFile(const std::string& path, const LoadOptions& options) {
    // Set first, because the resource files and the write-back find their place through
    // world.path.
    world.path = path;
    world.fileHold = HoldWorldFile(path, platform::LockMode::kShared);
    try {
        const std::optional<std::string> bytes = ReadWholeFile(path);
        if (!bytes) {
            ServerLogPrintf("Tolvane: cannot open file %s\n", path.c_str());
            return MarkServerShutDown();
        }
        WorldFile file = ReadWorldFile(*bytes, options.executorOptions);
        AskAboutLibraries(file.header);
        InstallWorld(file, options);
        // Comes after the install, so a file that fails to install is not rewritten, and before
        // the start, so a failed write stops the world before its init proc runs.
        WriteBackRepairedFile(file);
    } catch (const LoadingException& failure) {
        return ReportLoadFailure(failure);
    } catch (const std::bad_alloc&) {
        return ReportLoadFailure({LoadingException::Kind::kOutOfMemory});
    }
    // The failures above have returned by now; this check holds back the start if something else
    // shut the server down during loading.
    if (!hosting.shutDown) StartLoadedWorld();
}

}  // namespace orvak::server
