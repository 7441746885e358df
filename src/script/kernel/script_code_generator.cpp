// From expression trees to the code of a proc. `depth` counts the values that the code leaves on the stack.

#include <vector>

#include "script/kernel/script_parser_data.h"
#include "script/kernel/script_proc.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak {
namespace {

/// The count of a call's arguments is one byte.
constexpr size_t kMaxArguments = 255;

/// The operations whose first operand may be a long chain of others, as in 1 + 2 + 3 or a.b.c.
bool ChainsThroughFirst(ScriptOp op) {
    switch (op) {
        case ScriptOp::kAdd:
        case ScriptOp::kSubtract:
        case ScriptOp::kMultiply:
        case ScriptOp::kDivide:
        case ScriptOp::kNegate:
        case ScriptOp::kMember: return true;
        default: return false;
    }
}

}  // namespace

void QXSParserData::DropValues(uint32_t& depth) {
    for (; depth > 0; --depth) proc->EmitOp(ScriptOp::kDrop);
}

bool QXSParserData::GenerateCode(const QXSValue& value, bool keep, uint32_t& depth) {
    DropValues(depth);
    if (!GenerateValue(value, keep, depth)) return false;
    if (!keep) DropValues(depth);
    return true;
}

/// A constant leaves its value only where it is kept. An empty value, as of "()", is the null constant.
bool QXSParserData::GenerateValue(const QXSValue& value, bool keep, uint32_t& depth) {
    switch (value.TypeOf()) {
        case ScriptType::kNull:
        case ScriptType::kNumber:
        case ScriptType::kString:
        case ScriptType::kPath:
            if (!keep) return true;
            proc->EmitOp(ScriptOp::kPushConstant);
            proc->EmitNumber(proc->AddConstant(value));
            ++depth;
            return true;
        case ScriptType::kObject: return Error("internal error: unexpected expression data type");
        case ScriptType::kExpression: return GenerateExpression(*value.As<QXSExpressionData>(), keep, depth);
    }
    return false;
}

/// An operator's operand must be written: "1 +" is an error, not a sum with null.
bool QXSParserData::GenerateOperand(const QXSValue& value) {
    if (value.IsEmpty()) return Error("missing expression");
    uint32_t depth = 0;
    if (!GenerateValue(value, true, depth)) return false;
    return depth == 1 || Error("missing expression");
}

bool QXSParserData::GenerateExpression(const QXSExpressionData& expression, bool keep, uint32_t& depth) {
    if (ChainsThroughFirst(expression.op)) return GenerateChain(expression, depth);
    const ScriptOp op = expression.op;
    switch (op) {
        case ScriptOp::kNew:
        case ScriptOp::kFormat:
            if (expression.arguments.size() > kMaxArguments) return Error("too many arguments");
            if (!GenerateOperand(expression.first)) return false;
            for (const QXSValue& argument : expression.arguments) {
                if (!GenerateOperand(argument)) return false;
            }
            proc->EmitOp(op);
            proc->EmitByte(static_cast<uint8_t>(expression.arguments.size()));
            break;
        case ScriptOp::kAssign: return GenerateAssignment(expression, keep, depth);
        case ScriptOp::kProcVariable:
        case ScriptOp::kBlockVariable:
            proc->EmitOp(op);
            proc->EmitNumber(static_cast<uint32_t>(expression.first.ToNumber()));
            break;
        default: InternalBugPrinter("Uexpected op code in GenerateCode(%u)\n", static_cast<uint32_t>(op)); return false;
    }
    ++depth;
    return true;
}

/// A chain is generated from its innermost first operand outwards, without a level of recursion for each link.
bool QXSParserData::GenerateChain(const QXSExpressionData& expression, uint32_t& depth) {
    std::vector<const QXSExpressionData*> links;
    for (const QXSExpressionData* link = &expression; link && ChainsThroughFirst(link->op);
         link = link->first.As<QXSExpressionData>()) {
        links.push_back(link);
    }
    if (!GenerateOperand(links.back()->first)) return false;
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        const QXSExpressionData& node = **link;
        if (node.op == ScriptOp::kMember) {
            proc->EmitOp(node.op);
            proc->EmitNumber(proc->AddConstant(node.second));
            continue;
        }
        if (node.op != ScriptOp::kNegate && !GenerateOperand(node.second)) return false;
        proc->EmitOp(node.op);
    }
    ++depth;
    return true;
}

/// An assignment leaves nothing, but where its value is wanted, as in a = b = 1, the variable is pushed again.
bool QXSParserData::GenerateAssignment(const QXSExpressionData& expression, bool keep, uint32_t& depth) {
    const auto* target = expression.first.As<QXSExpressionData>();
    if (!target || (target->op != ScriptOp::kProcVariable && target->op != ScriptOp::kBlockVariable)) {
        return Error("invalid assignment");
    }
    if (!GenerateOperand(expression.second)) return false;
    const auto index = static_cast<uint32_t>(target->first.ToNumber());
    proc->EmitOp(ScriptOp::kAssign);
    proc->EmitOp(target->op);
    proc->EmitNumber(index);
    if (!keep) return true;
    proc->EmitOp(target->op);
    proc->EmitNumber(index);
    ++depth;
    return true;
}

}  // namespace orvak
