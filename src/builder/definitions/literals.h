#pragma once

#include <optional>

#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// What an operand or statement stands for, once its children are resolved: a text, number or file is entered, a path
/// is bound, and anything else stands for nothing. Nothing while it needs a definition that is not resolved yet.
std::optional<ValueCell> ResolveLiteral(const Generation& compile, SyntaxNode& node);

}  // namespace orvak::builder
