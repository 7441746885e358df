#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "builder/codegen/code_buffer.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// A loop whose body is being compiled.
struct Loop {
    const SyntaxNode* head = nullptr;  ///< Its `for`, `while` or `do`.
    const SyntaxNode* body = nullptr;
    uint32_t keptValues = 0;  ///< What a counting loop keeps on the stack.
    bool hasIterator = false;
    bool savedIterator = false;  ///< It put an outer loop's iterator aside.
    PatchList breaks = {};
    PatchList continues = {};
};

/// Writes what must run when execution leaves the loop.
void EmitLoopCleanup(CodeBuffer& code, const Loop& loop);

/// The labels of a proc, and the jumps that name them.
class Labels {
public:
    enum class Point { kStart, kEnd, kContinue };

    void Define(const SyntaxNode& label, uint32_t start);
    void DefineEnd(const SyntaxNode& label, uint32_t end);
    /// Where a `continue` that names the label goes: the next round of the loop that it labels. Only loops that keep
    /// nothing on the stack give one, since a jump from outside finds nothing of theirs there.
    void DefineContinue(const SyntaxNode& label, uint32_t position);
    bool IsDefined(const SyntaxNode& label) const { return points.contains(&label) && points.at(&label).start; }
    void MarkUsed(const SyntaxNode& label) { points[&label].used = true; }
    void AddJump(const SyntaxNode& statement, const SyntaxNode& label, Point point, uint32_t operand);

    bool AnyDefined() const { return !defined.empty(); }

    /// Patches the jumps, and reports those that lead nowhere and the labels that nothing names.
    void Resolve(Reporter& report, CodeBuffer& code);

private:
    struct Points {
        std::optional<uint32_t> start;
        std::optional<uint32_t> end;
        std::optional<uint32_t> next;  ///< The continue point.
        bool used = false;
    };

    static std::optional<uint32_t> TargetOf(const Points& label, Point point);

    struct Jump {
        const SyntaxNode* statement;
        const SyntaxNode* label;
        Point point;
        uint32_t operand;
    };

    std::unordered_map<const SyntaxNode*, Points> points;
    std::vector<const SyntaxNode*> defined;
    std::vector<Jump> jumps;
};

struct ControlFlow {
    Labels labels;
    std::vector<Loop> loops;  ///< The innermost last.
    uint32_t tryDepth = 0;

    /// Whether execution may come by the present point more than once.
    bool MayRepeat() const { return !loops.empty() || labels.AnyDefined(); }
};

}  // namespace orvak::builder
