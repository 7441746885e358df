#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "builder/names/builtin_names.h"
#include "builder/syntax/declarations.h"
#include "world_format/code/var_reference.h"
#include "world_format/records/builtin_vars.h"
#include "world_format/records/world_flags.h"

namespace orvak::builder {

/// A built-in proc, and what using it asks of the world.
struct BuiltinProc {
    FixedName name;
    uint16_t serverNeeds = 0;
    uint16_t clientNeeds = 0;
    WorldFlags setFlags = {};
    SecondWorldFlags setSecondFlags = {};

    constexpr BuiltinProc Sets(WorldFlags value) const {
        BuiltinProc changed = *this;
        changed.setFlags |= value;
        return changed;
    }
    constexpr BuiltinProc Sets(SecondWorldFlags value) const {
        BuiltinProc changed = *this;
        changed.setSecondFlags |= value;
        return changed;
    }
    constexpr BuiltinProc Needs(uint16_t server, uint16_t client = 0) const {
        BuiltinProc changed = *this;
        changed.serverNeeds = server;
        changed.clientNeeds = client;
        return changed;
    }
};

/// A name that compiled code reaches by a special variable code: the globals, and the names of a proc body and of a
/// `set` block.
struct SpecialName {
    Symbol name;
    VarCode code;
    VarFlags flags = {};
    Symbol type = Symbol::kNone;  ///< The top-level type of its value.
};

/// Where one place looks for its built-ins before it falls back to another.
struct BuiltinTable {
    std::optional<VarOwner> varOwner = {};  ///< Whose rows of the shared table of built-in vars it has.
    bool isImage = false;
    std::span<const BuiltinProc> procs = {};
    std::span<const SpecialName> specialNames = {};
    std::span<const FixedName> plainVars = {};  ///< Vars with nothing but a name.
    std::optional<BuiltinOwner> fallback = {};
};

BuiltinTable GetBuiltinTable(BuiltinOwner owner);

}  // namespace orvak::builder
