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
    enum class Point { kStart, kEnd };

    void Define(const SyntaxNode& label, uint32_t start);
    void DefineEnd(const SyntaxNode& label, uint32_t end);
    void MarkUsed(const SyntaxNode& label) { points[&label].used = true; }
    void AddJump(const SyntaxNode& statement, const SyntaxNode& label, Point point, uint32_t operand);

    bool AnyDefined() const { return !defined.empty(); }

    /// Patches the jumps, and reports those that lead nowhere and the labels that nothing names.
    void Resolve(Reporter& report, CodeBuffer& code);

private:
    struct Points {
        std::optional<uint32_t> start;
        std::optional<uint32_t> end;
        bool used = false;
    };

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
