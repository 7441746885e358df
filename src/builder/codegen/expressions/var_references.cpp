/*
 * Writes the operands of instructions that read, store to or refer to vars, list elements and
 * pointer targets. A var is a path of access steps: all but the last are walked to bring the chain
 * register to the owner, and the last is written as the operand. The code buffer remembers which
 * owner the register stands at, so whatever may change the register or that path must make it
 * forget. A `Place` works in two stages: its constructor emits the code that evaluates parts of
 * the target, and only then may an opcode and `EmitReference` follow.
 */
#include "builder/codegen/expressions/var_references.h"

#include <algorithm>
#include <utility>

#include "builder/codegen/expressions/expression_queries.h"
#include "builder/codegen/node_compiler.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/name_lookup.h"
#include "world_format/code/instruction_decoder.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {
namespace {

using Steps = std::span<const AccessStep>;

/// Writes the steps of one path.
class PathWriter {
public:
    PathWriter(CodeGen& gen, const SyntaxNode& node, Steps path) : gen(gen), code(gen.code), node(node), path(path) {}

    /// Leaves the chain register at the object that the last step belongs to, unless it is there already.
    void WalkToOwner() {
        if (!NeedsOwner(path)) return;
        const Steps owner = path.first(path.size() - 1);
        // The register already holds a left value, so that step is skipped below. Such a walk is
        // not cached, since the same steps can start from another object next time.
        const bool fromLeftValue = path.front().flags.Has(VarFlag::kLeftValue);
        if (!fromLeftValue && std::ranges::equal(owner, code.CachedOwner())) return;

        // For `a.b.c` this writes `a` and `b`, each behind a chain code, and leaves `c` to
        // `WriteLastStep`. A following `a.b.d` finds the same owner cached and needs no walk.
        for (size_t index = fromLeftValue ? 1 : 0; index < owner.size(); ++index) {
            code.Emit(VarCode::kChain);
            WriteStep(index, ProcVariables::Usage::kRead);
        }
        code.SetCachedOwner(fromLeftValue ? Steps{} : owner);
    }

    void WriteLastStep(Access access) {
        const bool onlyStores = access == Access::kWrite;
        WriteStep(path.size() - 1, onlyStores ? ProcVariables::Usage::kStoreOnly : ProcVariables::Usage::kRead);
        if (access != Access::kRead && MayChangeCachedOwner()) code.ForgetCache();
    }

private:
    /// Only an owner that is a variable by itself is safe from a store, and only if the store is to another.
    bool MayChangeCachedOwner() const {
        const Steps owner = code.CachedOwner();
        // With `a` cached, a store to `b` keeps the cache and one to `a` drops it. With `a.b`
        // cached any store drops it, since the field `b` might have changed. Testing the size
        // first also keeps `front` off an empty owner.
        return owner.size() != 1 || owner.front().id == path.back().id;
    }

    void WriteStep(size_t index, ProcVariables::Usage usage) {
        const AccessStep& step = path[index];
        // The order of the tests matters: a callee can be built in as well, and a later step
        // without flags is a field written by name, as only the first can be a local.
        if (step.flags.Has(kAnyProcFlags)) return WriteCallee(step);
        if (step.flags.Has({VarFlag::kLeftValue, VarFlag::kBuiltin})) return WriteSpecialOrName(step.id);
        if (step.flags.Has(VarFlag::kArgument)) {
            return WriteSlot(VarCode::kArgument, gen.variables.FindArgument(NameOfVarStep(gen.compile, step), usage));
        }
        if (step.flags.Has(VarFlag::kGlobal)) return code.Emit(VarCode::kGlobal, step.id);
        if (index > 0) return code.EmitText(NameToWord(NameOfVarStep(gen.compile, step)));
        WriteSlot(VarCode::kLocal, FindLocal(NameOfVarStep(gen.compile, step), usage));
    }

    /// A special variable's code, or a built-in's fixed name.
    void WriteSpecialOrName(uint32_t id) { IsVarCode(id) ? code.Emit(id) : code.EmitText(id); }

