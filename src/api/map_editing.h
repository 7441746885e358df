#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/containers/flags.h"
#include "world_format/values/value.h"

// What the map editor holds of the compiler's: a node of the object tree that it looks at, and the vars of a map pop
// that its user edits.

namespace orvak {

namespace builder {
struct Generation;
}

/// What kind of node the object-tree probe stands on. The bits are those that the front end tests.
enum class NodeKindFlag : uint32_t {
    kHasChildren = 0x1,
    kMap = 0x2,
    kMob = 0x4,
    kObj = 0x8,
    kTurf = 0x10,
    kArea = 0x20,
    kPlaceable = 0x40,  ///< Can stand on a map.
    kType = 0x80,
    kProc = 0x100,
    kVar = 0x200,
};

using NodeKindFlags = Flags<NodeKindFlag>;

/// The probe's node: where it was written and what it is.
struct NodeInfo {
    uint32_t line = 0;           ///< 0 for the built-in definitions and the command-line macros.
    const char* file = nullptr;  ///< From the project's folder; null when the node has no source file.
    NodeKindFlags flags;
};

/// How a var may be edited. Fixed when the var first joins a buffer. Several are combinations of bits.
enum class EditType : uint32_t {
    kNone = 0,
    kText = 0x1,
    kNumber = 0x2,
    kInteger = 0x4,
    kFileKinds = 0x70,
    kMatrix = 0x100,
    kColor = 0x200,
    kNamedValues = 0x1000,  ///< Shows as the name of its number.
    kBitFlags = 0x2000,     ///< Shows as the names of its bits.
    kChoice = 0x4001,       ///< One of `choices`.
    kTypeList = 0x4008,     ///< A list of types, as map pops.
    kValueList = 0x4400,
    kIntegerRange = 0x8000,  ///< A whole number from `low` to `high`.
    kNullAllowed = 0x10000,
};

using EditTypes = Flags<EditType>;

/// What the data of a var holds now.
enum class ValueClass : uint32_t {
    kUnset = 0,
    kText = 1,
    kNumber = 2,
    kInteger = 4,  ///< In `word`.
    kWholeNumber = 6,
    kFile = 0x70,
    kColor = 512,     ///< A packed colour in `word`.
    kNone = 0x10000,  ///< The text alone counts.
    kConstruction = 0x20000,
    kPopIds = 0x4008,  ///< In `pops`.
    kFloats = 0x4080,  ///< In `numbers`.
    kValues = 0x4400,  ///< In `values`.
};

enum class VarEditFlag : uint8_t {
    kModified = 1,
    kReadOnly = 2,
    kTmp = 4,
};

using VarEditFlags = Flags<VarEditFlag>;

/// A name that stands for a number, or for a bit of a set of flags.
struct NamedNumber {
    const char* name;  ///< Null for a bit without a name.
    uint32_t number;
};

/// One var of a map pop in the editor's hands: its value as the text of a constant, and what that text may become.
struct VarEditBuf {
    /// Set in each `ValueClass` whose data lies in a vector of the buffer's own.
    static constexpr uint32_t kOwnedDataBit = 0x4000;

    /// Blank but for the name.
    void Init(std::string_view varName);
    void AssignVal(const char* text);
    void AttachVal(std::string text) { val = std::move(text); }
    void Copy(const VarEditBuf& other) { *this = other; }
    void Free();
    void FreeData();
    /// Drops the choices of a choice var.
    void FreeType();
    /// Writes `val` anew from the data, for the kinds of data that have a text of their own.
    void SanitizeVal(const builder::Generation& compile);

    bool IsModified() const { return flags.Has(VarEditFlag::kModified); }
    bool HasOwnedData() const { return (ToUnderlying(valueClass) & kOwnedDataBit) != 0; }

    std::string name;
    std::optional<std::string> val;
    uint8_t level = 0;  ///< How general the declaring type is; 0 for the most general.
    VarEditFlags flags;
    EditTypes editType;
    ValueClass valueClass = ValueClass::kUnset;

    std::vector<std::string> choices;    ///< For `EditType::kChoice`.
    std::span<const NamedNumber> names;  ///< For `kNamedValues` and `kBitFlags`: a fixed table.
    int32_t low = 0;                     ///< For `kIntegerRange`.
    int32_t high = 0;
    uint32_t word = 0;           ///< An integer or a packed colour.
    std::vector<uint32_t> pops;  ///< For `ValueClass::kPopIds`.
    std::vector<float> numbers;  ///< For `ValueClass::kFloats`.
    std::vector<Value> values;   ///< For `ValueClass::kValues`.
};

/// The editable vars of one map pop. It belongs to the front end from `ZalkBuilder::GetMapPopEditBuf` to
/// `ZalkBuilder::FreeMapPopEditBuf`.
struct MapPopEditBuf {
    /// Null when there is no such var.
    VarEditBuf* Find(std::string_view name);

    uint32_t pop = kNoId;
    bool temporary = false;  ///< Compiling writes into the editor's scratch pop.
    std::vector<VarEditBuf> vars;
    std::vector<std::string> ancestors;  ///< Type paths from the most general to the pop's own type.
};

}  // namespace orvak
