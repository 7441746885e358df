#pragma once

#include <vector>

#include "api/zalk_builder.h"
#include "builder/database/world_database.h"
#include "builder/names/generation.h"
#include "world_format/records/map_records.h"

namespace orvak::builder {

/// The host's map as the records of a world file.
struct MapSection {
    MapSize size;
    std::vector<MapRun> runs;
    std::vector<MapPlacement> placements;
};

/// Reads every cell once. Underlays add id arrays, types and pops to the database, so this comes before the width of
/// the file's ids is chosen.
MapSection BuildMapSection(const Generation& compile, ZalkBuilder& host);

}  // namespace orvak::builder