    /// A local that is used before its declaration gets its slot at that use.
    std::optional<uint32_t> FindLocal(StringId name, ProcVariables::Usage usage) {
        if (const std::optional<uint32_t> index = gen.variables.FindLocal(name, usage)) return index;
        const TypePath* written = node.GetPathLiteral();
        const SyntaxNode* declaration =
            written && InProcBody(node) ? ResolveAs(gen.compile, node, written->ids[0]) : nullptr;
        if (!declaration || !InProcBody(*declaration) || !IsForwardReference(node, *declaration)) return std::nullopt;
        // The slot is added first and then looked up again, so that this use is passed on with its
        // `usage` like any other.
        gen.variables.AddLocal(*declaration, name);
        return gen.variables.FindLocal(name, usage);
    }

    void WriteCallee(const AccessStep& step) {
        const bool isVerb = step.flags.Has(VarFlag::kVerb);
        if (step.flags.Has(VarFlag::kBuiltin)) {
            code.Emit(isVerb ? VarCode::kCallVerbByName : VarCode::kCallProcByName);
            code.EmitText(step.id);
        } else {
            code.Emit(isVerb ? VarCode::kCallVerbById : VarCode::kCallProcById, step.id);
        }
    }

    void WriteSlot(VarCode kind, std::optional<uint32_t> index) {
        // A missing slot is no error while evaluating. The instruction gets an operand in any
        // case, with `kNoId` for the index.
        if (!index && !gen.isEvaluating) gen.compile.report.Error(&node, "invalid variable");
        code.Emit(kind, index.value_or(kNoId));
    }

    CodeGen& gen;
    CodeBuffer& code;
    const SyntaxNode& node;
    Steps path;
};

/// Brings back the left value of a member operator, if the path starts from it and it was put aside.
void ClaimLeftValue(CodeGen& gen, Steps path) {
    // The flag is cleared only by a path that really starts from the left value, so the restore is
    // written once and other paths leave it pending.
    if (!path.front().flags.Has(VarFlag::kLeftValue) || !std::exchange(gen.statement.leftValueSaved, false)) return;
    gen.code.Emit(Opcode::kCacheRestore);
    gen.code.ForgetCache();
}

/// Whether nothing is evaluated before the path that starts from the left value.
bool StartsWithLeftValue(const SyntaxNode& operand) {
    const SyntaxNode& node = operand.FollowAlias();
    if (node.HasLiteral()) return true;
    // In `b[f()]` the path `b` is reached before `f()` runs, so the register still holds the left
    // value. A call is not among these operators, and its left value is put aside.
    const bool takesFirstOperandFirst = node.Is(Symbol::kIndex) || IsMemberOperator(node.symbol) ||
                                        IsSymbolBetween(node.symbol, Symbol::kIncrement, Symbol::kDereference);
    return takesFirstOperandFirst && !node.children.empty() && StartsWithLeftValue(*node.children[0]);
}

/// The value is dropped when the left side is null.
void CompileNullSafeStore(CodeGen& gen, const SyntaxNode& member, Access access) {
    gen.compile.database.RequireServer(512);
    CompileArgument(gen, member, 0);
    // The value to store lies below the left side. On null the pop at the end removes it,
    // otherwise the store uses it up, so both routes leave the stack alike.
    const uint32_t ifNull = gen.code.EmitJump(Opcode::kNullSafeStmt);
    gen.code.ForgetCache();
    const LeftValueScope scope(gen, *member.children[1]);
    CompileStore(gen, *member.children[1], access);
    const uint32_t done = gen.code.EmitJump(Opcode::kJump);
    gen.code.PatchHere(ifNull);
    gen.code.Emit(Opcode::kPop);
    gen.code.PatchHere(done);
}

}  // namespace

StringId NameOfVarStep(const Generation& compile, const AccessStep& step) {
    return step.flags.Has(VarFlag::kBuiltin) ? step.id : compile.database.GetVarDefName(step.id);
}

