#pragma once

#include <optional>

#include "lexer/symbol.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {

/// The fixed name that a predefined symbol spells, if one does. A symbol and a fixed name are the same name when their
/// texts are the same, so the built-in tables are written in fixed names alone.
std::optional<FixedName> FixedNameOf(Symbol symbol);

/// The predefined symbol that spells a fixed name; `Symbol::kNone` when none does.
Symbol SymbolOf(FixedName name);

}  // namespace orvak::builder
