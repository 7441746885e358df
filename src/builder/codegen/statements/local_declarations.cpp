/*
 * Compiles the variable declarations inside a proc, its arguments included. DeclareLocals searches
 * a node for them and sends arguments and locals different ways, while global ones get neither a
 * slot nor code here. A local gets its index first and then, where needed, a store of its initial
 * value. An argument has its clauses read first, because they settle the entry that AddArgument
 * copies, and the code for its default comes last.
 */
#include "builder/codegen/statements/local_declarations.h"

#include <algorithm>
#include <ranges>
#include <vector>

#include "builder/codegen/expressions/static_types.h"
#include "builder/codegen/node_compiler.h"
#include "builder/codegen/proc_settings.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/constants.h"
#include "utils/numbers/conversions.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {
namespace {

// `L[3][4]` gives the sizes 3 and 4, while empty brackets, as in `L[]`, add none.
std::vector<SyntaxNode*> ListSizesOf(const SyntaxNode& declaration) {
    std::vector<SyntaxNode*> sizes;
    for (const SyntaxNode* child : declaration.children) {
        const SyntaxNode& clause = child->FollowAlias();
        if (clause.Is(Symbol::kIndex)) sizes.insert(sizes.end(), clause.children.begin(), clause.children.end());
    }
    std::erase_if(sizes, [](const SyntaxNode* size) { return size->IsEmpty(); });
    return sizes;
}

const SyntaxNode* InitializerOf(const SyntaxNode& declaration) {
    for (const SyntaxNode* child : declaration.children) {
        if (child->FollowAlias().Is(Symbol::kAssign)) return &child->FollowAlias();
    }
    return nullptr;
}

/// Pushes what the local starts as. False when the null of a new frame will do.
bool CompileInitialValue(CodeGen& gen, const SyntaxNode& declaration) {
    // An initializer takes the place of the sizes: their expressions are not compiled, and the
    // clash brings only a warning.
    if (const SyntaxNode* initializer = InitializerOf(declaration)) {
        CompileOnlyArgument(gen, *initializer);
        if (!ListSizesOf(declaration).empty()) {
            gen.compile.report.Diagnostic(&declaration, Warning::kListDoubleInit, "list doubly initialized");
        }
        return true;
    }
    if (CompileSizedList(gen, declaration)) return true;
    // In a later round of a loop, or after a jump back, the slot still holds its last value, so
    // null must be stored. Labels defined further on do not matter, since a jump back past this
    // point needs one that is already defined.
    if (gen.flow.MayRepeat()) gen.code.EmitConstant(kNullValue);
    return gen.flow.MayRepeat();
}

void DeclareLocal(CodeGen& gen, const SyntaxNode& declaration) {
    const uint32_t index =
        gen.variables.AddLocal(declaration, gen.compile.database.GetVarDefName(declaration.cell.word));
    // The cached owner may be an earlier local of the same name.
    gen.code.ForgetCache();
    gen.code.NoteSource(gen.compile, declaration);
    if (CompileInitialValue(gen, declaration)) gen.code.Emit(Opcode::kStore, VarCode::kLocal, index);
    // Compiling the initial value may have cached an owner again, and the store may have changed
    // the local it was reached through.
    gen.code.ForgetCache();
}

// Anything but a single constant is treated as null and ends in the error, which leaves the types
// from the declaration in place.
void ReadTypeClause(const Generation& compile, const SyntaxNode& clause, ProcArgument& argument) {
    const Value types =
        clause.children.size() == 1 ? CellConstant(*clause.children[0]).value_or(kNullValue) : kNullValue;
    if (types.IsNumber()) {
        argument.types = InputTypes::FromBits(FloatToU32Clamped(types.AsNumber()));
    } else {
        compile.report.Error(&clause, "bad argument type");
    }
}

/// Applies `as` and `in`, and answers with the `=` clause if there is one.
const SyntaxNode* ReadArgumentClauses(CodeGen& gen, const SyntaxNode& declaration, ProcArgument& argument) {
    // The clauses hang below the declaration's one child.
    if (declaration.children.size() != 1) return nullptr;
    const SyntaxNode* defaultValue = nullptr;
    // Goes from back to front, so of two `=` clauses the one nearer the front is kept.
    for (const SyntaxNode* child : declaration.children[0]->children | std::views::reverse) {
        const SyntaxNode& clause = child->FollowAlias();
        if (clause.Is(Symbol::kAssign)) {
            defaultValue = &clause;
        } else if (clause.Is(Symbol::kAs)) {
            ReadTypeClause(gen.compile, clause, argument);
        } else if (clause.Is(Symbol::kIn) && clause.children.size() == 1) {
            CompileArgumentSource(gen, clause.children[0]->FollowAlias(), argument);
        } else {
            gen.compile.report.Error(&clause, clause.Is(Symbol::kIn) ? "bad in clause" : "bad argument definition");
        }
    }
    return defaultValue;
}

// The test runs in the proc itself and looks for null, so with `a = 5` a caller that passes null
// gets 5 too.
void CompileArgumentDefault(CodeGen& gen, uint32_t index, const SyntaxNode& clause) {
    gen.code.Emit(Opcode::kPushVar, VarCode::kArgument, index, Opcode::kIsNull, Opcode::kTest);
    const uint32_t ifGiven = gen.code.EmitJump(Opcode::kJumpIfFalse);
    CompileOnlyArgument(gen, clause);
    gen.code.Emit(Opcode::kStore, VarCode::kArgument, index);
    gen.code.PatchHere(ifGiven);
}

void DeclareArgument(CodeGen& gen, const SyntaxNode& declaration) {
    ProcArgument argument;
    argument.name = gen.compile.database.GetVarDefName(declaration.cell.word);
    argument.types = AtomInputTypesOf(VarTypeFlags(gen.compile.tree, declaration).flags);
    // Read before the argument is added, so a proc that computes its `in` list is given the
    // arguments before it and not this one.
    const SyntaxNode* defaultValue = ReadArgumentClauses(gen, declaration, argument);
    if (gen.isVerb) {
        // A verb's argument needs either types or a list as its source.
        const bool hasType = !argument.types.IsEmpty() || argument.source == SourceKind::kList;
        if (!hasType) gen.compile.report.Error(&declaration, "undefined argument type");
        // The default is applied when the argument arrives as null, so null must be among the
        // types. This has to come before AddArgument, which copies the entry.
        if (defaultValue) argument.types.Set(InputType::kNull);
    }
    const uint32_t index = gen.variables.AddArgument(argument);
    if (defaultValue) CompileArgumentDefault(gen, index, *defaultValue);
}

}  // namespace

