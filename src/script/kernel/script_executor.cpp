/*
 * Runs the compiled code of a proc on a stack of values, and fills the places of formatted texts.
 * `Execute` prepares the proc and resets the variables, the stack and the result; `Run` then
 * decodes one op after another, with operands read from the bytes behind the op and values taken
 * from the stack. A format op collects its arguments from the stack and passes them to a
 * `TextFormatter`, which walks the text and uses up the values from left to right. The run's state
 * lives in members, so one executor can run only one proc at a time.
 */
#include "script/kernel/script_executor.h"

#include <iterator>

#include "utils/containers/flags.h"
#include "utils/game_text/grammar.h"
#include "utils/game_text/text_codes.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

// One row for each pronoun code: the function that picks the word for a gender, and whether the
// code stays silent without a referent.
struct PronounCode {
    const char* (*pronoun)(Gender);
    bool needsReferent;  ///< Writes nothing before an expression has given a referent.
};

/// In the order of their codes, from `TextCode::kSubject`.
constexpr PronounCode kPronounCodes[] = {
    {PronounSubject, true},         {PronounUpperSubject, true}, {PronounDeterminer, true},
    {PronounUpperDeterminer, true}, {PronounPossessive, true},   {PronounUpperPossessive, false},
    {PronounObject, false},         {PronounReflexive, false},
};
// Checks the number of rows, not their order. `EmbedPronoun` indexes by the distance from
// `kSubject`, so a new code needs its row at the same place as in the enum.
static_assert(std::size(kPronounCodes) == ToUnderlying(TextCode::kReflexive) - ToUnderlying(TextCode::kSubject) + 1);

/// The two referents of a text being formatted.
class TextFormatter {
public:
    // Only a view of the values is kept, so they must outlive the formatter.
    TextFormatter(std::span<const QXSValue> values) : values(values) {}

    std::string Run(std::string_view format);

private:
    bool HasNext() const { return next < values.size(); }
    // Call only after `HasNext`; there is no check of its own.
    const QXSValue& TakeNext() { return values[next++]; }
    void Embed(TextCode code);
    void EmbedPronoun(TextCode code);
    void EmbedText(const QXSValue& value) { out.Add(value.ToString().CStr()); }

    std::span<const QXSValue> values;
    size_t next = 0;
    // The last value embedded with a referent, whose gender the pronouns follow. It can become
    // null again when a null value is embedded.
    QXSValue valueReferent;
    // The last number written by an expression code, which decides the plural suffix.
    QXSValue numberReferent;
    StringEditor out;
};

std::string TextFormatter::Run(std::string_view format) {
    while (!format.empty()) {
        const size_t mark = format.find(kTextCodeMark);
        // Without a mark, `substr` takes the whole rest, so the text is written before the loop
        // ends.
        out.Add(format.substr(0, mark));
        if (mark == std::string_view::npos) break;
        // A mark as the last byte has no code behind it and is copied as it stands.
        if (mark + 1 == format.size()) {
            out.Add(format.substr(mark));
            break;
        }
        Embed(static_cast<TextCode>(format[mark + 1]));
        format.remove_prefix(mark + kTextCodeLength);
    }
    return std::string(out.View());
}

void TextFormatter::EmbedPronoun(TextCode code) {
    const PronounCode& row = kPronounCodes[ToUnderlying(code) - ToUnderlying(TextCode::kSubject)];
    if (row.needsReferent && valueReferent.IsNull()) return;
    out.Add(row.pronoun(valueReferent.GetGender()));
}