void EmitPathInstruction(CodeGen& gen, Opcode opcode, const SyntaxNode& node, Steps path) {
    // The restore is an instruction of its own and must precede the opcode. The walk comes after
    // the opcode, because its chain codes are part of the operand.
    ClaimLeftValue(gen, path);
    gen.code.Emit(opcode);
    PathWriter writer(gen, node, path);
    writer.WalkToOwner();
    writer.WriteLastStep(Access::kRead);
}

void EmitStoreToChainObject(CodeGen& gen) {
    gen.code.Emit(Opcode::kStore, VarCode::kChainObject);
    gen.code.ForgetCache();
}

LeftValueScope::LeftValueScope(CodeGen& gen, const SyntaxNode& right)
    : state(gen.statement), outerSaved(std::exchange(state.leftValueSaved, !StartsWithLeftValue(right))) {
    if (!state.leftValueSaved) return;
    gen.compile.database.RequireServer(512);
    gen.code.Emit(Opcode::kCacheSave);
}

Place::Place(CodeGen& gen, const SyntaxNode& operand) : gen(gen) {
    Prepare(operand);
}

void Place::Prepare(const SyntaxNode& operand) {
    SyntaxNode& target = operand.FollowAlias();
    node = &target;
    if (IsAssignmentOperator(target.symbol) && !target.children.empty()) {
        // For `(a = b) += 1` the inner assignment runs first, and the place is then its target
        // `a`.
        CompileNode(gen, target, Use::kEffect);
        Prepare(*target.children[0]);
    } else if (target.Is(Symbol::kDereference) && target.children.size() == 1 &&
               dereferences + 2 < kMaxReferenceDepth) {
        gen.compile.database.RequireServer(515);
        ++dereferences;
        Prepare(*target.children[0]);
    } else if (target.Is(Symbol::kIndex)) {
        if (target.children.size() != 2) gen.compile.report.Error(&target, "bad list index");
        CompileListAndIndex(gen, target);
        // The index was pushed last and so comes off first; the list below it then becomes the
        // chain object.
        gen.code.Emit(Opcode::kStore, VarCode::kIndex);
        EmitStoreToChainObject(gen);
        isElement = true;
    } else if (IsMemberOperator(target.symbol) && target.children.size() == 2) {
        PrepareMember(target);
    } else if (target.IsAnonymous() && GetAccessPath(gen.compile.names, target)) {
        PreparePath(target);
    } else {
        gen.compile.report.Error(&target, "bad variable");
    }
}

void Place::PrepareMember(const SyntaxNode& member) {
    const SyntaxNode& right = *member.children[1];
    // A global var does not depend on an object, so the left side of its `::` is not evaluated at
    // all.
    isThroughScope = member.Is(Symbol::kScope) && !IsGlobalVar(gen.compile.names, right);
    if (!member.Is(Symbol::kScope) || isThroughScope) {
        CompileArgument(gen, member, 0);
        EmitStoreToChainObject(gen);
    }
    const LeftValueScope scope(gen, right);
    Prepare(right);
}

/// A walk from the left value overwrites it, and so is made here, once, rather than by each use of the reference.
void Place::PreparePath(const SyntaxNode& leaf) {
    path = *GetAccessPath(gen.compile.names, leaf);
    ClaimLeftValue(gen, path);
    ownerIsChained = NeedsOwner(path) && path.front().flags.Has(VarFlag::kLeftValue);
    // With two steps the register already holds the owner. With three, say the left value, `b` and
    // `c`, the first two are pushed and stored back, which leaves the register at `b` for each use
    // of `c`.
    if (!ownerIsChained || path.size() == 2) return;
    EmitPathInstruction(gen, Opcode::kPushVar, leaf, path.first(path.size() - 1));
    EmitStoreToChainObject(gen);
}

