#pragma once

#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/values/ids.h"

namespace orvak::builder {

/// Turns each `parent_type = /path` into the links between the two types, and makes `/datum` the parent of every other
/// top-level type that can have one. Afterwards no chain of parent types is a cycle. Does nothing the second time.
void AssignParentTypes(const Generation& compile);

/// The kind of value that the type's path is, which the root type that it derives from decides. `kNone` for a node that
/// is no type.
ValueKind FamilyOfType(const Generation& compile, const SyntaxNode& type);

/// Whether the node can open a type's block: it is a name and nothing more. Reports what else it is.
bool CheckTypeNodeForm(const Generation& compile, const SyntaxNode& type);

/// The id of a resolved type's record, which for a mob is not the word in its cell. `kNoId` for any other node.
TypeId TypeIdOfNode(const Generation& compile, const SyntaxNode& type);

}  // namespace orvak::builder
