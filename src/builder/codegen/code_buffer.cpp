/*
 * Collects the words of a proc, with the positions of the texts they name, and enters both into
 * the database at the end. Jumps are written with a dummy operand and patched once their target is
 * known. The cached owner, the removable flag push and the last source position describe the end
 * of the code, so whatever cuts, joins or extends it must keep them true.
 */
#include "builder/codegen/code_buffer.h"

#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "utils/numbers/conversions.h"
#include "world_format/code/var_reference.h"
#include "world_format/values/value_words.h"

namespace orvak::builder {
namespace {

constexpr CodeWord kUnpatchedTarget = 0xFFFF;

}  // namespace

// Text positions are shifted by the old size, so this must precede the insertion: position 3 added
// to 10 words becomes 13. Jump targets are not shifted, so `other` must contain none.
void CodeBuffer::Append(const CodeBuffer& other) {
    for (const TextUse& use : other.texts) texts.push_back({use.position + Size(), use.text});
    words.insert(words.end(), other.words.begin(), other.words.end());
    lastFile = kNoFile;
    ForgetCache();
}

void CodeBuffer::EmitText(CodeWord word) {
    // Comes before `Emit`, because it records the current size as the word's position.
    NoteText(NameFromWord(word));
    Emit(word);
}

void CodeBuffer::EmitValue(Value value) {
    if (value.IsString() || value.Is(ValueTag::kFile)) NoteText(value.datum);
    for (const CodeWord word : ValueToWords(value)) Emit(word);
}

void CodeBuffer::EmitConstant(Value value) {
    const uint16_t whole = FloatToU16Clamped(ValueToFloat(value));
    // Whole numbers from 0 to 65535 take the short form. Values such as -1, 2.5 or 70000 no longer
    // equal their converted form and are written in full.
    if (value.IsNumber() && value.AsNumber() == whole) return Emit(Opcode::kPushInt, whole);
    Emit(Opcode::kPushValue);
    EmitValue(value);
}

void CodeBuffer::EmitPushFlag() {
    removablePushFlag = Size();
    Emit(Opcode::kPushFlag);
}

void CodeBuffer::EmitTest() {
    // A flag pushed by the very last instruction is still in the flag register, so the push is
    // removed instead of being undone by a test.
    if (removablePushFlag == Size() - 1) {
        words.pop_back();
    } else {
        Emit(Opcode::kTest);
    }
    removablePushFlag.reset();
}

uint32_t CodeBuffer::EmitPlaceholder() {
    Emit(kUnpatchedTarget);
    return Size() - 1;
}

uint32_t CodeBuffer::EmitJump(Opcode jump) {
    Emit(jump);
    return EmitPlaceholder();
}

uint32_t CodeBuffer::MarkJumpTarget() {
    ForgetCache();
    // A path that jumps here may bring its own value on the stack, so a push before this point
    // must stay.
    removablePushFlag.reset();
    return Size();
}

void CodeBuffer::Patch(const PatchList& operands, uint32_t target) {
    for (const uint32_t operand : operands) Patch(operand, target);
}

void CodeBuffer::RestoreMark(Mark mark) {
    words.resize(mark.size);
    while (!texts.empty() && texts.back().position >= mark.size) texts.pop_back();
    lastFile = mark.file;
    lastLine = mark.line;
    removablePushFlag.reset();
    ForgetCache();
}

void CodeBuffer::NoteSource(const Generation& compile, const SyntaxNode& node) {
    // Stands before the debug check because `Store` needs this node in every build to report where
    // the code grew too long.
    if (Size() <= kMaxCodeWords) lastNodeThatFits = &node;
    const SourcePosition& position = node.position;
    if (!compile.options.debug || position.file == kNoFile) return;

    const bool isOtherFile = position.file != lastFile;
    if (isOtherFile) {
        Emit(Opcode::kDbgFile);
        EmitText(EnterText(compile.database, compile.report, compile.lexer.GetSourceFiles().PathOf(position.file),
                           Keep::kAlways));
    }
    if (isOtherFile || position.line != lastLine) Emit(Opcode::kDbgLine, position.line);
    lastFile = position.file;
    lastLine = position.line;
}

void CodeBuffer::EmitSourcePosition(StringId file, uint32_t line) {
    Emit(Opcode::kDbgFile);
    EmitText(file);
    Emit(Opcode::kDbgLine, line);
    // Makes the next `NoteSource` with a known file write its position in full.
    lastFile = kNoFile;
}

IdArrayId CodeBuffer::Store(const Generation& compile) const {
    if (Size() > kMaxCodeWords) {
        compile.report.Error(lastNodeThatFits, "Procedure is too large; break it into multiple sub-procedures");
        return kNoId;
    }
    for (const TextUse& use : texts) compile.database.strings.MarkUsed(use.text);
    return MakeIdArray(compile.database, compile.report, words);
}

}  // namespace orvak::builder
