#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "builder/names/access_paths.h"
#include "builder/names/builtin_names.h"
#include "builder/names/node_table.h"
#include "builder/syntax/declarations.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/values/ids.h"

namespace orvak::builder {

struct Generation;

/// What the name lookup remembers about one tree. The compile owns it; the lookups below find it, with the tree, the
/// database and the reporter, in the `Generation` that they are given.
struct NameTables {
    struct Declaration {
        Symbol name;
        bool isProc;
        uint32_t blockIndex;  ///< Of the block that holds it, among the children of the scope.
        NodeLink node;
    };

    /// The declarations in the blocks of one node, by name and then in source order.
    struct Scope {
        size_t childCount = 0;  ///< The table is out of date when the owner has more.
        std::vector<Declaration> declarations;
    };

    /// By the node whose blocks they are.
    NodeTable<Scope> scopes;

    /// For `:`: by name and then by type, some member of that type or of one that derives from it. Built on first use.
    using Members = std::unordered_map<Symbol, std::unordered_map<const SyntaxNode*, SyntaxNode*>>;
    Members memberVars;
    Members memberProcs;
    bool hasMembers = false;

    AccessPathTable accessPaths;

    /// The steps of the resolved declarations that access paths reached last, by a few bits of their address: the
    /// code of a type names the same few again and again.
    static constexpr size_t kRecentSteps = 1024;
    std::array<std::pair<const SyntaxNode*, AccessStep>, kRecentSteps> recentSteps{};

    /// The scope tables found last, by a few bits of their node's address: a walk outward meets the same few again
    /// and again.
    static constexpr size_t kRecentScopes = 64;
    std::array<std::pair<const SyntaxNode*, Scope*>, kRecentScopes> recentScopes{};

    /// The built-ins looked up last, by a few bits of their owner, name and kind: a project uses the same few again
    /// and again, and each is found in tables that are searched in turn.
    static constexpr size_t kRecentBuiltins = 64;
    std::array<std::optional<KnownBuiltin>, kRecentBuiltins> recentBuiltins{};

    /// The `src` steps of the procs whose code was bound last, by a few bits of their address.
    static constexpr size_t kRecentProcs = 64;
    std::array<std::pair<const SyntaxNode*, AccessStep>, kRecentProcs> recentSources{};

    /// Room for the steps of the path being bound, which each binding borrows and gives back: nearly every name in
    /// code is bound, and so needs no room of its own.
    std::vector<AccessStep> bindingSteps;
};

/// Has the tables for `:` built anew. Due once the parent types are assigned.
void BuildDeclarationTables(NameTables& names);

/// A declaration or a built-in.
struct FoundName {
    SyntaxNode* declaration = nullptr;  ///< Null for a built-in.
    AccessStep builtin;                 ///< Of a built-in. Its type is null when the project lacks that type.
    DeclarationScope scope = DeclarationScope::kNone;
    const SyntaxNode* srcProc = nullptr;  ///< Found in a type from inside this proc of it, whose `src` holds it.
};

struct LookupOptions {
    NameKind kind = NameKind::kVar;
    bool allowGlobals = true;
    bool acceptForward = true;  ///< A var that is declared after its use counts, with a warning.
    const SyntaxNode* excluded = nullptr;
};

/// Searches the blocks around `start`, then its type and that type's ancestors, then the root.
std::optional<FoundName> LookupName(const Generation& compile, const SyntaxNode& start, Symbol name,
                                    LookupOptions options);

/// The left side of a line in a `set` block, which names a setting before anything else.
bool IsSettingName(const SyntaxNode& node);

/// For `:`: the built-in of whichever root type has one with this name.
std::optional<AccessStep> FindBuiltinOfAnyType(const Generation& compile, Symbol name, NameKind kind);

/// For `:`: a member of the type or of any type that derives from it; null when there is none.
SyntaxNode* FindMemberInSubtypes(const Generation& compile, const SyntaxNode& type, Symbol name, NameKind kind);

/// Whether the use stands before the declaration in a place where order matters.
bool IsForwardReference(const SyntaxNode& use, const SyntaxNode& declaration);

/// Another definition of the name that a node defines.
struct EarlierDefinition {
    bool found = false;
    bool notReady = false;       ///< There is one, but it is not resolved yet; `found` is false.
    SyntaxNode* node = nullptr;  ///< Null for a built-in.
    VarFlags flags;
};

/// The proc that a proc definition overrides or duplicates: one declared under `proc` or `verb`, or a built-in.
EarlierDefinition ResolveProcDeclaration(const Generation& compile, const SyntaxNode& proc);

/// The var of the same scope kind that a var declaration duplicates.
EarlierDefinition ResolveVarDeclaration(const Generation& compile, const SyntaxNode& var);

/// The declaration of the var with this name as seen from `scope`; null for none or a built-in.
SyntaxNode* ResolveAs(const Generation& compile, const SyntaxNode& scope, Symbol name);

/// The var of a type, declared or built in; nothing when it has none or the declaration is not resolved.
std::optional<AccessStep> LookupVarOfType(const Generation& compile, Symbol name, const SyntaxNode& type);

/// The built-in var or proc that the name means in `scope`.
std::optional<AccessStep> LookupBuiltinVar(const Generation& compile, const SyntaxNode& scope, Symbol name);

/// The nearest definition or override of the proc, in the type or its ancestors; null when there is none.
SyntaxNode* FindProcDefinition(const Generation& compile, const SyntaxNode& type, Symbol name);

/// What gives the name its meaning in the type or its ancestors: the nearest var declaration or `name = value`
/// statement, else the nearest proc definition; null when there is none.
SyntaxNode* FindDeclaration(const Generation& compile, const SyntaxNode& type, Symbol name);

/// Appends the ids of the procs and verbs that the type defines or overrides, last first. A null list means that the
/// type may have none. True when one of them is not resolved yet, and the caller must try again later.
[[nodiscard]] bool CollectTypeProcs(const Generation& compile, const SyntaxNode& type, std::vector<ProcId>* procs,
                                    std::vector<ProcId>* verbs);

}  // namespace orvak::builder
