/*
 * Works out the type tree and each type's default bounds and steps in the global `world`. The
 * types are first numbered depth-first, and the pass then follows that order, so a parent's values
 * are settled before its children copy them. A type's own hard vars go over the copied values.
 * Flattening and naming the init procs comes last.
 */
#include "server/host/type_pass.h"

#include <vector>

#include "server/host/init_procs.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/world/world.h"
#include "utils/numbers/conversions.h"
#include "world_format/values/value_words.h"

namespace orvak::server {
namespace {

using ChildLists = std::vector<std::vector<TypeId>>;

// A type's subtree is the half-open range from `treePosition` to `subtreeEnd`. A root with two
// childless children gets 0 to 3, and they get 1 to 2 and 2 to 3.
void NumberSubtree(TypeId id, const ChildLists& children) {
    Type& type = world.types[id];
    type.treePosition = static_cast<uint32_t>(world.typesInTreeOrder.size());
    world.typesInTreeOrder.push_back(id);
    for (const TypeId child : children[id]) NumberSubtree(child, children);
    type.subtreeEnd = static_cast<uint32_t>(world.typesInTreeOrder.size());
}

/// Puts each type just before its descendants, which makes a subtype test two comparisons.
void NumberTypeTree() {
    ChildLists children(world.types.size());
    std::vector<TypeId> roots;
    for (TypeId id = 0; id < world.types.size(); ++id) {
        const TypeId parent = world.types[id].parent;
        // A parent indexes `children` unchecked, which relies on `CheckTypeTree` having refused
        // ids out of range at load.
        if (id != kNoId) (parent == kNoId ? roots : children[parent]).push_back(id);
    }
    for (const TypeId root : roots) NumberSubtree(root, children);
}

void InheritBounds(Type& type) {
    const Type* parent = GetTypeRecord(type.parent);
    type.bounds = parent ? parent->bounds : world.tile.TileBounds();
    type.stepX = parent ? parent->stepX : 0;
    type.stepY = parent ? parent->stepY : 0;
    type.stepSize = parent ? parent->stepSize : static_cast<float>(world.tile.iconWidth);
}

void ApplyBoundsVar(Type& type, StringId name, Value value) {
    const float number = ValueToFloat(value);
    switch (name) {
        // Bounds that do not parse leave the inherited ones in place.
        case FixedName::kBounds: type.bounds = ParseBoundsValue(value).value_or(type.bounds); return;
        case FixedName::kStepX: type.stepX = number; return;
        case FixedName::kStepY: type.stepY = number; return;
        case FixedName::kStepSize: type.stepSize = number; return;
    }
    // For the single parts a value that is no number keeps what was inherited, while the steps
    // above take whatever `ValueToFloat` gives.
    if (!value.IsNumber()) return;
    switch (name) {
        case FixedName::kBoundX: type.bounds.pos.x = FloatToInt16Clamped(number); return;
        case FixedName::kBoundY: type.bounds.pos.y = FloatToInt16Clamped(number); return;
        case FixedName::kBoundWidth: type.bounds.size.w = FloatToU16Clamped(number); return;
        case FixedName::kBoundHeight: type.bounds.size.h = FloatToU16Clamped(number); return;
    }
}

}  // namespace

void OptimizeWorldTypes() {
    NumberTypeTree();
    for (const TypeId id : world.typesInTreeOrder) {
        Type& type = world.types[id];
        InheritBounds(type);
        for (const auto [name, value] : DecodeKeyedValues(IdArrayItems(type.hardVars)))
            ApplyBoundsVar(type, name, value);
    }
    FlattenInitProcs();
    NameInitProcs();
}

}  // namespace orvak::server
