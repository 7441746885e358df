/*
 * Answers questions about types from the syntax tree while code is being compiled. One route gives
 * the declared type of a var, found through its access path or by climbing from a node to the
 * assignment around it. The other gives the static type of an operand, which is the definition
 * node that it names. `VarType::AsValue` turns a declared type into a constant, and a type that is
 * the root node counts there as no type. A null node or an empty optional means unknown, and some
 * lookups have then already reported an error.
 */
#include "builder/codegen/expressions/static_types.h"

#include "builder/codegen/node_compiler.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/constants.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/syntax_tree.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {
namespace {

VarType TypeOfDeclaration(const Generation& compile, const SyntaxNode& clause) {
    // An initial value may hang below anonymous nodes, which are passed over until a named
    // declaration or the root is reached.
    const SyntaxNode* declaration = clause.parent;
    while (declaration->IsAnonymous() && !declaration->IsRoot()) declaration = declaration->parent;
    const DeclaredType declared = VarTypeFlags(compile.tree, *declaration);
    return {declared.flags, ResolveTypePath(compile.tree, compile.tree.root, declared.path)};
}

std::optional<VarType> FindImplicitType(const Generation& compile, const SyntaxNode& node) {
    // The nearest match wins, so `new` in `a = b = new` takes the type of `b`. Other operators in
    // between, such as a conditional, are climbed through.
    for (const SyntaxNode* from = &node; !from->IsRoot(); from = from->parent) {
        const SyntaxNode& parent = *from->parent;
        const bool assigns = IsAssignmentOperator(parent.symbol);
        // An assignment without exactly two operands is treated as the clause of a declaration,
        // which holds the type itself.
        if (assigns && parent.children.size() != 2) return TypeOfDeclaration(compile, parent);
        if (assigns || (parent.Is(Symbol::kIstype) && from->index == 1))
            return DeclaredTypeOf(compile.names, *parent.children[0]);
    }
    compile.report.Error(&node,
                         "implicit type may only be used in an assignment.  "
                         "(The revised syntax for new(Type,...) is new Type(...).)");
    return std::nullopt;
}

std::optional<Value> ExpectType(const Generation& compile, const VarType& declared, const SyntaxNode& node) {
    const std::optional<Value> type = declared.AsValue();
    if (!type) compile.report.Error(&node, "unknown variable type");
    return type;
}

const SyntaxNode* UnlessRoot(const SyntaxNode* type) {
    return type && !type->IsRoot() ? type : nullptr;
}

/// `type` or `parent_type` of a type; null for any other name.
const SyntaxNode* RelatedType(SyntaxTree& tree, const SyntaxNode* type, Symbol name) {
    if (!type || name == Symbol::kType) return type;
    return name == Symbol::kParentType ? UnlessRoot(tree.GetParentType(*type)) : nullptr;
}

/// The type or proc definition below `scope` that a constant stands for.
const SyntaxNode* FindDefinitionOf(Value value, const SyntaxNode& scope) {
    // Searches depth first, testing a definition before what is below it. A proc definition can
    // match, but its body is not searched.
    for (const SyntaxNode* child : scope.children) {
        if (child->IsAnonymous() || child->HasLiteral() || child->Is(Symbol::kVar)) continue;
        if (CellConstant(*child) == value) return child;
        if (const SyntaxNode* found = child->IsProcDefinition() ? nullptr : FindDefinitionOf(value, *child))
            return found;
    }
    return nullptr;
}

const SyntaxNode* StaticTypeOfMember(CodeGen& gen, const SyntaxNode& scope) {
    // The left side may be a `::` itself, so a chain is resolved from its innermost left operand
    // outwards. If that is unknown, so is the whole.
    const SyntaxNode* type = StaticTypeOf(gen, *scope.children[0]);
    const SyntaxNode& member = scope.children[1]->FollowAlias();
    if (type && member.Is(Symbol::kInvoke)) return FindProcDefinition(gen.compile, *type, LastNameOf(member));
    return RelatedType(gen.compile.tree, type, LastNameOf(member));
}

/// A bare `type` or `parent_type` speaks of the type that it is written in: outside procs the type being defined, and
/// inside a proc its `src`, which the name stands for there.
bool NamesOwnType(const NameTables& names, const SyntaxNode& node) {
    const TypePath* written = node.GetPathLiteral();
    const bool isBare = written && written->ids.size() == 1;
    uint32_t builtin = BuiltinVarOf(names, node);
    if (builtin == kNoId && isBare) builtin = SrcFieldOf(names, node);
    return builtin == FixedName::kType || builtin == FixedName::kParentType;
}

const SyntaxNode* StaticTypeOfMacro(const Generation& compile, const SyntaxNode& macro) {
    if (macro.Is(Symbol::kTypeMacro)) return UnlessRoot(&macro.GetEnclosingType());
    if (macro.Is(Symbol::kProcMacro)) return EnclosingProc(macro);
    // The remaining macros take the type of what they are assigned to. A list gives the list type,
    // whatever its elements were declared as.
    const std::optional<VarType> implied = FindImplicitType(compile, macro);
    if (!implied) return nullptr;
    return implied->flags.Has(VarFlag::kList) ? compile.tree.types.list : UnlessRoot(implied->type);
}

std::string_view NameOf(const Generation& compile, Symbol symbol) {
    return symbol == Symbol::kNone || symbol == Symbol::kNull ? "" : compile.lexer.GetSymbolName(symbol);
}

}  // namespace

