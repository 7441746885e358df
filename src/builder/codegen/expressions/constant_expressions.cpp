/*
 * Folds compiled code into constants and writes such constants out as code again. ConstantReader
 * walks the code words, and Evaluator runs them on a stack of values until one instruction cannot
 * be folded. A construction becomes a list in the database: its operands, a marker for the
 * operation, and the source position if one is known. EmitConstantTree reads that same layout
 * back, so the two sides must change together. Operands may be constructions themselves, which
 * makes the lists a tree.
 */
#include "builder/codegen/expressions/constant_expressions.h"

#include <algorithm>
#include <vector>

#include "builder/codegen/code_buffer.h"
#include "builder/database/world_database.h"
#include "builder/names/constants.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/diagnostics/debug_io.h"
#include "world_format/code/fixed_names.h"
#include "world_format/code/var_reference.h"
#include "world_format/values/value_words.h"

namespace orvak::builder {
namespace {

/// The operations that matrices and generators may go through and stay constant.
bool IsArithmetic(Opcode opcode) {
    using enum Opcode;
    constexpr Opcode kArithmetic[] = {kNeg, kSquare, kReciprocal, kAdd, kSub, kMul, kDiv, kPow, kTurn};
    return std::ranges::find(kArithmetic, opcode) != std::end(kArithmetic);
}

// A matrix takes a number or another matrix on its right, so `matrix() * 2` folds and `matrix() +
// list(1)` does not. A generator also takes a generator or a list.
bool AcceptsOperand(const Generation& compile, Opcode leftKind, Value right) {
    const std::optional<Opcode> kind = ConstExpressionKind(compile, right);
    if (right.IsNumber() || kind == Opcode::kMatrix) return true;
    return leftKind == Opcode::kMakeGenerator && (kind == Opcode::kMakeGenerator || kind == Opcode::kList);
}

/// The type of a `new` without arguments.
std::optional<Value> BareNewType(const WorldDatabase& database, Value value) {
    const std::optional<Construction> made = database.ConstructionOf(value);
    // The type is itself an operand, so a size of one means that no arguments were given.
    if (!made || made->operation != Opcode::kNew || made->operands.size() != 1) return std::nullopt;
    return made->operands[0];
}

/// Reads the instructions that push a constant, and the source markers between them.
class ConstantReader {
public:
    // Skipping markers at once, and again after each step of the Evaluator, keeps the front of
    // `rest` at a real instruction or at the end. NextOpcode relies on this and must not be called
    // at the end.
    ConstantReader(const WorldDatabase& database, std::span<const CodeWord> code) : database(database), rest(code) {
        SkipSourceMarkers();
    }

    bool AtEnd() const { return rest.empty(); }
    Opcode NextOpcode() const { return static_cast<Opcode>(rest.front()); }

    std::optional<CodeWord> TakeWord() {
        if (rest.empty()) return std::nullopt;
        const CodeWord word = rest.front();
        rest = rest.subspan(1);
        return word;
    }

    // Takes the opcode along with its operands, so after a refusal the reader stands in the middle
    // of the code and evaluation has to stop. Words that are missing at the end are read as zero
    // rather than from beyond the span.
    std::optional<Value> TakePush() {
        switch (static_cast<Opcode>(TakeWord().value_or(0))) {
            case Opcode::kPushInt: return MakeNumberValue(static_cast<float>(TakeWord().value_or(0)));
            case Opcode::kPushValue: return TakeEncodedValue(rest);
            case Opcode::kPushVar: return TakeConstantVariable();
            default: return std::nullopt;
        }
    }

    void SkipSourceMarkers() {
        // A marker is two words, the opcode and its file or line. The latest of each is remembered
        // for the constructions that follow.
        while (rest.size() >= 2 && (NextOpcode() == Opcode::kDbgFile || NextOpcode() == Opcode::kDbgLine)) {
            (NextOpcode() == Opcode::kDbgFile ? file : line) = rest[1];
            rest = rest.subspan(2);
        }
    }

    void AppendSourcePosition(ConstantList& list) const {
        if (file == kNoId) return;
        list.insert(list.end(), {{ValueTag::kConstantExpression, file},
                                 MakeOperationMarker(Opcode::kDbgFile),
                                 {ValueTag::kConstantExpression, line},
                                 MakeOperationMarker(Opcode::kDbgLine)});
    }

private:
    std::optional<Value> TakeConstantVariable() {
        const auto code = static_cast<VarCode>(TakeWord().value_or(0));
        if (code == VarCode::kWorld) return kWorldValue;
        if (code == VarCode::kNull) return kNullValue;
        // Variables other than `world`, null and globals are refused, and a global counts only if
        // it is const.
        if (code != VarCode::kGlobal) return std::nullopt;
        const VarDefId id = TakeWord().value_or(kNoId);
        return database.IsVarDefConst(id) ? std::optional(database.GetVarDefValue(id)) : std::nullopt;
    }

