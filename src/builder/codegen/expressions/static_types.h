#pragma once

#include <optional>
#include <string_view>

#include "builder/codegen/code_gen.h"
#include "builder/syntax/declarations.h"
#include "world_format/values/input_type.h"
#include "world_format/values/value.h"

// What is known about types while compiling: for `new` without a type, `istype` of one argument, `::` and `nameof`.

namespace orvak::builder {

/// What a var was declared to hold.
struct VarType {
    VarFlags flags;
    const SyntaxNode* type = nullptr;

    /// The type path; `/list` for any list. Nothing when no type was declared.
    std::optional<Value> AsValue() const;
};

/// The kinds of atom among the flags, as `as` would name them.
InputTypes AtomInputTypesOf(VarFlags flags);

/// Of the var that the operand ends in. Without flags or type if it is no var.
VarType DeclaredTypeOf(const NameTables& names, const SyntaxNode& operand);

/// Pushes the declared type of the var that the operand ends in, or reports that it has none.
void CompileDeclaredType(CodeGen& gen, const SyntaxNode& operand);

/// The declared type of the var that `node` is assigned to. Nothing, with an error, when there is none.
std::optional<Value> ImpliedType(const Generation& compile, const SyntaxNode& node);

/// The definition in whose body the node stands; null outside procs.
SyntaxNode* EnclosingProc(const SyntaxNode& node);

/// The type or proc that an operand names at compile time; null when that is only known at run time.
const SyntaxNode* StaticTypeOf(CodeGen& gen, SyntaxNode& operand);

/// The last name of a path literal; `kNone` for any other node.
Symbol LastNameOf(const SyntaxNode& node);

/// What `nameof` gives; empty when the operand has no name.
std::string_view NameOfExpression(CodeGen& gen, SyntaxNode& operand);

}  // namespace orvak::builder
