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

VarDefId EnterVarDefinition(const SyntaxNode& var, VarDefinition definition) {
    if (!IsValidVarName(var.symbol)) BuilderError(&var, "invalid variable name: reserved word");
    definition.name = EnterText(var.IsAnonymous() ? "" : Lexer().GetSymbolName(var.symbol), Keep::kAlways);
    return Database().AddVarDef(std::move(definition));
}

/// An initial value may be a bare `new`, which needs the id of the declared type.
bool AwaitsDeclaredType(const SyntaxNode& var) {
    const SyntaxNode* type = ResolveTypePath(Tree().root, VarTypeFlags(var).path);
    return type && !type->IsRoot() && !type->IsResolved();
}

/// False while a var of an ancestor type, which would not notice this one, is still to be defined.
bool CheckDuplicate(const SyntaxNode& var) {
    const EarlierDefinition earlier = ResolveVarDeclaration(var);
    if (earlier.notReady) return !earlier.node || &earlier.node->GetEnclosingType() == &var.GetEnclosingType();
    if (!earlier.found) return true;
    if (!earlier.node) {
        BuilderError(&var, "duplicate definition (conflicts with built-in variable)");
    } else if (BuilderError(&var, "duplicate definition")) {
        BuilderError(earlier.node, "previous definition");
    }
    return true;
}

void ReadInputTypes(const SyntaxNode& clause, VarInfo& info) {
    const std::optional<Value> types = clause.children.empty() ? std::nullopt : CellConstant(*clause.children[0]);
    if (types && types->IsNumber()) {
        info.inputTypes = InputTypes::FromBits(FloatToU32Clamped(types->AsNumber()));
    } else {
        BuilderError(&clause, "bad argument type");
    }
}

void ReadRange(const SyntaxNode& range, VarInfo& info) {
    if (range.children.size() != 2) {
        BuilderError(&range, "expected 2 arguments to 'to'");
        return;
    }
    const std::optional<Value> low = ExpectConstant(*range.children[0]);
    const std::optional<Value> high = ExpectConstant(*range.children[1]);
    if (!low || !high) return;
    info.hasRange = true;
    info.inputTypes = InputType::kNum;
    info.low = ValueToFloat(*low);
    info.high = ValueToFloat(*high);
}

void ReadAllowedValues(const SyntaxNode& clause, VarInfo& info) {
    if (clause.children.size() != 1) {
        BuilderError(&clause, "expected 1 argument to 'in'");
        return;
    }
    const SyntaxNode& source = clause.children[0]->FollowAlias();
    if (source.Is(Symbol::kTo)) {
        ReadRange(source, info);
    } else if (source.Is(Symbol::kList)) {
        info.hasValueList = true;
        for (const SyntaxNode* item : source.children) {
            if (const std::optional<Value> value = ExpectConstant(*item)) info.allowedValues.push_back(*value);
        }
    } else {
        BuilderError(&source, "unexpected 'in' expression");
    }
}

VarInfo ReadClauses(const SyntaxNode& var, VarFlags modifiers) {
    VarInfo info{.isShared = modifiers.Has(VarFlag::kGlobal), .isTmp = modifiers.Has(VarFlag::kTmp)};
    if (var.HasLiteral()) BuilderError(&var, "missing =");
    for (const SyntaxNode* child : std::views::reverse(var.children)) {
        const SyntaxNode& clause = child->FollowAlias();
        if (clause.Is(Symbol::kAs)) {
            ReadInputTypes(clause, info);
        } else if (clause.Is(Symbol::kIn)) {
            ReadAllowedValues(clause, info);
        } else if (!clause.Is(Symbol::kAssign) && !clause.Is(Symbol::kIndex)) {
            BuilderError(&clause, "bad variable definition");
        }
    }
    return info;
}

VarDefId DefineGlobal(const SyntaxNode& var, VarDefinition definition, CodeGen& globalInit) {
    const SyntaxNode* initializer = FindClause(var, Symbol::kAssign);
    const std::optional<Value> constant = initializer ? EvaluateConstant(*initializer) : kNullValue;
    const bool needsCode = !constant || constant->Is(ValueTag::kConstantExpression);
    const bool isConst = definition.isConst;
    if (!needsCode) definition.value = *constant;
    if (needsCode && isConst) BuilderError(initializer, "constant initializer required");

    const VarDefId id = EnterVarDefinition(var, std::move(definition));
    if (CompileDeclaredList(globalInit, var)) globalInit.EmitStoreToGlobal(id);
    if (needsCode && !isConst) {
        globalInit.CompileInitializer(*initializer);
        globalInit.EmitStoreToGlobal(id);
    }
    return id;
}

}  // namespace

std::optional<VarDefId> DefineVar(const SyntaxNode& var, CodeGen& globalInit) {
    const VarFlags modifiers = VarModifiers(var);
    const SyntaxNode* initializer = FindClause(var, Symbol::kAssign);
    if (initializer && !modifiers.Has(VarFlag::kConst) && AwaitsDeclaredType(var)) return std::nullopt;
    if (!CheckDuplicate(var)) return std::nullopt;

    VarDefinition definition{.isGlobal = modifiers.Has(VarFlag::kGlobal),
                             .isConst = modifiers.Has(VarFlag::kConst),
                             .info = ReadClauses(var, modifiers)};
    if (definition.isGlobal) return DefineGlobal(var, std::move(definition), globalInit);
    if (initializer && VarScopeKind(var) != DeclarationScope::kProc) {
        definition.value = ExpectConstant(*initializer).value_or(kNullValue);
    }
    return EnterVarDefinition(var, std::move(definition));
}

VarDefId DefineArgument(const SyntaxNode& argument) {
    return EnterVarDefinition(argument, {});
}

const SyntaxNode* FindClause(const SyntaxNode& var, Symbol clause) {
    for (const SyntaxNode* child : var.children) {
        if (child->FollowAlias().Is(clause)) return &child->FollowAlias();
    }
    return nullptr;
}

bool CompileDeclaredList(CodeGen& code, const SyntaxNode& var) {
    if (!FindClause(var, Symbol::kIndex)) return false;
    if (!FindClause(var, Symbol::kAssign)) return code.CompileListSizes(var);
    if (CodeGen().CompileListSizes(var)) BuilderDiagnostic(&var, Warning::kListDoubleInit, "list doubly initialized");
    return false;
}

}  // namespace orvak::builder