    const WorldDatabase& database;
    std::span<const CodeWord> rest;
    StringId file = kNoId;
    uint32_t line = 0;
};

/// Runs code on a stack of constants, giving up at the first instruction that needs a world.
class Evaluator {
public:
    // The code span is not copied, so the buffer behind it must outlive the run.
    Evaluator(const Generation& compile, std::span<const CodeWord> code)
        : compile(compile), reader(compile.database, code) {}

    // Succeeds only if exactly one value is left. `list(1, 2)` pushes 1 and 2, and the list
    // instruction then replaces both with one construction. Empty code leaves nothing and gives no
    // value.
    std::optional<Value> Run() {
        for (; !reader.AtEnd(); reader.SkipSourceMarkers()) {
            if (!Step(reader.NextOpcode())) return std::nullopt;
        }
        return stack.size() == 1 ? std::optional(stack.front()) : std::nullopt;
    }

private:
    bool Step(Opcode opcode) {
        switch (opcode) {
            case Opcode::kList:
            case Opcode::kListTemp: return MakeList(TakeOperandCount());
            case Opcode::kNew:
            case Opcode::kNewArglist:
            case Opcode::kAssocList:
            case Opcode::kMatrix:
            case Opcode::kMakeGenerator:
            case Opcode::kFilter: return Reduce(opcode, TakeOperandCount());
            // TakePush reads the opcode itself, whereas the other cases have it consumed by
            // TakeOperandCount.
            default: return IsArithmetic(opcode) ? Calculate(opcode, TakeOperandCount()) : Push(reader.TakePush());
        }
    }

    /// Passes an instruction that has no operand but a count, and says how many values it takes.
    size_t TakeOperandCount() {
        // The opcode must be looked up before TakeWord drops it. If an instruction has no fixed
        // pops and a popsPerCount of 2, a count of 3 gives 6 values, and EmitConstruction divides
        // back to 3. The count is widened to size_t before the multiplication.
        const OpcodeInfo& info = DescribeOpcode(reader.NextOpcode());
        reader.TakeWord();
        return info.pops + (info.popsPerCount == 0 ? 0 : info.popsPerCount * size_t{reader.TakeWord().value_or(0)});
    }

    bool Push(std::optional<Value> value) {
        if (value) stack.push_back(*value);
        return value.has_value();
    }

    /// A list of nothing but new objects is kept as the list of their types.
    bool MakeList(size_t count) {
        if (stack.size() < count) return false;
        const std::span<Value> items = std::span(stack).last(count);
        // An empty list passes this test as well, so `list()` is stored as a kNewList without
        // operands and comes back as a kList with count 0.
        if (!std::ranges::all_of(items,
                                 [this](Value item) { return BareNewType(compile.database, item).has_value(); })) {
            return Reduce(Opcode::kList, count);
        }
        // Overwrites the stack entries in place, and Reduce then collects the types instead of the
        // `new` constructions.
        for (Value& item : items) item = *BareNewType(compile.database, item);
        return Reduce(Opcode::kNewList, count);
    }

    bool Calculate(Opcode opcode, size_t count) {
        if (stack.size() < count) return false;
        // The left operand lies deepest of those taken, and it decides whether the operation folds
        // at all. Two plain numbers are refused here, since neither is a matrix or a generator.
        const std::optional<Opcode> kind = ConstExpressionKind(compile, stack[stack.size() - count]);
        if (kind != Opcode::kMatrix && kind != Opcode::kMakeGenerator) return false;
        // With a count of one there is no right operand to test.
        return (count == 1 || AcceptsOperand(compile, *kind, stack.back())) && Reduce(opcode, count);
    }

    bool Reduce(Opcode operation, size_t count) {
        if (stack.size() < count) return false;
        // The operands keep their order from the stack, leftmost first, which ConstExpressionKind
        // relies on to find the left side. They are copied out before the stack shrinks.
        ConstantList list(stack.end() - static_cast<ptrdiff_t>(count), stack.end());
        stack.resize(stack.size() - count);
        list.push_back(MakeOperationMarker(operation));
        reader.AppendSourcePosition(list);
        const uint32_t id = compile.database.constantLists.Add(std::move(list));
        // A list that the database could not add makes the whole expression not constant.
        return id != kNoId && Push(Value{ValueTag::kConstantExpression, id});
    }

