#pragma once

#include <cstdint>
#include <optional>

#include "builder/names/access_paths.h"
#include "builder/syntax/syntax_node.h"
#include "builder/syntax/syntax_tree.h"
#include "world_format/records/world_flags.h"
#include "world_format/values/value.h"

namespace orvak::builder {

struct Generation;

enum class NameKind : uint8_t { kVar, kProc };

/// The places that have built-in vars and procs. Each also answers for the one it falls back to: a mob for a movable, a
/// movable for an atom, an atom for a datum, a proc for the globals.
enum class BuiltinOwner : uint8_t {
    kDatum,
    kAtom,
    kImage,
    kMovable,
    kMob,
    kTurf,
    kClient,
    kWorld,
    kSavefile,
    kList,
    kGlobal,
    kProc,
    kSetBlock,
    kSettingVars,  ///< The proc settings that can be read as vars of a proc reference.
};

/// What the use of a built-in asks of the world: the versions that it needs, and the world flags that it sets and
/// clears.
struct BuiltinNeeds {
    uint16_t server = 0;
    uint16_t client = 0;
    WorldFlags set;
    WorldFlags cleared;
    SecondWorldFlags secondSet;
    bool importsFiles = false;  ///< It is `client.Import`.
};

/// A built-in as a lookup found it, which is looked up again by its owner, name and kind.
struct KnownBuiltin {
    BuiltinOwner owner = BuiltinOwner::kDatum;
    Symbol name = Symbol::kNone;
    NameKind kind = NameKind::kVar;
    std::optional<AccessStep> step;  ///< Nothing when there is no such built-in.
    BuiltinNeeds needs;
};

/// The built-in with this name. Finding one raises the versions that the world needs and sets its world flags in the
/// compile's database.
std::optional<AccessStep> UseBuiltin(const Generation& compile, BuiltinOwner owner, Symbol name, NameKind kind);

/// The table of a root type; nothing for `/obj`, `/list` and every other node.
std::optional<BuiltinOwner> BuiltinOwnerOf(const RootTypes& types, const SyntaxNode& type);

/// What a built-in var of the type holds unless the project sets it; nothing when that is not known at compile time.
std::optional<Value> BuiltinVarDefault(SyntaxTree& tree, const SyntaxNode& type, Symbol name);

}  // namespace orvak::builder
