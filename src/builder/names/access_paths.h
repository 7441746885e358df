#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

#include "builder/syntax/declarations.h"
#include "builder/syntax/syntax_node.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/containers/intern_index.h"
#include "utils/containers/stores/stable_array.h"
#include "world_format/values/ids.h"

namespace orvak::builder {

struct Generation;
struct NameTables;

struct AccessStep {
    /// With `VarFlag::kBuiltin` or `kLeftValue` a fixed name or special variable code; else a var definition's or a
    /// proc's id. `..()` is `FixedName::kCall` with `kProc`, and `.()` the same with `kVerb`.
    uint32_t id = kNoId;
    VarFlags flags;
    SyntaxNode* type = nullptr;  ///< Of its value: the root when none was declared, null for `$loc`, `.` and `..`.

    friend bool operator==(const AccessStep&, const AccessStep&) = default;
};

/// The way to a var or proc: `usr.client.mob` has three steps. A bare member of `src` has `src` as its first. Its
/// steps belong to the table that interned it.
using AccessPath = std::span<const AccessStep>;
using AccessPathId = uint32_t;

/// Equal paths share one id and one record, which stays where it is.
class AccessPathTable {
public:
    /// `kNoId` when the table is full.
    AccessPathId Intern(std::span<const AccessStep> steps);

    /// Null for `kNoId` and for an id not given out.
    const AccessPath* Get(AccessPathId id) const;

private:
    StableArray<AccessPath> paths;
    /// The steps of all paths, each path's side by side. They stay where they are while the table lives, and move
    /// with it.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> stepMemory =
        std::make_unique<std::pmr::monotonic_buffer_resource>();
    InternIndex index;

    /// The paths interned last, by a few bits of their hash: the code of a proc names the same few again and again,
    /// and these are at hand where the index of a large project is not.
    struct Recent {
        uint32_t hash = 0;
        AccessPathId id = kNoId;
    };
    static constexpr size_t kRecentPaths = 256;
    std::array<Recent, kRecentPaths> recent{};
};

/// The access path of a node of kind `kVarRef`, from the compile's table; null for any other.
const AccessPath* GetAccessPath(const NameTables& names, const SyntaxNode& node);

/// The one step that reaches a declared var or proc from its own scope. Its type is null when there is no such type.
AccessStep DeclarationStep(const Generation& compile, const SyntaxNode& declaration);

/// `src`, for the code of this proc.
AccessStep SrcStep(const Generation& compile, const SyntaxNode& proc);

// The id of the built-in X when the node is exactly X, `usr.X`, `usr.client.X` or `world.X`; else `kNoId`.
uint32_t BuiltinVarOf(const NameTables& names, const SyntaxNode& node);
uint32_t UsrFieldOf(const NameTables& names, const SyntaxNode& node);
/// Of a built-in var of the proc's own `src`, written with `src.` or without.
uint32_t SrcFieldOf(const NameTables& names, const SyntaxNode& node);
uint32_t UsrClientFieldOf(const NameTables& names, const SyntaxNode& node);
uint32_t WorldFieldOf(const NameTables& names, const SyntaxNode& node);

enum class ReferenceStatus : uint8_t {
    kResolved,
    kNotReady,  ///< It needs a declaration that the definitions pass has not resolved yet.
    kTypePath,  ///< It starts with `/`, `.` or `:`, so it names a type or nothing.
    kUndefinedProc,
    kUndefinedVar,
    kUndefinedTypeMember,  ///< `type::name` names nothing of the type; the code generator reports it.
    kTooManyVars,
};

struct ResolvedReference {
    ReferenceStatus status;
    AccessPathId id = kNoId;
};

/// Binds the names of the node's path literal, as seen from the node. Using a built-in raises the versions that the
/// world needs.
ResolvedReference ResolveReference(const Generation& compile, const SyntaxNode& node);

/// The type or proc that the left operand of a `::` names outright; null when it is a var or an expression.
SyntaxNode* ResolveStaticPath(const Generation& compile, const SyntaxNode& operand);

}  // namespace orvak::builder
