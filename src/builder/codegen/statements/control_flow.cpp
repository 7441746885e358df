/*
 * Keeps the labels of a proc and the jumps that name them, and writes the code that leaves a loop.
 * A jump may be recorded before its label is defined, so its operand stays open until Resolve,
 * which must run after the last label and jump have been entered.
 */
#include "builder/codegen/statements/control_flow.h"

#include "builder/diagnostics/diagnostics.h"

namespace orvak::builder {
namespace {

const char* FailureOf(Labels::Point point) {
    switch (point) {
        case Labels::Point::kStart: return "jump failed";
        case Labels::Point::kEnd: return "break failed";
        case Labels::Point::kContinue: return "continue failed";
    }
    return "jump failed";
}

}  // namespace

std::optional<uint32_t> Labels::TargetOf(const Points& label, Point point) {
    switch (point) {
        case Point::kStart: return label.start;
        case Point::kEnd: return label.end;
        case Point::kContinue: return label.next;
    }
    return std::nullopt;
}

// A loop that put no iterator aside and keeps no values gets no code.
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

void Labels::DefineContinue(const SyntaxNode& label, uint32_t position) {
    points[&label].next = position;
}

void Labels::AddJump(const SyntaxNode& statement, const SyntaxNode& label, Point point, uint32_t operand) {
    // This may create an entry without a start, which IsDefined does not count as defined.
    MarkUsed(label);
    jumps.push_back({&statement, &label, point, operand});
}

void Labels::Resolve(Reporter& report, CodeBuffer& code) {
    for (const Jump& jump : jumps) {
        const Points& label = points[jump.label];
        // A point that was never given has no target. A `continue` to a label without a continue
        // point thus ends as "continue failed".
        if (const std::optional<uint32_t> target = TargetOf(label, jump.point)) {
            code.Patch(jump.operand, *target);
        } else {
            report.Error(jump.statement, "%s", FailureOf(jump.point));
        }
    }
    // Walking the list and not the map gives the warnings in the order of definition.
    for (const SyntaxNode* label : defined) {
        if (!points[label].used) report.Diagnostic(label, Warning::kUnusedLabel, "unused label");
    }
}

}  // namespace orvak::builder
