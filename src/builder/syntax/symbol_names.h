#pragma once

#include "lexer/symbol.h"

namespace orvak::builder {

/// The name of a symbol in the lexer of the running compile. The tree's own texts need it; the driver, which owns the
/// lexer, defines it.
const char* SymbolName(Symbol symbol);

}  // namespace orvak::builder
