#pragma once

#include <cstdint>

namespace orvak::builder {

/// What the definitions pass has found a node to be, and so what the word of its `ValueCell` holds. The kinds without
/// a comment only serve to name what an error expected.
enum class ValueKind : uint8_t {
    kNone = 0,       ///< A statement, an operator, a structural node.
    kText = 1,       ///< A string id.
    kObjType = 3,    ///< A type id.
    kImageType = 4,  ///< A type id.
    kTurfType = 5,   ///< A type id.
    kInteger = 6,    ///< The number itself, 0 to 65535.
    kFloat = 7,      ///< The bits of any other number.
    kProc = 8,       ///< A proc id.
    kInstruction = 9,
    kMobType = 10,   ///< A mob-type id.
    kIdArray = 11,   ///< An id-array id.
    kAreaType = 12,  ///< A type id.
    kLink = 13,
    kFile = 14,      ///< A resource id.
    kFixedVar = 15,  ///< A special variable code or the id of a built-in var.
    kMap = 16,
    kVarDef = 17,        ///< A declaration: the id of its var definition.
    kVarRef = 18,        ///< A use of a var or proc: the id of its access path.
    kDatumType = 19,     ///< A type id.
    kSavefileType = 20,  ///< Nothing.
    kClientType = 21,    ///< A type id.
    kListType = 22,      ///< Nothing.
    kModifiedType = 23,  ///< The map pop id of a type with var overrides.
};

/// How error messages call it.
const char* ValueKindName(ValueKind kind);

}  // namespace orvak::builder
