#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/kernel/script_object.h"
#include "script/kernel/script_op.h"

namespace orvak {

/// A proc of the script language: its source, compiled on first use into code for `QXSExecutor`, with the constants
/// that the code pushes. Code and constants come only from `QXSParserData::CompileProc`.
class QXSProcData : public QXSObjectData {
public:
    explicit QXSProcData(QXSKernelData* kernel) : QXSObjectData(kernel) {}

    /// The lines of the source, those after the first indented by `depth` tabs, each ending in a line break.
    void Print(std::string& out, uint32_t depth) const override;
    QXSValue NewObject() const override;
    /// From another proc: its code, constants, counts and source, and whether it is prepared.
    void CopyFrom(const QXSValueData& other) override;

    /// `keepResult`: the value of the last statement is the result, as for an expression.
    void SetSource(const QXSValue& source, bool keepResult);
    const QXSValue& Source() const { return source; }
    bool KeepsResult() const { return keepResult; }
    bool IsPrepared() const { return isPrepared; }

    /// Compiles the source unless that was done. On failure `error` gets the compiler's messages.
    [[nodiscard]] bool Prepare(QXSValue* error);
    /// Runs the proc; its result, or an empty value.
    QXSValue Run();

    // For the compiler.

    /// Forgets the code, the constants and the variables.
    void ClearCode();
    void EmitByte(uint8_t byte) { code.push_back(byte); }
    void EmitOp(ScriptOp op) { EmitByte(static_cast<uint8_t>(op)); }
    /// Below 255 one byte; else as many bytes of 255 as it holds 255s, and the rest.
    void EmitNumber(uint32_t number);
    /// Two bytes to be patched; returns their position.
    uint32_t EmitJumpPlaceholder();
    /// Writes `target` at `position`, appending the two bytes when the position is the end. False when the target
    /// does not fit.
    [[nodiscard]] bool PatchJump(uint32_t target, uint32_t position);
    uint32_t AddConstant(const QXSValue& value);
    uint32_t CodeSize() const { return static_cast<uint32_t>(code.size()); }

    uint32_t NewProcVariable() { return procVariableCount++; }
    uint32_t NewBlockVariable() { return blockVariableCount++; }

    // For the executor.
    const std::vector<uint8_t>& Code() const { return code; }
    const std::vector<QXSValue>& Constants() const { return constants; }
    uint32_t ProcVariableCount() const { return procVariableCount; }
    uint32_t BlockVariableCount() const { return blockVariableCount; }

    /// Highest jump target that the code can hold.
    static constexpr uint32_t kMaxJumpTarget = 0xFFFF;

private:
    QXSValue source;
    bool isPrepared = false;
    bool keepResult = false;
    std::vector<uint8_t> code;
    std::vector<QXSValue> constants;
    uint32_t procVariableCount = 0;
    uint32_t blockVariableCount = 0;
};

/// Reads a number operand at `position`, and moves past it. Reading past the end gives what was read.
uint32_t ReadScriptNumber(const std::vector<uint8_t>& code, uint32_t& position);

/// A jump target is two bytes, low byte first.
inline constexpr uint32_t kScriptJumpTargetLength = 2;

/// The jump target at `position`; the end of the code when the code ends first.
uint32_t ReadScriptJumpTarget(const std::vector<uint8_t>& code, uint32_t position);

}  // namespace orvak
