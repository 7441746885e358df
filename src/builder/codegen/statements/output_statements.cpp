/*
 * Compiles statements that write to or read from a stream, and the format strings with embedded
 * expressions. An output pushes its target first and then its message, whose node decides which
 * instruction ends the statement. The stream and the call that may use the scratch list are left
 * in `gen.statement` before the operands are compiled, for the code that compiles them.
 */
#include "builder/codegen/statements/output_statements.h"

#include <algorithm>

#include "builder/codegen/expressions/expression_queries.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/codegen/statement_operators.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "utils/game_text/text_codes.h"

namespace orvak::builder {
namespace {

/// A call on the right of `<<` that says how its arguments are sent. They are padded to what the instruction takes.
struct OutputMethod {
    Symbol name;
    Opcode withOne;
    // Without a value the method refuses a second argument.
    std::optional<Opcode> withTwo = {};
};

constexpr OutputMethod kOutputMethods[] = {
    {Symbol::kLink, Opcode::kOutputLink},
    {Symbol::kKey, Opcode::kOutputKey},
    {Symbol::kRun, Opcode::kOutputRun},
    {Symbol::kFtp, Opcode::kOutputFtp, Opcode::kOutputFtp},
    {Symbol::kBrowse, Opcode::kOutputBrowse, Opcode::kOutputBrowseOptions},
    {Symbol::kMessage, Opcode::kOutputBrowse, Opcode::kOutputBrowseOptions},
    {Symbol::kBrowseRsc, Opcode::kOutputBrowseRsc, Opcode::kOutputBrowseRsc},
    {Symbol::kOutput, Opcode::kOutput, Opcode::kOutputControl},
};

void CompileOutputMethod(CodeGen& gen, SyntaxNode& call, const OutputMethod& method) {
    if (call.Is(Symbol::kMessage)) {
        gen.compile.report.Diagnostic(&call, Warning::kNewName,
                                      "The message() output method is being replaced by browse().");
    }
    if (!CheckArgumentCount(gen.compile.report, call, 1, method.withTwo ? 2 : 1, EmptyArguments::kAllowed)) return;
    // The check above lets two arguments through only when `withTwo` is set, so the dereference
    // holds.
    const Opcode opcode = call.children.size() == 2 ? *method.withTwo : method.withOne;
    // One of the popped values is the target, which is already pushed. An instruction that pops
    // three thus compiles arguments 0 and 1, even when the call gave only the first.
    for (size_t index = 0; index + 1 < DescribeOpcode(opcode).pops; ++index) CompileArgument(gen, call, index);
    gen.code.Emit(opcode);
}

void CompileLoadResource(CodeGen& gen, SyntaxNode& call) {
    gen.compile.database.RequireVersions(514, 514);
    if (!CheckArgumentCount(gen.compile.report, call, 2, kNoMaximum, EmptyArguments::kAllowed)) return;
    const size_t count = CompileArguments(gen, call);
    // The count includes the target below the arguments: two arguments give 3.
    gen.code.Emit(Opcode::kOutputLoadResource, count + 1);
}

void CompileMessage(CodeGen& gen, SyntaxNode& message) {
    const auto* method = std::ranges::find(kOutputMethods, message.symbol, &OutputMethod::name);
    if (method != std::end(kOutputMethods)) return CompileOutputMethod(gen, message, *method);
    if (message.Is(Symbol::kLoadResource)) return CompileLoadResource(gen, message);
    // Raw text has no expressions to embed, so it goes on to the plain output below.
    if (message.Is(Symbol::kText) && !IsRawText(message)) return EmitFormatString(gen, message, Opcode::kOutputFormat);
    CompileOperand(gen, &message);
    gen.code.Emit(Opcode::kOutput);
}

/// The call in `view() << x` or `view() - usr << x` need not make a list of its own, provided that nothing which runs
/// between it and the output can refill the scratch list.
const SyntaxNode* FindScratchListCall(const SyntaxNode& output) {
    const SyntaxNode* node = &output;
    do {
        const auto hasCall = [](const SyntaxNode* operand) { return ContainsCall(*operand); };
        // For `view() - usr << x` this looks at `x`, then at `usr`, and ends at `view()`. With
        // `view() - f() << x` the call to `f` gives null. The node returned need not be a call
        // itself.
        if (std::ranges::any_of(node->children.subspan(1), hasCall)) return nullptr;
        node = &node->children[0]->FollowAlias();
    } while ((node->Is(Symbol::kPlus) || node->Is(Symbol::kMinus)) && node->children.size() >= 2);
    return node;
}

// Returns the target's value when it is a constant, which lets CompileOutput drop a statement
// without a receiver.
std::optional<Value> CompileStream(CodeGen& gen, const SyntaxNode& statement) {
    gen.statement.stream = statement.children[0];
    return CompileArgument(gen, statement, 0);
}

size_t CountEmbeddedExpressions(std::string_view format) {
    size_t count = 0;
    // A code is the mark and the byte after it. Stepping over both keeps that second byte from
    // being taken for a new mark.
    for (size_t mark = format.find(kTextCodeMark); mark != format.npos; mark = format.find(kTextCodeMark, mark + 2)) {
        count += IsExpressionCode(TextCodeAt(format, mark));
    }
    return count;
}

}  // namespace

Result CompileOutput(CodeGen& gen, SyntaxNode& node) {
    if (!CheckArgumentCount(gen.compile.report, node, 2, 2)) return Result::kFailed;
    const CodeBuffer::Mark start = gen.code.SaveMark();
    gen.statement.scratchListCall = FindScratchListCall(node);
    const std::optional<Value> target = CompileStream(gen, node);
    CompileMessage(gen, node.children[1]->FollowAlias());
    // Output to a constant false target, such as `null << x`, is taken back as a whole. The
    // message is compiled before that, so its errors are still reported.
    if (target && ValueIsFalse(*target)) gen.code.RestoreMark(start);
    return Result::kNothing;
}

Result CompileInput(CodeGen& gen, SyntaxNode& node) {
    if (!CheckArgumentCount(gen.compile.report, node, 2, 2)) return Result::kFailed;
    CompileStream(gen, node);
    gen.code.Emit(Opcode::kInput);
    // What was cached before the input must not be relied on while the destination is compiled.
    gen.code.ForgetCache();
    CompileStore(gen, *node.children[1], Access::kReadWrite);
    return Result::kNothing;
}

bool IsRawText(const SyntaxNode& text) {
    return text.children.size() == 1 && text.children[0]->literal.Kind() == LiteralKind::kRawText;
}

void EmitFormatString(CodeGen& gen, const SyntaxNode& text, Opcode opcode) {
    const SyntaxNode* format = GetArgument(text, 0);
    const bool isText = format && format->cell.kind == ValueKind::kText && format->cell.word != kNoId;
    if (!isText) gen.compile.report.Error(&text, "bad format string");
    // A format that is not text is reported once, and the checks of the argument count below are
    // then skipped.
    const StringId formatId = isText ? uint32_t{format->cell.word} : kNoId;

    const size_t count = CountEmbeddedExpressions(gen.compile.database.strings.Text(formatId));
    // Child 0 is the format itself, so two embedded expressions need exactly three children. With
    // two children one is missing, and with four the extra one is `children[3]`.
    if (isText && text.children.size() <= count) gen.compile.report.Error(&text, "too few arguments");
    if (isText && text.children.size() > count + 1)
        gen.compile.report.Error(&text.children[count + 1]->FollowAlias(), "extra argument");
    // As many arguments are compiled as the format asks for, whatever the call gave, so the count
    // written after the text id matches what was pushed.
    for (size_t index = 1; index <= count; ++index) CompileArgument(gen, text, index);
    gen.code.Emit(opcode);
    gen.code.EmitText(formatId);
    gen.code.Emit(count);
}

}  // namespace orvak::builder
