// The script kernels that a world can build and run.

#include "server/builtins/script_objects.h"
#include "server/interpreter/operation.h"

namespace orvak::server {
namespace {

void NewKernel(Operation& op) {
    op.Return(NewScriptKernel());
}

void Parse(Operation& op) {
    op.Return(ScriptKernelParse(op[0], op[1]));
}

void ExportText(Operation& op) {
    op.Return(ScriptKernelExportText(op[0]));
}

void Eval(Operation& op) {
    op.Return(EvalScript(op[0]));
}

void Prepare(Operation& op) {
    op.Return(PrepareScript(op[0], op[1]));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kScriptNewKernel, NewKernel},   {Opcode::kScriptParse, Parse},
    {Opcode::kScriptExportText, ExportText}, {Opcode::kEval, Eval},
    {Opcode::kScriptPrepare, Prepare},
};

}  // namespace

HandlerRows ScriptInstructions() {
    return kRows;
}

}  // namespace orvak::server
