#pragma once

#include <span>

#include "builder/database/world_database.h"
#include "world_format/records/map_records.h"
#include "world_format/values/world_stream.h"

namespace orvak::builder {

/// Writes the size of the texts and the eight tables of a world file from the database. `pops` is the last of them.
void WriteWorldTables(WorldDatabase& database, std::span<const ResourceRef> pops, WorldWriter& writer);

}  // namespace orvak::builder
