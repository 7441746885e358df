#pragma once

#include <span>

#include "builder/names/access_paths.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/code/var_reference.h"

// Questions about an operand that need no code to answer, from the access paths in the compile's name tables. Each
// looks through aliases.

namespace orvak::builder {

/// Whether the path ends in a member of an object, rather than in a variable that stands by itself.
bool NeedsOwner(std::span<const AccessStep> path);

bool IsGlobalVar(const NameTables& names, const SyntaxNode& operand);
bool IsSingleVar(const NameTables& names, const SyntaxNode& operand, VarCode code);

/// The operators whose result may be a variable.
bool IsPlaceOperator(Symbol symbol);

bool IsAssignable(const NameTables& names, const SyntaxNode& operand);

/// Whether `&` applies.
bool IsPointerTarget(const NameTables& names, const SyntaxNode& operand);

/// Whether evaluating it once is as good as evaluating it twice.
bool IsPureExpression(const SyntaxNode& operand);

bool SameTree(const SyntaxNode& a, const SyntaxNode& b);

// Whether evaluating it may overwrite the frame's chain object, or its index value.
bool UsesChainRegister(const NameTables& names, const SyntaxNode& operand);
bool UsesIndexRegister(const SyntaxNode& operand);

/// Whether it holds a call of any kind, other than those that only format a text or name a way of output.
bool ContainsCall(const SyntaxNode& operand);

}  // namespace orvak::builder
