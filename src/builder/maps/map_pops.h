#pragma once

#include <array>
#include <optional>
#include <vector>

#include "builder/database/map_pop_table.h"
#include "builder/database/world_database.h"
#include "builder/definitions/constant_looks.h"
#include "builder/names/generation.h"
#include "world_format/records/type_record.h"

// Questions about map pops, and pops made from others. An unknown pop id is no error: it has no type and no edits.

namespace orvak::builder {

struct SyntaxNode;

/// A pop of null type without edits for an unknown id.
const MapPop& MapPopOrEmpty(const WorldDatabase& database, MapPopId pop);

/// The type's value of a built-in var that has no field in its record.
std::optional<Value> FindTypeInitValue(const WorldDatabase& database, const TypeRecord& type, StringId name);

/// The pop without edits of the type that the node defines. `kNoId` when there is none.
MapPopId PlainPopOfType(const WorldDatabase& database, const SyntaxNode* type);
/// The same for a type value or the text of a type's path under `root`; a pop value gives itself.
MapPopId ValueToMapPop(const Generation& compile, Value value);

/// Every pop of the same type, this one included, by ascending id.
std::vector<MapPopId> MapPopSiblings(const WorldDatabase& database, MapPopId pop);

/// `pixel_x`, `pixel_y`, `pixel_w`, `pixel_z`, `step_x` and `step_y`.
using PopOffsets = std::array<float, 6>;

/// The pop with these offsets. An offset that equals its type's needs no edit, and gets none.
MapPopId MapPopWithOffsets(WorldDatabase& database, MapPopId pop, const PopOffsets& offsets);
MapPopId MapPopWithoutOffsets(WorldDatabase& database, MapPopId pop);

// What the pop looks like: its edit where it has one, else its type's value.
ResourceId MapPopIcon(const WorldDatabase& database, MapPopId pop);
std::optional<TransformElements> MapPopTransform(const WorldDatabase& database, MapPopId pop);
/// Nothing when a plain colour and alpha say it all.
std::optional<ColorMatrix> MapPopColorMatrix(const WorldDatabase& database, MapPopId pop);

/// A turf that lies beneath another is only a picture, and no init proc runs for it. This gives the pop of a type
/// derived from the turf's that has the edits built in.
MapPopId MapPopToWorldPop(WorldDatabase& database, Reporter& report, MapPopId pop);

}  // namespace orvak::builder
