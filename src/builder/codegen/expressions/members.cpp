/*
 * Compiles access to members: indexing, the `.` and `:` chains with their null-safe forms, `::`,
 * `nameof` and the context macros. Chains compile the left side first and then the right one
 * within a LeftValueScope. For `::` the value is worked out now if possible, through
 * StaticValueOf, and is otherwise read at run time. A value found this way may come from another
 * setting, which is evaluated in a CodeGen of its own and may lead to further ones, so the
 * settings in use are tracked to end cycles.
 */
#include <algorithm>

#include "builder/codegen/expressions/constant_expressions.h"
#include "builder/codegen/expressions/expression_queries.h"
#include "builder/codegen/expressions/static_types.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/codegen/node_compiler.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/builtin_names.h"
#include "builder/names/constants.h"
#include "builder/names/name_lookup.h"

namespace orvak::builder {
namespace {

bool CheckTwoSides(const Generation& compile, const SyntaxNode& node) {
    if (node.children.size() == 2) return true;
    compile.report.Error(&node, "bad %s operator", compile.lexer.GetSymbolName(node.symbol));
    return false;
}

/// Whether the node's value is that of the whole operand.
bool GivesValueOf(const SyntaxNode& node, const SyntaxNode* operand) {
    if (!operand || &node == operand) return operand != nullptr;
    const SyntaxNode& parent = *node.parent;
    const bool choosesLater = IsMemberOperator(parent.symbol) || parent.Is(Symbol::kConditional);
    return (parent.IsAlias() || (choosesLater && node.index > 0)) && GivesValueOf(parent, operand);
}

/// Input and output go to an entry of a savefile, not to the value that it holds.
Result CompileListIndex(CodeGen& gen, SyntaxNode& node, Use) {
    CompileListAndIndex(gen, node);
    gen.code.Emit(GivesValueOf(node, gen.statement.stream) ? Opcode::kListGetEntry : Opcode::kListGet);
    return Result::kOperation;
}

// The owner must be in the chain object before the right side is compiled, as its members are
// reached from there. The right side gets the caller's use, hence the result kAsUsed.
Result CompileChain(CodeGen& gen, SyntaxNode& node, Use use) {
    if (!CheckTwoSides(gen.compile, node)) return Result::kFailed;
    CompileArgument(gen, node, 0);
    EmitStoreToChainObject(gen);
    const LeftValueScope scope(gen, *node.children[1]);
    gen.statement.hadEffect = true;
    CompileNode(gen, *node.children[1], use);
    return Result::kAsUsed;
}

Result CompileNullSafe(CodeGen& gen, SyntaxNode& node, Use use) {
    gen.compile.database.RequireServer(512);
    if (!CheckTwoSides(gen.compile, node)) return Result::kFailed;
    // The target forms pass the caller's use on to the right side. The plain forms have it
    // compiled as a value whatever the caller asked for, which also decides the jump opcode and
    // the result.
    const bool assigns = node.Is(Symbol::kNullSafeDotTarget) || node.Is(Symbol::kNullSafeColonTarget);
    const Use rightUse = assigns ? use : Use::kValue;

    CompileArgument(gen, node, 0);
    const uint32_t ifNull = gen.code.EmitJump(rightUse == Use::kValue ? Opcode::kNullSafe : Opcode::kNullSafeStmt);
    gen.code.ForgetCache();
    const LeftValueScope scope(gen, *node.children[1]);
    CompileNode(gen, *node.children[1], rightUse);
    // The jump lands behind the right side, so a null owner skips it entirely. The patch must
    // therefore come after CompileNode.
    gen.code.PatchHere(ifNull);
    return rightUse == Use::kValue ? Result::kSelection : Result::kAsUsed;
}

/// The value that a `name = value` line gives, unless it is not known yet or depends on itself.
std::optional<Value> EvaluateSetting(CodeGen& gen, const SyntaxNode& setting) {
    constexpr size_t kMaxNesting = 16;
    std::vector<const SyntaxNode*>& inUse = gen.statement.settingsInUse;
    // Ends cycles. With `a = type::b` and `b = type::a`, evaluating `a` leads to `b` and from
    // there to `a` again, which is already in use and gives nothing. Chains of different settings
    // end once 16 are in use.
    if (inUse.size() >= kMaxNesting || std::ranges::count(inUse, &setting) > 0) return std::nullopt;
    if (HasUnresolvedDescendant(setting)) return std::nullopt;

    CodeGen evaluator(gen.compile);
    evaluator.isEvaluating = true;
    // The new CodeGen starts with a copy of the chain so far plus this setting, so nested lookups
    // see the settings they came from, and the caller's list needs no cleaning up.
    evaluator.statement.settingsInUse = inUse;
    evaluator.statement.settingsInUse.push_back(&setting);
    const CodeBuffer::Mark start = evaluator.code.SaveMark();
    CompileArgument(evaluator, setting, 1);
    return EvaluateCode(gen.compile, evaluator.code.Since(start));
}

std::optional<Value> DeclaredValue(const Generation& compile, const SyntaxNode& declaration) {
    // A declaration with a size, such as `var/a[10]`, is not answered from its stored value.
    const auto isSize = [](const SyntaxNode* clause) { return clause->FollowAlias().Is(Symbol::kIndex); };
    if (declaration.cell.kind != ValueKind::kVarDef || std::ranges::any_of(declaration.children, isSize)) {
        return std::nullopt;
    }
    return compile.database.GetVarDefValue(declaration.cell.word);
}

/// Not known before the proc is compiled if a `set` statement, its own or an inherited one, may change it.
std::optional<Value> ShownNameOf(const Generation& compile, const SyntaxNode& proc) {
    if (const ProcRecord* record = compile.database.GetProc(proc.cell.word))
        return Value{ValueTag::kString, record->name};
    // A definition under a `proc` or `verb` node introduces a new proc. One without either, such
    // as `/obj/foo()`, overrides another, whose settings it may inherit.
    const bool isOverride = !proc.FindAncestorWithSymbol(Symbol::kProc) && !proc.FindAncestorWithSymbol(Symbol::kVerb);
    if (isOverride || compile.tree.FindChild(proc, Symbol::kSet)) return std::nullopt;
    return Value{ValueTag::kString, EnterProcName(compile.database, compile.report,
                                                  compile.lexer.GetSymbolName(proc.symbol), Keep::kIfUsed)};
}

/// What the var of a type or proc starts as, as far as the source tells.
std::optional<Value> StaticValueOf(CodeGen& gen, const SyntaxNode& node, const SyntaxNode& type, Symbol name) {
    if (type.IsProcDefinition()) return name == Symbol::kName ? ShownNameOf(gen.compile, type) : std::nullopt;
    // These two are answered from the type tree before declarations are looked up. A parent
    // without a constant of its own gives null.
    if (name == Symbol::kType) return CellConstant(type);
    if (name == Symbol::kParentType && !type.IsRoot())
        return CellConstant(*gen.compile.tree.GetParentType(type)).value_or(kNullValue);

    const SyntaxNode* declaration = FindDeclaration(gen.compile, type, name);
    // An `=` line found for the type holds its value as an expression, so it has to be evaluated.
    // Other declarations hold theirs in the database.
    if (declaration && declaration->Is(Symbol::kAssign)) return EvaluateSetting(gen, *declaration);
    if (declaration && !declaration->IsProcDefinition()) return DeclaredValue(gen.compile, *declaration);

    const std::optional<AccessStep> builtin = declaration ? std::nullopt : LookupBuiltinVar(gen.compile, type, name);
    if (builtin && !builtin->flags.Has(kAnyProcFlags)) return BuiltinVarDefault(gen.compile.tree, type, name);
    // Reached when the name is a proc or is unknown. Returning null after the error lets
    // CompileScope push a value and go on, instead of writing a read of a var that cannot be read.
    gen.compile.report.Error(&node, declaration || builtin ? "%s::%s() is a proc" : "%s::%s does not exist",
                             GetPathString(gen.compile.lexer, type).c_str(), gen.compile.lexer.GetSymbolName(name));
    return kNullValue;
}

// Despite the parentheses nothing is called: `/obj::foo()` pushes a reference to the proc. The
// left side must therefore have a type known at compile time, and the definition found must
// already stand for a proc.
Result CompileProcOfType(CodeGen& gen, SyntaxNode& node, const SyntaxNode& call) {
    const SyntaxNode* type = StaticTypeOf(gen, *node.children[0]);
    if (!type) return Fail(gen.compile, node, "type::procname() must have a constant type path");
    const SyntaxNode* proc = FindProcDefinition(gen.compile, *type, LastNameOf(call));
    if (!proc || proc->cell.kind != ValueKind::kProc) return Fail(gen.compile, node, "bad proc reference");
    gen.code.EmitConstant(ConstantToValue(gen.compile.report, *proc));
    return Result::kCall;
}

// Handles `type::name()` first, then insists on a plain name. A value known now is written as a
// constant, which may be a whole construction.
Result CompileScope(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckTwoSides(gen.compile, node)) return Result::kFailed;
    SyntaxNode& member = node.children[1]->FollowAlias();
    if (member.Is(Symbol::kInvoke) && member.HasLiteral()) return CompileProcOfType(gen, node, member);
    if (!member.IsAnonymous() || !member.GetPathLiteral())
        return Fail(gen.compile, node, "bad var or proc() after :: operator");