void TextFormatter::Embed(TextCode code) {
    if (IsPronounCode(code)) return EmbedPronoun(code);
    switch (code) {
        case TextCode::kExpression:
        case TextCode::kSentenceExpression:
            if (!HasNext()) return;
            // A number leaves `valueReferent` alone, so a pronoun after it still refers to the
            // last value that was no number.
            if (const QXSValue& value = TakeNext(); value.TypeOf() == ScriptType::kNumber) {
                numberReferent = value;
                out.Add(GeneralNumberText(value.ToNumber()));
            } else {
                valueReferent = value;
                EmbedText(value);
            }
            return;
        case TextCode::kArticleExpression:
            // Sets the referent without using up the value; the case below then writes and takes
            // it. Unlike the plain expression codes, this makes even a number the referent.
            if (HasNext()) valueReferent = values[next];
            [[fallthrough]];
        case TextCode::kBareExpression:
            if (HasNext()) EmbedText(TakeNext());
            return;
        case TextCode::kOrdinalExpression:
            // The number passes through float, so 16777217 counts as 16777216; what does not fit
            // an int32 is clamped.
            if (HasNext()) out.Add(OrdinalText(FloatToInt32Clamped(static_cast<float>(TakeNext().ToNumber()))));
            return;
        case TextCode::kIndefiniteArticle:
            // The article codes look at the next value without taking it, so that the article
            // suits the value that a later code writes.
            if (HasNext()) out.Add(LowerIndefiniteArticle(values[next].ToString().CStr(), Gender::kNeuter));
            return;
        case TextCode::kUpperIndefiniteArticle:
            if (HasNext()) out.Add(UpperIndefiniteArticle(values[next].ToString().CStr(), Gender::kNeuter));
            return;
        case TextCode::kDefiniteArticle:
            if (HasNext()) out.Add(LowerDefiniteArticle(values[next].ToString().CStr()));
            return;
        case TextCode::kUpperDefiniteArticle:
            if (HasNext()) out.Add(UpperDefiniteArticle(values[next].ToString().CStr()));
            return;
        case TextCode::kLineBreak: out.Add("\n"); return;
        case TextCode::kPluralSuffix:
            // 1 gives no suffix, while 0 and 3 do. If no number has been written yet, the suffix
            // is added as well.
            if (!(numberReferent.TypeOf() == ScriptType::kNumber && numberReferent.ToNumber() == 1)) out.Add("s");
            return;
        case TextCode::kRefExpression:
        case TextCode::kIconExpression:
            // Writes nothing, but uses up the value, so that later codes still meet their own.
            if (HasNext()) TakeNext();
            return;
        case TextCode::kLowerRomanExpression:
            if (HasNext()) out.AddLowerRoman(FloatToInt32Clamped(static_cast<float>(TakeNext().ToNumber())));
            return;
        case TextCode::kUpperRomanExpression:
            if (HasNext()) out.AddUpperRoman(FloatToInt32Clamped(static_cast<float>(TakeNext().ToNumber())));
            return;
        // An unknown code is written back together with its mark.
        default: out.Add(std::string{kTextCodeMark, static_cast<char>(code)});
    }
}

}  // namespace

QXSValue FormatScriptText(std::string_view format, std::span<const QXSValue> values) {
    return QXSValue::String(TextFormatter(values).Run(format));
}

QXSValue QXSExecutor::Execute(const QXSValue& procValue) {
    // `proc` is a bare pointer, so this copy holds the value for the whole run, whatever happens
    // to the caller's.
    const QXSValue hold = procValue;
    auto* proc = hold.As<QXSProcData>();
    if (!proc || !proc->Prepare(nullptr)) return QXSValue();
    // The counts are asked for only after `Prepare`, which may first have to compile the proc.
    procVariables.assign(proc->ProcVariableCount(), QXSValue());
    blockVariables.assign(proc->BlockVariableCount(), QXSValue());
    stack.clear();
    result.Reset();
    Run(*proc);
    stack.clear();
    // Moves the member out instead of copying it; the next `Execute` resets it before use.
    return std::move(result);
}

QXSValue QXSExecutor::Pop() {
    if (stack.empty()) return QXSValue();
    QXSValue top = std::move(stack.back());
    stack.pop_back();
    return top;
}

// Ops that replace their operand in place work on this reference. An empty stack first gets an
// empty value, so there is something to refer to; the next push may invalidate the reference.
QXSValue& QXSExecutor::Top() {
    if (stack.empty()) stack.emplace_back();
    return stack.back();
}

// `selector` is the byte of a variable op. Null for another selector or an index out of range.
QXSValue* QXSExecutor::Variable(uint8_t selector, uint32_t index) {
    std::vector<QXSValue>* variables = selector == static_cast<uint8_t>(ScriptOp::kProcVariable)    ? &procVariables
                                       : selector == static_cast<uint8_t>(ScriptOp::kBlockVariable) ? &blockVariables
                                                                                                    : nullptr;
    return variables && index < variables->size() ? &(*variables)[index] : nullptr;
}

