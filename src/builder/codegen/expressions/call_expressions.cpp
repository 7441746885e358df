/*
 * Turns calls and `new` into instructions. A handler first pushes what is called when that is a
 * value, such as a proc reference, an object with a name, or a type. CompileArgumentsAndCall then
 * pushes the arguments and writes the instruction, in its plain or its `arglist` form. Calls
 * through an access path go their own way, because there the count comes after the path. The order
 * of pushes and words is the contract with whatever runs the code, so it must not change here
 * alone.
 */
#include "builder/codegen/expressions/call_expressions.h"

#include "builder/codegen/expressions/static_types.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/constants.h"
#include "utils/diagnostics/debug_io.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {
namespace {

/// The call that takes its arguments from a list. Every call that can be given `arglist` has one; any other opcode is
/// a fault of the compiler's own, reported and written as it came.
Opcode ArglistFormOf(Opcode call) {
    // A call opcode that is newly passed to CompileArgumentsAndCall needs its pair here, or
    // `arglist` with it ends in the default case.
    switch (call) {
        case Opcode::kCallRef: return Opcode::kCallRefArglist;
        case Opcode::kCallParent: return Opcode::kCallParentArglist;
        case Opcode::kCallSelf: return Opcode::kCallSelfArglist;
        case Opcode::kCallGlobal: return Opcode::kCallGlobalArglist;
        case Opcode::kCallByName: return Opcode::kCallByNameArglist;
        case Opcode::kCallExt: return Opcode::kCallExtArglist;
        case Opcode::kSpawnCall: return Opcode::kSpawnCallArglist;
        case Opcode::kNew: return Opcode::kNewArglist;
        default: InternalBugPrinter("ORVAK Error: unexpected call (%hu)\n", static_cast<uint16_t>(call)); return call;
    }
}

/// `..()` and `.()`. With no arguments written they pass those of the running proc.
void CompileRelativeCall(CodeGen& gen, const SyntaxNode& call, bool callsSelf) {
    // Child 0 is the callee, so one child or none means that no arguments were written. `..()`
    // becomes kCallParentSame, while `..(1)` has two children and becomes kCallParent with its
    // argument.
    if (call.children.size() <= 1) return gen.code.Emit(callsSelf ? Opcode::kCallSelfSame : Opcode::kCallParentSame);
    CompileArgumentsAndCall(gen, call, 1, callsSelf ? Opcode::kCallSelf : Opcode::kCallParent);
}

// The caller must have checked that the callee has an access path, since the pointer is used here
// without a test. The arguments or the list are pushed first, then come the path instruction and,
// as its last word, the count. With `arglist` that word is kArglistCount instead of a number of
// arguments, so one opcode serves both forms. The use picks between the value and the statement
// opcode.
void CompileMethodCall(CodeGen& gen, const SyntaxNode& call, const SyntaxNode& callee, Use use) {
    const AccessPath& path = *GetAccessPath(gen.compile.names, callee);
    SyntaxNode* list = ArglistAt(gen.compile.report, call, 1);
    if (list) CompileOperand(gen, list);
    const size_t count = list ? kArglistCount : CompileArguments(gen, call, 1);
    // The error does not stop the method: the instruction and its count are still written, and
    // compiling goes on.
    if (path.size() < 2) gen.compile.report.Error(&callee, "implicit source");
    EmitPathInstruction(gen, use == Use::kValue ? Opcode::kCallPath : Opcode::kCallPathStmt, callee, path);
    gen.code.Emit(count);
}

// Tries the kinds of callee in order: a constant proc reference, then a global proc, then the
// relative calls, and last a proc reached through a path. A callee that has no path, or whose last
// step is not a proc, fails before any code is written.
Result CompileInvocation(CodeGen& gen, SyntaxNode& call, Use use) {
    const SyntaxNode& callee = call.children.empty() ? call : call.children[0]->FollowAlias();
    if (callee.cell.kind == ValueKind::kProc) {
        gen.compile.report.Diagnostic(&callee, Warning::kCallByRef, "use call() to call a proc by reference");
        // The reference goes below the arguments, as in CompileIndirectCall, which ends in the
        // same kCallRef.
        gen.code.EmitConstant(ConstantToValue(gen.compile.report, callee));
        CompileArgumentsAndCall(gen, call, 1, Opcode::kCallRef);
        return Result::kCall;
    }

    const AccessPath* path = GetAccessPath(gen.compile.names, callee);
    if (!path || !path->back().flags.Has(kAnyProcFlags)) return Fail(gen.compile, callee, "bad proc");
    const AccessStep& proc = path->back();
    if (proc.flags.Has(VarFlag::kGlobalProc)) {
        CompileArgumentsAndCall(gen, call, 1, Opcode::kCallGlobal);
        // The id follows whatever CompileArgumentsAndCall wrote. A plain call is thus opcode,
        // count, id, and one with `arglist` is opcode, id.
        gen.code.Emit(proc.id);
    } else if (path->size() == 1 && proc.flags.Has(VarFlag::kBuiltin) && proc.id == FixedName::kCall) {
        // Both relative calls carry the same built-in id, and the kVerb flag is what tells the
        // call to itself from the call to the parent.
        CompileRelativeCall(gen, call, proc.flags.Has(VarFlag::kVerb));
    } else {
        CompileMethodCall(gen, call, callee, use);
    }
    return Result::kCall;
}

/// Pushes the two operands of `call(object, name)` or `call_ext(library, name)`, and says which instruction calls them.
Opcode CompileCallTargets(CodeGen& gen, const SyntaxNode& call, const SyntaxNode& targets) {
    // The value is there when the first operand is a constant. For `call()`, a constant text or
    // resource is taken as a library, and anything else, a variable holding a text included, as an
    // object.
    const std::optional<Value> first = CompileArgument(gen, targets, 0);
    CompileArgument(gen, targets, 1);
    if (call.Is(Symbol::kCall)) {
        if (!first || !(first->IsString() || first->Is(ValueTag::kResource))) return Opcode::kCallByName;
        gen.compile.report.Diagnostic(&call, Warning::kCallExt,
                                      "call() for external libraries has been deprecated; Use call_ext() instead");
    }
    gen.compile.database.flags.Set(WorldFlag::kUsesExternalLibraries);
    return Opcode::kCallExt;
}

/// `call` and `call_ext`.
Result CompileIndirectCall(CodeGen& gen, SyntaxNode& call, Use) {
    SyntaxNode* target = GetArgument(call, 0);
    if (!target) {
        gen.compile.report.BadValueError(&call, ValueKind::kProc);
        return Result::kFailed;
    }
    if (IsBlock(target) && target->children.size() == 2) {
        // CompileCallTargets runs before the body of CompileArgumentsAndCall, being one of its
        // arguments, so the two targets end up on the stack below the call's own arguments.
        CompileArgumentsAndCall(gen, call, 1, CompileCallTargets(gen, call, *target));
        return Result::kCall;
    }
    if (call.Is(Symbol::kCallExt)) return Fail(gen.compile, call, "call_ext requires a library name");
    CompileOperand(gen, target);
    CompileArgumentsAndCall(gen, call, 1, Opcode::kCallRef);
    return Result::kCall;
}

/// `new(Type, ...)` was once how the type was given.
bool LooksLikeOldNew(const SyntaxNode& node) {
    // With the type left out, `new(/obj/item, loc)` has a path literal as argument 1 and is
    // reported. `new(loc)` is not, as its first argument refers to a variable.
    if (node.children.size() < 2 || GetArgument(node, 0)) return false;
    const SyntaxNode* first = GetArgument(node, 1);
    return !first || (first->GetPathLiteral() && first->cell.kind != ValueKind::kVarRef);
}

// The type is pushed before the arguments. Without a written type it is the one implied by the
// context, or null if there is none. The warning about old syntax changes nothing in the code: the
// path is still passed as an ordinary argument.
Result CompileNew(CodeGen& gen, SyntaxNode& node, Use) {
    if (SyntaxNode* type = GetArgument(node, 0)) {
        CompileOperand(gen, type);
    } else {
        gen.code.EmitConstant(ImpliedType(gen.compile, node).value_or(kNullValue));
    }
    if (LooksLikeOldNew(node)) {
        gen.compile.report.Diagnostic(
            &node, Warning::kOldNewSyntax,
            "This appears like the old syntax for new().  The type is now passed like this: new "
            "Type(args).  You can leave out the type if assigning a variable of the same type.");
    }
    CompileArgumentsAndCall(gen, node, 1, Opcode::kNew);
    return Result::kCall;
}

// `call` and `call_ext` share a handler, which tells them apart by the node's symbol.
constexpr NodeHandler kHandlers[] = {
    {Symbol::kInvoke, CompileInvocation},
    {Symbol::kCall, CompileIndirectCall},
    {Symbol::kCallExt, CompileIndirectCall},
    {Symbol::kNew, CompileNew},
};

}  // namespace

void CompileArgumentsAndCall(CodeGen& gen, const SyntaxNode& call, size_t first, Opcode opcode) {
    if (SyntaxNode* list = ArglistAt(gen.compile.report, call, first)) {
        CompileOperand(gen, list);
        // This form is written without a count word, unlike the plain one below.
        gen.code.Emit(ArglistFormOf(opcode));
    } else {
        const size_t count = CompileArguments(gen, call, first);
        gen.code.Emit(opcode, count);
    }
}

std::span<const NodeHandler> ProcCallHandlers() {
    return kHandlers;
}

}  // namespace orvak::builder