    const Generation& compile;
    ConstantReader reader;
    std::vector<Value> stack;
};

/// `new` is given either the type or the text of its path.
bool NamesStandardType(SyntaxTree& tree, Value type, Symbol name, StringId path) {
    const SyntaxNode* definition = tree.FindChild(tree.root, name);
    return type == Value{ValueTag::kString, path} || (definition && CellConstant(*definition) == type);
}

// Lets `new /matrix` count as a matrix, so that it can be used in arithmetic just as `matrix()`
// can. Types other than the three known here keep the opcode of the `new`.
Opcode KindOfNew(SyntaxTree& tree, Opcode operation, Value type) {
    if (type.Is(ValueTag::kListType)) return Opcode::kList;
    if (NamesStandardType(tree, type, Symbol::kMatrix, FixedName::kMatrixPath)) return Opcode::kMatrix;
    return NamesStandardType(tree, type, Symbol::kGenerator, FixedName::kGeneratorPath) ? Opcode::kMakeGenerator
                                                                                        : operation;
}

/// The operations that a constant expression can be built of. A list that names another comes from a damaged database.
bool IsConstruction(Opcode operation) {
    using enum Opcode;
    constexpr Opcode kMade[] = {kNew, kNewArglist, kList, kNewList, kAssocList, kMatrix, kMakeGenerator, kFilter};
    return IsArithmetic(operation) || std::ranges::find(kMade, operation) != std::end(kMade);
}

// Writes the operands in their stored order and then the instruction that consumes them. A
// kNewList has no instruction of its own: for two types it pushes the first, writes kNew with 0,
// does the same for the second, and ends in kList.
void EmitConstruction(const WorldDatabase& database, CodeBuffer& code, const Construction& made) {
    const bool makesObjects = made.operation == Opcode::kNewList;
    for (const Value operand : made.operands) {
        EmitConstantTree(database, code, operand);
        if (makesObjects) code.Emit(Opcode::kNew, 0);
    }
    const Opcode opcode = makesObjects ? Opcode::kList : made.operation;
    const OpcodeInfo& info = DescribeOpcode(opcode);
    code.Emit(opcode);
    // The reverse of TakeOperandCount: the fixed pops are taken off before dividing. Instructions
    // without a count get no extra word.
    if (info.popsPerCount != 0) code.Emit((made.operands.size() - info.pops) / info.popsPerCount);
}

}  // namespace

std::optional<Value> EvaluatePlainConstant(const WorldDatabase& database, std::span<const CodeWord> code) {
    ConstantReader reader(database, code);
    const std::optional<Value> value = reader.TakePush();
    reader.SkipSourceMarkers();
    // A single push can still yield a constant expression, for example from a const global that
    // holds one, hence the test of the tag.
    return value && reader.AtEnd() && !value->Is(ValueTag::kConstantExpression) ? value : std::nullopt;
}

std::optional<Value> EvaluateCode(const Generation& compile, std::span<const CodeWord> code) {
    return Evaluator(compile, code).Run();
}

std::optional<Opcode> ConstExpressionKind(const Generation& compile, Value value) {
    const std::optional<Construction> made = compile.database.ConstructionOf(value);
    if (!made) return std::nullopt;
    // Arithmetic has the kind of its left operand, so `matrix() * 2 + 1` is followed through the
    // sum and the product down to kMatrix.
    if (IsArithmetic(made->operation)) return ConstExpressionKind(compile, made->operands.front());
    const bool isNew = made->operation == Opcode::kNew || made->operation == Opcode::kNewArglist;
    return isNew ? KindOfNew(compile.tree, made->operation, made->operands.front()) : made->operation;
}

// On a list that cannot be read or names an unknown operation, the fault is reported and nothing
// is pushed.
void EmitConstantTree(const WorldDatabase& database, CodeBuffer& code, Value value) {
    if (!value.Is(ValueTag::kConstantExpression)) return code.EmitConstant(value);
    const std::optional<Construction> made = database.ConstructionOf(value);
    if (!made) return InternalBugPrinter("Invalid list in AssignExpression(%u)\n", value.datum);
    if (!IsConstruction(made->operation)) {
        return InternalBugPrinter("Invalid instruction in AssignExpression(%hu)\n",
                                  static_cast<uint16_t>(made->operation));
    }

    // Skips the operands and the operation marker. What is left is either empty or the four values
    // of the source position.
    const std::span<const Value> position = database.GetConstantList(value.datum).subspan(made->operands.size() + 1);
    if (!position.empty()) code.EmitSourcePosition(position[0].datum, position[2].datum);
    EmitConstruction(database, code, *made);
}

}  // namespace orvak::builder