void QXSExecutor::Run(const QXSProcData& proc) {
    const std::vector<uint8_t>& code = proc.Code();
    const std::vector<QXSValue>& constants = proc.Constants();
    const auto constant = [&](uint32_t index) { return index < constants.size() ? constants[index] : QXSValue(); };
    for (uint32_t position = 0; position < code.size();) {
        const auto op = static_cast<ScriptOp>(code[position++]);
        switch (op) {
            case ScriptOp::kStop:
            case ScriptOp::kEnd: return;
            // Setting the result does not end the run, so a later one replaces it.
            case ScriptOp::kSetResult: result = Pop(); break;
            case ScriptOp::kAdd:
            case ScriptOp::kSubtract:
            case ScriptOp::kMultiply:
            case ScriptOp::kDivide: Calculate(op); break;
            case ScriptOp::kNegate: Push(QXSValue::Negated(Pop())); break;
            case ScriptOp::kPushConstant: Push(constant(ReadScriptNumber(code, position))); break;
            case ScriptOp::kDrop: Pop(); break;
            case ScriptOp::kJump: position = ReadScriptJumpTarget(code, position); break;
            case ScriptOp::kJumpIfFalse:
                // A jump that is not taken must step over its target here, or the target's bytes
                // would run as ops.
                position = Pop().IsFalse() ? ReadScriptJumpTarget(code, position) : position + kScriptJumpTargetLength;
                break;
            case ScriptOp::kNew:
            case ScriptOp::kFormat: {
                const uint32_t count = position < code.size() ? code[position++] : 0;
                if (op == ScriptOp::kNew) {
                    New(proc, count);
                } else {
                    Format(count);
                }
                break;
            }
            case ScriptOp::kAssign: Assign(code, position); break;
            case ScriptOp::kProcVariable:
            case ScriptOp::kBlockVariable: {
                const QXSValue* variable = Variable(static_cast<uint8_t>(op), ReadScriptNumber(code, position));
                // An unknown variable still pushes an empty value, so the stack keeps the depth
                // that the generator counted on.
                Push(variable ? *variable : QXSValue());
                break;
            }
            case ScriptOp::kMember: {
                const QXSValue name = constant(ReadScriptNumber(code, position));
                QXSValue& top = Top();
                top = top.GetMember(name.CStr());
                break;
            }
            case ScriptOp::kIsNull: {
                QXSValue& top = Top();
                top = QXSValue::Number(top.IsNull() ? 1 : 0);
                break;
            }
            // The operands of an unknown op have no known length, so the run ends, keeping the
            // result set so far.
            default: return;
        }
    }
}

void QXSExecutor::Calculate(ScriptOp op) {
    // The right operand was pushed last and comes off first. For 7 - 2, `b` is 2 and `a` is 7,
    // which gives 5.
    const QXSValue b = Pop();
    const QXSValue a = Pop();
    switch (op) {
        case ScriptOp::kAdd: Push(QXSValue::Add(a, b)); break;
        case ScriptOp::kSubtract: Push(QXSValue::Subtract(a, b)); break;
        case ScriptOp::kMultiply: Push(QXSValue::Multiply(a, b)); break;
        default: Push(QXSValue::Divide(a, b)); break;
    }
}

void QXSExecutor::Assign(const std::vector<uint8_t>& code, uint32_t& position) {
    // The value comes off before the operands are checked, so bad operands do not leave it on the
    // stack. The byte after `kAssign` is a variable op used as a selector; it is not run as an op
    // of its own.
    QXSValue value = Pop();
    const uint8_t selector = position < code.size() ? code[position++] : 0;
    if (selector != static_cast<uint8_t>(ScriptOp::kProcVariable) &&
        selector != static_cast<uint8_t>(ScriptOp::kBlockVariable)) {
        return;
    }
    if (QXSValue* variable = Variable(selector, ReadScriptNumber(code, position))) *variable = std::move(value);
}

void QXSExecutor::New(const QXSProcData& proc, uint32_t count) {
    // The arguments lie above the type and are dropped unread. The new object then takes the
    // type's place on the stack.
    for (uint32_t i = 0; i < count; ++i) Pop();
    QXSValue& path = Top();
    QXSKernelData* kernel = proc.GetKernel();
    path = kernel ? kernel->NewObject(path.TypeOf() == ScriptType::kPath ? path : QXSValue()) : QXSValue();
}

void QXSExecutor::Format(uint32_t count) {
    // The clamp keeps `end() - count` inside the stack. With x, format, a, b on the stack and a
    // count of 2, a and b move out in that order, and the text replaces the format above x.
    count = std::min<uint32_t>(count, static_cast<uint32_t>(stack.size()));
    const std::vector<QXSValue> arguments(std::make_move_iterator(stack.end() - count),
                                          std::make_move_iterator(stack.end()));
    stack.resize(stack.size() - count);
    QXSValue& format = Top();
    format = FormatScriptText(format.CStr(), arguments);
}

}  // namespace orvak