    // A global var does not depend on the left side, so no type is looked up for it. It is read
    // directly below, without the kInitial that other vars get.
    const bool isGlobal = IsGlobalVar(gen.compile.names, member);
    const SyntaxNode* type = isGlobal ? nullptr : StaticTypeOf(gen, *node.children[0]);
    if (const std::optional<Value> value = type ? StaticValueOf(gen, node, *type, LastNameOf(member)) : std::nullopt) {
        EmitConstantTree(gen.compile.database, gen.code, *value);
        return Result::kCall;
    }
    Place place(gen, node);
    gen.code.Emit(Opcode::kPushVar);
    place.EmitReference(Access::kRead, isGlobal ? std::nullopt : std::optional(VarCode::kInitial));
    return Result::kCall;
}

Result CompileNameOf(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckArgumentCount(gen.compile.report, node, 1, 1)) return Result::kFailed;
    // The name is found while compiling, and the one instruction written here pushes it as a text.
    const std::string_view name = NameOfExpression(gen, *node.children[0]);
    if (name.empty()) return Fail(gen.compile, node, "requires a var, proc reference, or type path");
    gen.code.EmitConstant(MakeRefValue(EnterText(gen.compile.database, gen.compile.report, name), ValueTag::kString));
    return Result::kOperation;
}