std::optional<Value> VarType::AsValue() const {
    // The list flag is tested first, so a list with an element type still gives the list type.
    if (flags.Has(VarFlag::kList)) return Value{ValueTag::kListType, 0};
    return UnlessRoot(type) ? CellConstant(*type) : std::nullopt;
}

InputTypes AtomInputTypesOf(VarFlags flags) {
    InputTypes types;
    types.Set(InputType::kMob, flags.Has(VarFlag::kMob));
    types.Set(InputType::kObj, flags.Has(VarFlag::kObj));
    types.Set(InputType::kTurf, flags.Has(VarFlag::kTurf));
    types.Set(InputType::kArea, flags.Has(VarFlag::kArea));
    return types;
}

VarType DeclaredTypeOf(const NameTables& names, const SyntaxNode& operand) {
    const SyntaxNode& node = operand.FollowAlias();
    // Works towards the name at the end: `a.b(c)` leads from the call to `a.b` and then to `b`,
    // whose last access step holds the flags and the type.
    if (!node.children.empty() && IsMemberOperator(node.symbol)) return DeclaredTypeOf(names, *node.children.back());
    if (!node.children.empty() && node.Is(Symbol::kInvoke)) return DeclaredTypeOf(names, *node.children.front());
    const AccessPath* path = GetAccessPath(names, node);
    return path ? VarType{path->back().flags, path->back().type} : VarType{};
}

void CompileDeclaredType(CodeGen& gen, const SyntaxNode& operand) {
    // After a reported error a null is pushed instead, so that later instructions still find a
    // value on the stack.
    gen.code.EmitConstant(ExpectType(gen.compile, DeclaredTypeOf(gen.compile.names, operand), operand.FollowAlias())
                              .value_or(kNullValue));
}

std::optional<Value> ImpliedType(const Generation& compile, const SyntaxNode& node) {
    const std::optional<VarType> declared = FindImplicitType(compile, node);
    return declared ? ExpectType(compile, *declared, node) : std::nullopt;
}

SyntaxNode* EnclosingProc(const SyntaxNode& node) {
    SyntaxNode* scope = node.parent;
    while (scope && !scope->IsProcDefinition()) scope = scope->parent;
    return scope;
}

const SyntaxNode* StaticTypeOf(CodeGen& gen, SyntaxNode& operand) {
    SyntaxNode& node = operand.FollowAlias();
    if (IsContextMacro(node.symbol)) return StaticTypeOfMacro(gen.compile, node);
    if (node.Is(Symbol::kScope) && node.children.size() == 2) return StaticTypeOfMember(gen, node);
    // Answered from the place where the name is written, before any attempt to compile it as a
    // constant.
    if (NamesOwnType(gen.compile.names, node))
        return RelatedType(gen.compile.tree, UnlessRoot(&node.GetEnclosingType()), LastNameOf(node));
    if (node.IsAnonymous() && node.cell.kind != ValueKind::kVarRef) return gen.compile.tree.GetValueType(node);

    // What is left must compile to a constant type path or proc; another constant, or none, gives
    // null.
    const std::optional<Value> constant = CompileConstantOf(gen, &node);
    const bool namesDefinition = constant && (IsTypePathTag(constant->tag) || constant->Is(ValueTag::kProc));
    return namesDefinition ? FindDefinitionOf(*constant, gen.compile.tree.root) : nullptr;
}

Symbol LastNameOf(const SyntaxNode& node) {
    const TypePath* path = node.GetPathLiteral();
    return path && !path->ids.empty() ? path->ids.back() : Symbol::kNone;
}

std::string_view NameOfExpression(CodeGen& gen, SyntaxNode& operand) {
    SyntaxNode& node = operand.FollowAlias();
    if (node.IsAnonymous() && node.cell.kind == ValueKind::kVarRef && !NamesOwnType(gen.compile.names, node))
        return NameOf(gen.compile, LastNameOf(node));
    // The definition goes before the written name: `A::parent_type` gives the name of the parent,
    // while `A::x` for an ordinary var finds no definition and falls through to `x`.
    if (const SyntaxNode* definition = StaticTypeOf(gen, node)) return NameOf(gen.compile, definition->symbol);
    if (!node.Is(Symbol::kScope) || node.children.size() != 2) return "";
    return NameOf(gen.compile, LastNameOf(node.children[1]->FollowAlias()));
}

}  // namespace orvak::builder