// A node that is no variable definition is searched for definitions below it, until the report is
// halted.
void DeclareLocals(CodeGen& gen, const SyntaxNode& node) {
    if (node.cell.kind != ValueKind::kVarDef) {
        for (const SyntaxNode* child : node.children) {
            if (!child->IsAnonymous() && !gen.compile.report.IsHalted()) DeclareLocals(gen, *child);
        }
    } else if (VarModifiers(node).Has(VarFlag::kArgument)) {
        DeclareArgument(gen, node);
    } else if (!IsGlobalVarDecl(node)) {
        DeclareLocal(gen, node);
    }
}

// With the sizes 3 and 4 the code pushes the list type, 3 and 4, and then kNew with a count of 2,
// which does not include the type. A single size needs no type, as kNewSizedList implies it.
// Without sizes nothing is written and the answer is false, so the caller must find another
// initial value.
bool CompileSizedList(CodeGen& gen, const SyntaxNode& declaration) {
    const std::vector<SyntaxNode*> sizes = ListSizesOf(declaration);
    if (sizes.size() > 1) gen.code.EmitConstant({ValueTag::kListType, 0});
    for (SyntaxNode* size : sizes) CompileOperand(gen, size);
    if (sizes.size() == 1) gen.code.Emit(Opcode::kNewSizedList);
    if (sizes.size() > 1) gen.code.Emit(Opcode::kNew, sizes.size());
    return !sizes.empty();
}

}  // namespace orvak::builder