void Place::EmitReference(Access access, std::optional<VarCode> prefix) {
    // No target was prepared, as after a reported error; this operand keeps the instruction
    // complete.
    if (path.empty() && !isElement) return gen.code.Emit(VarCode::kDot);
    // A store through a pointer only reads the pointer itself, so these two rules do not apply to
    // it.
    if (access != Access::kRead && dereferences == 0) {
        if (isThroughScope) gen.compile.report.Error(node, ":: operator is read-only except for static vars");
        if (!isElement && path.back().flags.Has(VarFlag::kConst))
            gen.compile.report.Error(node, "cannot change constant value");
    }

    PathWriter writer(gen, *node, path);
    if (!UsesChainObject()) writer.WalkToOwner();
    // The walk is done, so a second reference from this place, such as a write after a read, can
    // start from the register.
    ownerIsChained = NeedsOwner(path);

    // The address of what a pointer points to is that pointer.
    const bool cancels = prefix == VarCode::kAddressOf && dereferences > 0;
    if (prefix && !cancels) gen.code.Emit(*prefix);
    // `*p` writes one dereference and then `p`. For the address of `*p` the prefix is left out and
    // 1 - 1 = 0 dereferences remain, which gives plain `p`.
    for (int left = dereferences - cancels; left > 0; --left) gen.code.Emit(VarCode::kDereference);

    if (isElement) {
        gen.code.Emit(VarCode::kListElement);
    } else {
        writer.WriteLastStep(dereferences > 0 ? Access::kRead : access);
    }
    // The pointer may lead to a variable on the cached path, so the owner has to be walked to
    // again.
    if (dereferences > 0 && access != Access::kRead) gen.code.ForgetCache();
}

void Place::EmitInstruction(Opcode opcode, Access access) {
    gen.code.Emit(opcode);
    EmitReference(access);
}

void CompileListAndIndex(CodeGen& gen, const SyntaxNode& element) {
    if (element.children.size() != 2)
        gen.compile.report.Error(&element, element.children.empty() ? "bad list" : "expected 1 arg");
    CompileArgument(gen, element, 0);
    CompileArgument(gen, element, 1);
}

void CompileStore(CodeGen& gen, const SyntaxNode& operand, Access access) {
    const SyntaxNode& target = operand.FollowAlias();
    if (target.Is(Symbol::kIndex)) {
        // The value is on the stack already, so list and index go above it and one instruction
        // stores the element without a `Place`.
        CompileListAndIndex(gen, target);
        gen.code.Emit(Opcode::kListSet);
        gen.code.ForgetCache();
    } else if (IsNullSafeOperator(target.symbol) && target.children.size() == 2) {
        CompileNullSafeStore(gen, target, access);
    } else if (target.IsAnonymous() || IsPlaceOperator(target.symbol)) {
        // Constructing the place emits the evaluation of its parts, which must stand before the
        // store opcode.
        Place(gen, target).EmitInstruction(Opcode::kStore, access);
    } else if (target.Is(Symbol::kInvoke)) {
        // A call with arguments is named by what it calls, which the call node itself does not spell.
        const SyntaxNode& callee = target.children.empty() ? target : target.children[0]->FollowAlias();
        gen.compile.report.Error(&callee, "cannot assign a proc!");
    } else {
        gen.compile.report.Error(&target, "bad assignment");
    }
}

void CompileStoreKeep(CodeGen& gen, const SyntaxNode& operand) {
    constexpr int kNotAssignableCode = 1184;
    const SyntaxNode& target = operand.FollowAlias();
    if (!IsAssignable(gen.compile.names, target))
        gen.compile.report.Error(&target, "invalid expression (%d)", kNotAssignableCode);
    if (target.IsAnonymous()) return Place(gen, target).EmitInstruction(Opcode::kStoreKeep, Access::kReadWrite);
    gen.compile.database.RequireServer(512);
    // Here the store uses up one copy and the other stays as the value of the expression. The
    // plain var above needs no copy, as its instruction keeps the value.
    gen.code.Emit(Opcode::kDup);
    CompileStore(gen, target);
}

}  // namespace orvak::builder
