#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "builder/names/builtin_names.h"
#include "builder/syntax/declarations.h"
#include "world_format/records/world_flags.h"

namespace orvak::builder {

/// A built-in var or proc, and what using it asks of the world.
struct Builtin {
    Symbol name;
    uint32_t id;
    VarFlags flags = {};
    Symbol type = Symbol::kNone;  ///< The top-level type of its value.
    uint16_t serverVersion = 0;
    uint16_t clientVersion = 0;
    WorldFlags setFlags = {};
    WorldFlags clearedFlags = {};
    SecondWorldFlags setSecondFlags = {};

    // For writing the tables. The helper stands first, since clang will not call a template defined further down
    // while it evaluates a constant.
    template <typename Field>
    constexpr Builtin Changed(Field Builtin::*field, Field value) const {
        Builtin changed = *this;
        changed.*field = value;
        return changed;
    }

    constexpr Builtin With(VarFlags value) const { return Changed(&Builtin::flags, value); }
    constexpr Builtin Of(Symbol value) const { return Changed(&Builtin::type, value); }
    constexpr Builtin Sets(WorldFlags value) const { return Changed(&Builtin::setFlags, value); }
    constexpr Builtin Sets(SecondWorldFlags value) const { return Changed(&Builtin::setSecondFlags, value); }
    constexpr Builtin Clears(WorldFlags value) const { return Changed(&Builtin::clearedFlags, value); }
    constexpr Builtin Needs(uint16_t server, uint16_t client = 0) const {
        return Changed(&Builtin::serverVersion, server).Changed(&Builtin::clientVersion, client);
    }
};

struct BuiltinTable {
    std::span<const Builtin> vars = {};
    std::span<const Builtin> procs = {};
    std::optional<BuiltinOwner> fallback = {};
};

BuiltinTable GetBuiltinTable(BuiltinOwner owner);

}  // namespace orvak::builder
