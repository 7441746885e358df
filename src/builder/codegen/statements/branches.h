#pragma once

#include <span>

#include "builder/codegen/node_compiler.h"

// Code that jumps through a table to one of several branches: `switch`, `pick` and the `rand` statement.

namespace orvak::builder {

struct Branch {
    SyntaxNode* node = nullptr;
    PatchList entries = {};  ///< The table's operands that lead to it.
};

/// Compiles the branches after their table, each followed by a jump past the last.
void CompileBranches(CodeGen& gen, std::span<const Branch> branches, void (*compile)(CodeGen&, SyntaxNode&));

SyntaxNode& CompileSwitch(CodeGen& gen, SyntaxNode& node);

}  // namespace orvak::builder
