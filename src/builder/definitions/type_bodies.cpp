/*
 * Reads what a type's body says about vars into a TypeInitRecord, assignments first and `var`
 * blocks second. The order matters: a declaration's init code is left out when the same body also
 * assigns to that var, and the overrides have to be complete to tell. An assignment ends among the
 * built-in values, which are keyed by name, or among the overrides, which are keyed by definition
 * id. Values that must be built for each object go into the record's init code, which exists only
 * once something asks for it.
 */
#include "builder/definitions/type_bodies.h"

#include <algorithm>

#include "builder/codegen/expressions/constant_evaluation.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/definitions/setting_checks.h"
#include "builder/definitions/var_definitions.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/declarations.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

bool IsWorld(const Generation& compile, const TypeInitRecord& record) {
    return record.node == compile.tree.types.world;
}

/// A map makes turfs by the thousand, and each would run the proc.
void WarnOfInitProc(const Generation& compile, const TypeInitRecord& record, const SyntaxNode& var) {
    if (!MayBeTurfType(compile.tree, *record.node)) return;
    compile.report.Diagnostic(&var, Warning::kInitProc,
                              "var will be initialized in a hidden init proc; prefer initializing only as needed");
}

/// The var that an assignment may set; null after a report.
const AccessStep* CheckTarget(const Generation& compile, const SyntaxNode& type, const SyntaxNode& target) {
    const AccessPath* path = GetAccessPath(compile.names, target);
    if (!path || !target.IsAnonymous() || !target.children.empty() || target.GetPathLiteral()->ids.size() != 1) {
        compile.report.Error(&target, "left-hand side must be an object variable");
        return nullptr;
    }
    const AccessStep& var = path->back();
    // A global var is reported but not refused here, so its value is still checked and errors in
    // it come out in the same run.
    if (var.flags.Has(VarFlag::kGlobal)) compile.report.Error(&target, "re-initialization of global var");
    if (!var.flags.Has(VarFlag::kFinal)) return &var;

    compile.report.Error(&target, "override not allowed");
    if (const SyntaxNode* declaration = ResolveAs(compile, type, target.GetPathLiteral()->ids[0])) {
        compile.report.Error(declaration, "final definition");
    }
    return nullptr;
}

void ReadAssignment(const Generation& compile, const SyntaxNode& statement, TypeInitRecord& record) {
    if (!CheckArgumentCount(compile.report, statement, 2, 2)) return;
    const SyntaxNode& target = statement.children[0]->FollowAlias();
    const SyntaxNode& source = *statement.children[1];
    const AccessStep* var = CheckTarget(compile, *record.node, target);
    // Without a var the source is not evaluated, so a bad target brings no second complaint about
    // its value.
    const std::optional<Value> value = var ? ExpectConstant(compile, source) : std::nullopt;
    if (!value) return;

    if (var->flags.Has(VarFlag::kBuiltin)) {
        CheckSetting(compile, {*record.node, target, source.FollowAlias(), var->id, *value});
        // Kept only while no errors are counted. A name that is assigned twice stays in the list
        // twice, and the later value wins because the list is applied in source order.
        if (compile.report.GenerationErrors() == 0) record.builtinValues.push_back({var->id, *value});
    } else if (IsWorld(compile, record)) {
        compile.report.Error(&statement, "statement not allowed here");
    } else {
        if (value->Is(ValueTag::kConstantExpression)) WarnOfInitProc(compile, record, target);
        // The last of several assignments to one var counts. With `a = 1` and then `a = 2` the
        // first pair is erased, so an id occurs at most once.
        std::erase_if(record.overrides, [&](KeyedValue earlier) { return earlier.key == var->id; });
        record.overrides.push_back({var->id, *value});
    }
}

void EmitVarDeclInit(const Generation& compile, const SyntaxNode& var, TypeInitRecord& record) {
    const VarDefId id = var.cell.word;
    const StringId name = compile.database.GetVarDefName(id);
    const Value value = compile.database.GetVarDefValue(id);
    const bool isBuilt = value.Is(ValueTag::kConstantExpression);
    const bool hasSizes = FindClause(var, Symbol::kIndex) != nullptr;
    // Comes before the early return, since a plain constant needs marking too, although no code is
    // made for it.
    compile.database.strings.MarkValueUsed(value);
    if (!isBuilt && !hasSizes) return;

    // Init code runs after the constants are in place, and would undo the type's own override.
    if (std::ranges::count(record.overrides, id, &KeyedValue::key) > 0) return;
    WarnOfInitProc(compile, record, var);
    if (isBuilt) record.EmitInit(compile, name, value);
    // When a var has both a built value and sizes, the sized list is stored last and is what the
    // object keeps.
    if (hasSizes && CompileDeclaredList(compile, record.InitCode(compile), var)) {
        record.InitCode(compile).EmitStoreToSrcVar(name);
    }
}

// Descends through named nodes until it meets one that holds a var definition, and stops there. A
// definition adds two words to the declarations, its id and its flags, so vars with ids 7 and 8
// give 7, flags, 8, flags.
void CollectVarDecls(const Generation& compile, const SyntaxNode& node, TypeInitRecord& record) {
    if (node.cell.kind != ValueKind::kVarDef) {
        for (const SyntaxNode* child : node.children) {
            if (!child->IsAnonymous()) CollectVarDecls(compile, *child, record);
        }
        return;
    }
    if (IsWorld(compile, record)) {
        compile.report.Error(&node, "variable declaration not allowed here");
        return;
    }
    const VarFlags modifiers = VarModifiers(node);
    orvak::VarFlags flags;
    flags.Set(orvak::VarFlag::kGlobal, modifiers.Has(VarFlag::kGlobal));
    flags.Set(orvak::VarFlag::kConst, modifiers.Has(VarFlag::kConst));
    flags.Set(orvak::VarFlag::kTmp, modifiers.Has(VarFlag::kTmp));
    record.declarations.insert(record.declarations.end(), {node.cell.word, flags.Bits()});
    // A global belongs to no single object, so the code that runs for each new one must not set
    // it.
    if (!modifiers.Has(VarFlag::kGlobal)) EmitVarDeclInit(compile, node, record);
}

}  // namespace

// Made on first use, so a null `initCode` means that nothing has asked for code. One that exists
// may still be empty, as CompileDeclaredList can fail after this call.
CodeGen& TypeInitRecord::InitCode(const Generation& compile) {
    if (!initCode) initCode = std::make_unique<CodeGen>(compile);
    return *initCode;
}

// Appends to the code that is there, so of two values for the same var the later call decides.
void TypeInitRecord::EmitInit(const Generation& compile, StringId name, Value value) {
    InitCode(compile).EmitConstantTree(value);
    InitCode(compile).EmitStoreToSrcVar(name);
}

TypeInitRecord ProcessTypeBodyVars(const Generation& compile, const SyntaxNode& type) {
    TypeInitRecord record{&type};
    for (const SyntaxNode* child : type.children) {
        if (child->Is(Symbol::kAssign)) ReadAssignment(compile, *child, record);
    }
    for (const SyntaxNode* child : type.children) {
        if (child->Is(Symbol::kVar)) CollectVarDecls(compile, *child, record);
    }
    return record;
}

}  // namespace orvak::builder
