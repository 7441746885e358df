#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/resources/cache_file.h"
#include "world_format/code/proc_record.h"
#include "world_format/records/map_records.h"
#include "world_format/records/type_record.h"
#include "world_format/records/world_header.h"
#include "world_format/records/world_settings.h"

namespace orvak::server {

/// A compiled world, read to its end and checked before any of it reaches the running world.
struct WorldFile {
    /// Something that the map puts on a turf.
    struct Placement {
        uint32_t cell;
        ResourceRefId instance;
    };

    WorldHeader header;
    MapSize mapSize;
    std::vector<MapRun> mapRuns;    ///< They cover the map exactly.
    std::vector<TypeRecord> types;  ///< None is its own ancestor.
    std::vector<MobTypeRecord> mobTypes;
    std::vector<std::string> strings;
    std::vector<std::vector<uint32_t>> idArrays;
    std::vector<ProcRecord> procs;
    std::vector<VarDefRecord> varDefs;
    IdArrayId globalVars = kNoId;
    std::vector<ProcId> argumentProcs;
    std::vector<ResourceRef> resourceRefs;
    std::vector<Placement> placements;
    WorldSettings settings;
    std::vector<CacheFile> resources;

    /// When the file's line ends were damaged: what it should have held.
    std::optional<std::string> repairedBytes;
};

/// Throws `LoadingException`. With `executorOptions`, the file's executor line must carry exactly those.
WorldFile ReadWorldFile(std::string_view bytes, const std::optional<std::string>& executorOptions);

}  // namespace orvak::server
