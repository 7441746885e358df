/*
 * Holds a proc's source and its bytecode, and encodes and decodes the operands in that code.
 * `SetSource` only marks the proc as unprepared; `Prepare` then has the parser emit code and
 * constants back into this object through the `Emit` methods. The two free functions at the end
 * read what `EmitNumber` and `PatchJump` write, so each pair must change together.
 */
#include "script/kernel/script_proc.h"

#include "script/kernel/script_executor.h"
#include "script/kernel/script_parser_data.h"

namespace orvak {
namespace {

constexpr uint8_t kNumberContinues = 255;
constexpr uint8_t kPlaceholderByte = 0xFF;

}  // namespace

void QXSProcData::Print(std::string& out, uint32_t depth) const {
    const std::string_view text = source.CStr();
    // The test for 0 lets an empty source still print one line break. With depth 1, "a\nb" prints
    // "a", then a tab and "b".
    for (size_t start = 0; start < text.size() || start == 0;) {
        const size_t end = text.find('\n', start);
        if (start > 0) out.append(depth, '\t');
        out += text.substr(start, end - start);
        out += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

QXSValue QXSProcData::NewObject() const {
    return QXSValue(new QXSProcData(GetKernel()));
}

void QXSProcData::CopyFrom(const QXSValueData& other) {
    QXSObjectData::CopyFrom(other);
    const auto* proc = dynamic_cast<const QXSProcData*>(&other);
    if (!proc || proc == this) return;
    source = proc->source;
    isPrepared = proc->isPrepared;
    keepResult = proc->keepResult;
    code = proc->code;
    constants = proc->constants;
    procVariableCount = proc->procVariableCount;
    blockVariableCount = proc->blockVariableCount;
}

void QXSProcData::SetSource(const QXSValue& text, bool keep) {
    source = text;
    isPrepared = false;
    keepResult = keep;
}

bool QXSProcData::Prepare(QXSValue* error) {
    if (isPrepared) return true;
    // The compiler appends to the code, so leftovers of an earlier source must go first.
    ClearCode();
    QXSParserData parser(GetKernel());
    parser.Begin(source.CStr());
    if (!parser.CompileProc(*this)) {
        // Half-emitted code is dropped, and `isPrepared` stays false, so the next call compiles
        // again.
        ClearCode();
        if (error) *error = parser.ErrorText();
        return false;
    }
    isPrepared = true;
    return true;
}

QXSValue QXSProcData::Run() {
    QXSExecutor executor;
    return executor.Execute(QXSValue(this));
}

void QXSProcData::ClearCode() {
    code.clear();
    constants.clear();
    procVariableCount = 0;
    blockVariableCount = 0;
}

// 600 becomes 255, 255, 90, and 255 becomes 255, 0: the closing byte is below 255, which tells the
// reader where to stop.
void QXSProcData::EmitNumber(uint32_t number) {
    for (; number >= kNumberContinues; number -= kNumberContinues) EmitByte(kNumberContinues);
    EmitByte(static_cast<uint8_t>(number));
}

uint32_t QXSProcData::EmitJumpPlaceholder() {
    const uint32_t position = CodeSize();
    for (uint32_t i = 0; i < kScriptJumpTargetLength; ++i) EmitByte(kPlaceholderByte);
    return position;
}

bool QXSProcData::PatchJump(uint32_t target, uint32_t position) {
    if (target > kMaxJumpTarget || position > code.size()) return false;
    if (position + kScriptJumpTargetLength > code.size()) code.resize(position + kScriptJumpTargetLength);
    // Target 300 is stored as 44, 1, since 1 * 256 + 44 = 300.
    code[position] = static_cast<uint8_t>(target & 0xFF);
    code[position + 1] = static_cast<uint8_t>(target >> 8);
    return true;
}

// Equal values are not merged; the index is the constant's place in order of adding, from 0.
uint32_t QXSProcData::AddConstant(const QXSValue& value) {
    constants.push_back(value);
    return static_cast<uint32_t>(constants.size() - 1);
}

uint32_t ReadScriptNumber(const std::vector<uint8_t>& code, uint32_t& position) {
    uint32_t number = 0;
    while (position < code.size()) {
        const uint8_t byte = code[position++];
        number += byte;
        if (byte != kNumberContinues) break;
    }
    return number;
}

// The position is taken by value, so the caller steps over the two bytes itself.
uint32_t ReadScriptJumpTarget(const std::vector<uint8_t>& code, uint32_t position) {
    if (position + kScriptJumpTargetLength > code.size()) return static_cast<uint32_t>(code.size());
    return code[position] | (uint32_t{code[position + 1]} << 8);
}

}  // namespace orvak
