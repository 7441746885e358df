#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "script/kernel/script_proc.h"

namespace orvak {

/// Runs one proc once, on a value stack, with fresh variables. Code that is damaged cannot make it read out of bounds:
/// a missing operand or value is empty, and the run stops at the end of the code.
class QXSExecutor {
public:
    /// Prepares the proc first if need be; an empty value when it is no proc or does not compile.
    QXSValue Execute(const QXSValue& proc);

private:
    void Run(const QXSProcData& proc);
    QXSValue Pop();
    QXSValue& Top();
    void Push(QXSValue value) { stack.push_back(std::move(value)); }
    QXSValue* Variable(uint8_t selector, uint32_t index);
    /// Pops two operands and pushes the result of an arithmetic op.
    void Calculate(ScriptOp op);
    /// Pops the value into the variable that the operands at `position` name, and moves past them.
    void Assign(const std::vector<uint8_t>& code, uint32_t& position);
    void New(const QXSProcData& proc, uint32_t count);
    void Format(uint32_t count);

    QXSValue result;
    std::vector<QXSValue> stack;
    std::vector<QXSValue> procVariables;
    std::vector<QXSValue> blockVariables;
};

/// Fills the places of a compiled text (text_codes.h) with the values, in order.
QXSValue FormatScriptText(std::string_view format, std::span<const QXSValue> values);

}  // namespace orvak
