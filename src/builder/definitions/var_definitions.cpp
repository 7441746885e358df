/*
 * Turns the declarations of vars and proc arguments into records of the database, and compiles
 * what a global needs done at run time. `DefineVar` first settles whether the var can be defined
 * yet; when it returns no id, no record has been entered and the var can be tried again. It then
 * reads the `as` and `in` clauses into the record. A global goes on to `DefineGlobal`, which keeps
 * a constant value in the record and puts any other into the shared `globalInit` code. A mistake
 * in a declaration is reported, but the var is entered even so.
 */
#include "builder/definitions/var_definitions.h"

#include <ranges>
#include <utility>

#include "builder/codegen/expressions/constant_evaluation.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/constants.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/declarations.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/numbers/conversions.h"

namespace orvak::builder {
namespace {

// A reserved name is reported but does not stop the entry, so the callers get an id to go on with
// in either case.
VarDefId EnterVarDefinition(const Generation& compile, const SyntaxNode& var, VarDefinition definition) {
    if (!IsValidVarName(var.symbol)) compile.report.Error(&var, "invalid variable name: reserved word");
    definition.name = EnterText(compile.database, compile.report,
                                var.IsAnonymous() ? "" : compile.lexer.GetSymbolName(var.symbol), Keep::kAlways);
    return compile.database.AddVarDef(std::move(definition));
}

/// An initial value may be a bare `new`, which needs the id of the declared type.
bool AwaitsDeclaredType(const Generation& compile, const SyntaxNode& var) {
    const SyntaxNode* type = ResolveTypePath(compile.tree, compile.tree.root, VarTypeFlags(compile.tree, var).path);
    // A path that leads to no type does not count as waiting: the var is then defined at once
    // instead of being put off again and again.
    return type && !type->IsRoot() && !type->IsResolved();
}

/// A local of a proc that is neither an argument nor kept between calls.
bool IsPlainLocal(const SyntaxNode& var) {
    return VarScopeKind(var) == DeclarationScope::kProc &&
           !VarModifiers(var).Has({VarFlag::kGlobal, VarFlag::kArgument});
}

/// False while a var of an ancestor type, which would not notice this one, is still to be defined.
bool CheckDuplicate(const Generation& compile, const SyntaxNode& var) {
    const EarlierDefinition earlier = ResolveVarDeclaration(compile, var);
    // Only an unfinished var of another type is worth waiting for. If it belongs to the same type,
    // or no node is known, the definition goes on without an error.
    if (earlier.notReady) return !earlier.node || &earlier.node->GetEnclosingType() == &var.GetEnclosingType();
    if (!earlier.found) return true;
    // A proc may declare a local again; the code that follows uses the later one.
    if (earlier.node && IsPlainLocal(var) && IsPlainLocal(*earlier.node)) return true;
    // The duplicate is entered in spite of the report. The second report hangs on the result of
    // the first, so that "previous definition" does not appear alone when this node is silenced.
    if (!earlier.node) {
        compile.report.Error(&var, "duplicate definition (conflicts with built-in variable)");
    } else if (compile.report.Error(&var, "duplicate definition")) {
        compile.report.Error(earlier.node, "previous definition");
    }
    return true;
}

// The first child must be a constant number, whose bits become the set of input types. A missing
// child, a constant of another kind and a child without a constant all give the same error and
// leave `info` as it was.
void ReadInputTypes(const Generation& compile, const SyntaxNode& clause, VarInfo& info) {
    const std::optional<Value> types = clause.children.empty() ? std::nullopt : CellConstant(*clause.children[0]);
    if (types && types->IsNumber()) {
        info.inputTypes = InputTypes::FromBits(FloatToU32Clamped(types->AsNumber()));
    } else {
        compile.report.Error(&clause, "bad argument type");
    }
}

void ReadRange(const Generation& compile, const SyntaxNode& range, VarInfo& info) {
    if (range.children.size() != 2) {
        compile.report.Error(&range, "expected 2 arguments to 'to'");
        return;
    }
    const std::optional<Value> low = ExpectConstant(compile, *range.children[0]);
    const std::optional<Value> high = ExpectConstant(compile, *range.children[1]);
    // Nothing is stored unless both ends are constant, so `hasRange` comes with both a low and a
    // high end.
    if (!low || !high) return;
    info.hasRange = true;
    info.inputTypes = InputType::kNum;
    info.low = ValueToFloat(*low);
    info.high = ValueToFloat(*high);
}

void ReadAllowedValues(const Generation& compile, const SyntaxNode& clause, VarInfo& info) {
    if (clause.children.size() != 1) {
        compile.report.Error(&clause, "expected 1 argument to 'in'");
        return;
    }
    const SyntaxNode& source = clause.children[0]->FollowAlias();
    if (source.Is(Symbol::kTo)) {
        ReadRange(compile, source, info);
    } else if (source.Is(Symbol::kList)) {
        // Set before the items are read, so that an empty list still differs from having no list
        // at all.
        info.hasValueList = true;
        for (const SyntaxNode* item : source.children) {
            // An item without a constant is left out and the rest keep their order: if the second
            // of three fails, the first and third are stored.
            if (const std::optional<Value> value = ExpectConstant(compile, *item)) info.allowedValues.push_back(*value);
        }
    } else {
        compile.report.Error(&source, "unexpected 'in' expression");
    }
}

VarInfo ReadClauses(const Generation& compile, const SyntaxNode& var, VarFlags modifiers) {
    VarInfo info{.isShared = modifiers.Has(VarFlag::kGlobal), .isTmp = modifiers.Has(VarFlag::kTmp)};
    if (var.HasLiteral()) compile.report.Error(&var, "missing =");
    // The clauses are read from last to first, so where two set the same field, the one nearer the
    // front wins. With `as` at 0 and an `in` range at 1, the range sets the input types to numbers
    // first, and `as` then replaces them.
    for (const SyntaxNode* child : std::views::reverse(var.children)) {
        const SyntaxNode& clause = child->FollowAlias();
        if (clause.Is(Symbol::kAs)) {
            ReadInputTypes(compile, clause, info);
        } else if (clause.Is(Symbol::kIn)) {
            // `=` and sizes pass without an error here because `FindClause` picks them up later.
            ReadAllowedValues(compile, clause, info);
        } else if (!clause.Is(Symbol::kAssign) && !clause.Is(Symbol::kIndex)) {
            compile.report.Error(&clause, "bad variable definition");
        }
    }
    return info;
}

VarDefId DefineGlobal(const Generation& compile, const SyntaxNode& var, VarDefinition definition, CodeGen& globalInit) {
    const SyntaxNode* initializer = FindClause(var, Symbol::kAssign);
    // A missing initializer counts as the constant null and needs no code. `needsCode` therefore
    // implies an initializer, which the dereference further down relies on.
    const std::optional<Value> constant = initializer ? EvaluateConstant(compile, *initializer) : kNullValue;
    const bool needsCode = !constant || constant->Is(ValueTag::kConstantExpression);
    // Copied out because the record is moved into the database before this is last used.
    const bool isConst = definition.isConst;
    if (!needsCode) definition.value = *constant;
    // Such a const keeps the record's default value and gets no code.
    if (needsCode && isConst) compile.report.Error(initializer, "constant initializer required");

    // The entry comes before the code, since both stores below need the id.
    const VarDefId id = EnterVarDefinition(compile, var, std::move(definition));
    // Refused rather than dropped from the list, where the world would run with globals that nothing can reach.
    if (compile.database.globalVarCount == kMaxGlobalVars + 1) {
        compile.report.Error(&var, "maximum number of global variables (%zu) exceeded", kMaxGlobalVars);
    }
    // At most one of the two stores is emitted: a list is pushed only when there is no
    // initializer, and the code below needs one.
    if (CompileDeclaredList(compile, globalInit, var)) globalInit.EmitStoreToGlobal(id);
    if (needsCode && !isConst) {
        globalInit.CompileInitializer(*initializer);
        globalInit.EmitStoreToGlobal(id);
    }
    return id;
}

}  // namespace

std::optional<VarDefId> DefineVar(const Generation& compile, const SyntaxNode& var, CodeGen& globalInit) {
    const VarFlags modifiers = VarModifiers(var);
    const SyntaxNode* initializer = FindClause(var, Symbol::kAssign);
    // A const global never has its initializer compiled, so a const need not wait for its type.
    if (initializer && !modifiers.Has(VarFlag::kConst) && AwaitsDeclaredType(compile, var)) return std::nullopt;
    // Both reasons to wait are checked before the clauses are read, so a var that is tried again
    // does not have its clause errors reported twice.
    if (!CheckDuplicate(compile, var)) return std::nullopt;

    VarDefinition definition{.isGlobal = modifiers.Has(VarFlag::kGlobal),
                             .isConst = modifiers.Has(VarFlag::kConst),
                             .info = ReadClauses(compile, var, modifiers)};
    if (definition.isGlobal) return DefineGlobal(compile, var, std::move(definition), globalInit);
    // A plain local's initial value is not evaluated here, and its record keeps the default value.
    // For a var outside a proc, an initial value that is not constant becomes null.
    if (initializer && VarScopeKind(var) != DeclarationScope::kProc) {
        definition.value = ExpectConstant(compile, *initializer).value_or(kNullValue);
    }
    return EnterVarDefinition(compile, var, std::move(definition));
}

VarDefId DefineArgument(const Generation& compile, const SyntaxNode& argument) {
    return EnterVarDefinition(compile, argument, {});
}

const SyntaxNode* FindClause(const SyntaxNode& var, Symbol clause) {
    for (const SyntaxNode* child : var.children) {
        // Returns the node behind the alias, which is the one that holds the clause's children.
        if (child->FollowAlias().Is(clause)) return &child->FollowAlias();
    }
    return nullptr;
}

bool CompileDeclaredList(const Generation& compile, CodeGen& code, const SyntaxNode& var) {
    if (!FindClause(var, Symbol::kIndex)) return false;
    if (!FindClause(var, Symbol::kAssign)) return code.CompileListSizes(var);
    // The sizes are compiled into a temporary generator that is thrown away, only to learn whether
    // a list would have been made. `code` stays untouched, so the initial value alone decides.
    if (CodeGen(compile).CompileListSizes(var))
        compile.report.Diagnostic(&var, Warning::kListDoubleInit, "list doubly initialized");
    return false;
}

}  // namespace orvak::builder
