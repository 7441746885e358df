#include "builder/codegen/statements/control_flow.h"

#include "builder/diagnostics/diagnostics.h"

namespace orvak::builder {

void EmitLoopCleanup(CodeBuffer& code, const Loop& loop) {
    if (loop.savedIterator) code.Emit(Opcode::kIteratorRestore);
    if (loop.keptValues > 0) code.Emit(Opcode::kPopN, loop.keptValues);
}

void Labels::Define(const SyntaxNode& label, uint32_t start) {
    points[&label].start = start;
    defined.push_back(&label);
}

void Labels::DefineEnd(const SyntaxNode& label, uint32_t end) {
    points[&label].end = end;
}

void Labels::AddJump(const SyntaxNode& statement, const SyntaxNode& label, Point point, uint32_t operand) {
    MarkUsed(label);
    jumps.push_back({&statement, &label, point, operand});
}

void Labels::Resolve(Reporter& report, CodeBuffer& code) {
    for (const Jump& jump : jumps) {
        const Points& label = points[jump.label];
        const bool isBreak = jump.point == Point::kEnd;
        if (const std::optional<uint32_t> target = isBreak ? label.end : label.start) {
            code.Patch(jump.operand, *target);
        } else {
            report.Error(jump.statement, isBreak ? "break failed" : "jump failed");
        }
    }
    for (const SyntaxNode* label : defined) {
        if (!points[label].used) report.Diagnostic(label, Warning::kUnusedLabel, "unused label");
    }
}

}  // namespace orvak::builder
