#pragma once

#include <cstddef>
#include <vector>

#include "builder/database/id_index.h"
#include "world_format/values/input_type.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// What a declaration's `as` and `in` clauses allow. Only the map editor asks.
struct VarInfo {
    bool hasValueList = false;
    bool hasRange = false;
    bool isShared = false;  ///< Global or const: no instance has its own.
    bool isTmp = false;
    InputTypes inputTypes;
    float low = 0;
    float high = 0;
    std::vector<Value> allowedValues;

    friend bool operator==(const VarInfo&, const VarInfo&) = default;
};

struct VarDefinition {
    StringId name = kNoId;
    Value value;            ///< The initial one, if it is a constant.
    bool isGlobal = false;  ///< Constants are, too.
    bool isConst = false;
    VarInfo info;

    friend bool operator==(const VarDefinition&, const VarDefinition&) = default;
};

struct VarDefinitionHash {
    size_t operator()(const VarDefinition& definition) const {
        return MixHash(MixHash(0, definition.name), definition.value.Bits());
    }
};

}  // namespace orvak::builder