Result CompileContextMacro(CodeGen& gen, SyntaxNode& node, Use) {
    const SyntaxNode* definition = StaticTypeOf(gen, node);
    const std::optional<Value> value = definition ? CellConstant(*definition) : std::nullopt;
    // Without a definition the type macro is simply null, while the other two macros report an
    // error. Null is pushed in both cases, so the code around it still finds its operand.
    if (!value && !node.Is(Symbol::kTypeMacro)) {
        gen.compile.report.Error(&node, "%s macro cannot be used here", gen.compile.lexer.GetSymbolName(node.symbol));
    }
    gen.code.EmitConstant(value.value_or(kNullValue));
    return Result::kOperation;
}

Result CompileGlobalVars(CodeGen& gen, SyntaxNode&, Use) {
    gen.code.EmitConstant({ValueTag::kGlobalVars, 0});
    return Result::kOperation;
}

// The chain, null-safe and macro handlers serve several symbols and look at the node's symbol
// where the forms differ. A new null-safe form that assigns must also be added to the test in
// CompileNullSafe.
constexpr NodeHandler kHandlers[] = {
    {Symbol::kIndex, CompileListIndex},
    {Symbol::kDotChain, CompileChain},
    {Symbol::kColonChain, CompileChain},
    {Symbol::kNullSafeDot, CompileNullSafe},
    {Symbol::kNullSafeColon, CompileNullSafe},
    {Symbol::kNullSafeDotTarget, CompileNullSafe},
    {Symbol::kNullSafeColonTarget, CompileNullSafe},
    {Symbol::kScope, CompileScope},
    {Symbol::kNameof, CompileNameOf},
    {Symbol::kTypeMacro, CompileContextMacro},
    {Symbol::kProcMacro, CompileContextMacro},
    {Symbol::kImpliedTypeMacro, CompileContextMacro},
    {Symbol::kGlobalVars, CompileGlobalVars},
};

}  // namespace

std::span<const NodeHandler> MemberHandlers() {
    return kHandlers;
}

}  // namespace orvak::builder
