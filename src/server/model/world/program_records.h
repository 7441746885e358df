#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "server/model/world/held_records.h"
#include "server/model/world/var_layout.h"
#include "world_format/code/proc_record.h"
#include "world_format/records/type_record.h"
#include "world_format/values/value_words.h"

// The compiled program as the running world holds it: the world file's records, with what is worked out from them.

namespace orvak::server {

/// The procs of one name that a type has, its own first and then each ancestor's.
struct ProcGroup {
    std::vector<ProcId> procs;
    bool isAlias = false;  ///< Named by the end of a proc's path, where the proc's own name has blanks for underscores.
};

struct ProcGroups {
    std::unordered_map<StringId, ProcGroup> byName;
    bool hasNew = false;
    bool hasDel = false;
};

struct Type : TypeRecord {
    // Filled by the loader.
    SimpleBounds bounds;
    float stepX = 0;
    float stepY = 0;
    float stepSize = 0;
    uint32_t treePosition = 0;  ///< In a walk that visits a type just before its descendants.
    uint32_t subtreeEnd = 0;

    // Worked out on first use, by the functions of types.h and `GetTypeAppearance`.
    std::unique_ptr<VarLayout> varLayout;
    std::unique_ptr<ProcGroups> procGroups;
    std::optional<std::vector<KeyedValue>> builtinVarInits;
    ValueTag baseTag = ValueTag::kNull;
    AppearanceId appearance = kNoId;

    std::unique_ptr<Attachment> prepared;  ///< The interpreter's.
};

struct ProcProfile {
    uint32_t calls = 0;
    std::chrono::microseconds real{};
    std::chrono::microseconds total{};
    std::chrono::microseconds self{};
    std::chrono::microseconds over{};
};

struct Proc : ProcRecord {
    std::unique_ptr<Attachment> prepared;  ///< The interpreter's.
    ProcProfile profile;
};

/// An obj or mob that the map places on a turf.
struct MapInstance {
    static constexpr uint8_t kCreated = 0;
    static constexpr uint8_t kPending = 1;

    Value loc;
    ResourceRefId resourceRef = kNoId;
    uint8_t state = kPending;  ///< A higher number counts down the passes until it is pending.
};

}  // namespace orvak::server
