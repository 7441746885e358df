#pragma once

#include <cstdint>

namespace orvak {

// Indexes into a world's tables, the same in the compiler, the world file and the server.
using StringId = uint32_t;
using TypeId = uint32_t;
using MobTypeId = uint32_t;
using ProcId = uint32_t;
using IdArrayId = uint32_t;
using VarDefId = uint32_t;
using ResourceRefId = uint32_t;
using ResourceId = uint32_t;

/// "None" in every table, whatever the width of the field. Tables that grow beyond it skip it.
inline constexpr uint32_t kNoId = 0xFFFF;

/// No table holds more ids than this: a value in compiled code carries 24 bits of id.
inline constexpr uint32_t kMaxTableSize = 0xFFFFFF;

}  // namespace orvak
