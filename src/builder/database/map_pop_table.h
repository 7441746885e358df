#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "builder/database/intern_table.h"
#include "world_format/values/value_words.h"

namespace orvak::builder {

using MapPopId = ResourceRefId;

/// One thing that a map cell can hold: a type or an icon file, with edits of its vars.
struct MapPop {
    Value type;
    std::vector<KeyedValue> overrides;  ///< By the var's name id.

    friend bool operator==(const MapPop&, const MapPop&) = default;
};

struct MapPopHash {
    size_t operator()(const MapPop& pop) const;
};

/// The pop's edit of the var.
std::optional<Value> FindPopVar(const MapPop& pop, StringId name);

/// The map pops of a world. The order of a pop's edits does not tell it from another; of two edits of one var the later
/// holds. One id belongs to the editor's scratch pop, which is overwritten in place and shared with nothing.
class MapPopTable : private InternTable<MapPop, MapPopHash> {
public:
    using InternTable::Get;
    using InternTable::Size;

    MapPopId Add(MapPop pop);
    /// `kNoId` when no equal pop was added.
    MapPopId Find(MapPop pop) const;

    /// Gives a pop other contents under its id, and so changes every cell that holds it. Not for the scratch pop.
    void Overwrite(MapPopId id, MapPop pop);

    /// `kNoId` until there is one.
    MapPopId TemporaryId() const { return temporary; }
    MapPopId SetTemporary(MapPop pop);

private:
    MapPopId temporary = kNoId;
};

}  // namespace orvak::builder
