#pragma once

#include <optional>
#include <vector>

#include "builder/database/map_pop_table.h"
#include "builder/database/world_database.h"
#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/records/type_record.h"

// A map pop's value of a var, as the editor draws it: the pop's own edit, else what its type says.

namespace orvak::builder {

struct PopLook {
    PopLook(const WorldDatabase& database, MapPopId id);

    /// The pop's edit of the var.
    std::optional<Value> Edit(StringId name) const { return FindPopVar(pop, name); }
    /// Its edit, else its type's initial value of a var that has no field in the type's record.
    std::optional<Value> EditOrInitial(StringId name) const;

    const WorldDatabase& database;
    const MapPop& pop;
    const TypeRecord* type;  ///< Null for an unknown pop and for a file.
};

/// The pops of the elements of a `list()` or `new /list()`, `kNoId` for those that are no type; nothing for any other
/// value.
std::optional<std::vector<MapPopId>> PopsOfList(const Generation& compile, Value value);

}  // namespace orvak::builder
