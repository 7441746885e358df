#pragma once

#include <optional>
#include <span>

#include "builder/codegen/code_gen.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/values/value.h"

// The walk over statements and operands. Each operator, keyword and built-in proc has a handler, which writes its code
// and says what that code leaves behind. The walk then pushes, discards or warns, as the place of the node demands.

namespace orvak::builder {

/// Why a node is compiled.
enum class Use : bool { kEffect, kValue };

/// What a handler's code leaves behind.
enum class Result : uint8_t {
    kNothing,       ///< No value. It may have run any proc.
    kOperation,     ///< A value, and no effect of its own.
    kSelection,     ///< A value, from whichever of its operands it chose to evaluate.
    kCall,          ///< A value. It may have run any proc.
    kTest,          ///< The test flag, and no effect of its own.
    kFlagCall,      ///< The test flag. It may have run any proc.
    kModification,  ///< A changed variable, whose value can be fetched.
    kAsUsed,        ///< An effect, and a value just if one was wanted.
    kFailed,        ///< An error, which has been reported.
};

struct NodeHandler {
    Symbol symbol;
    Result (*compile)(CodeGen& gen, SyntaxNode& node, Use use);
};

/// For a statement that goes on in the siblings after its keyword. Answers with the last node that belongs to it.
struct StatementHandler {
    Symbol symbol;
    SyntaxNode& (*compile)(CodeGen& gen, SyntaxNode& keyword);
};

// The handlers, each group from the file of its name.
std::span<const NodeHandler> OperatorHandlers();
std::span<const NodeHandler> AssignmentHandlers();
std::span<const NodeHandler> MemberHandlers();
std::span<const NodeHandler> ProcCallHandlers();
std::span<const NodeHandler> SimpleStatementHandlers();
std::span<const StatementHandler> BlockStatementHandlers();
std::span<const StatementHandler> LoopHandlers();

/// Compiles the node's children as statements.
void CompileBlock(CodeGen& gen, const SyntaxNode& block);

/// Compiles an operator or operand, leaving one value on the stack or none.
void CompileNode(CodeGen& gen, SyntaxNode& node, Use use);

/// Pushes the operand's value, or `fallback` if it is null or empty. Answers with that value when it is a plain
/// constant, in which case the code can be cut back and replaced.
std::optional<Value> CompileOperand(CodeGen& gen, SyntaxNode* operand, Value fallback = kNullValue);
std::optional<Value> CompileArgument(CodeGen& gen, const SyntaxNode& call, size_t index, Value fallback = kNullValue);

/// Pushes the arguments from `first` on, and counts them.
size_t CompileArguments(CodeGen& gen, const SyntaxNode& call, size_t first = 0);

/// Pushes the only child, and reports when there is none or more than one.
std::optional<Value> CompileOnlyArgument(CodeGen& gen, const SyntaxNode& node);

/// The operand's value if it is a plain constant. Leaves no code.
std::optional<Value> CompileConstantOf(CodeGen& gen, SyntaxNode* operand);

/// Replaces the code written since `start` by a constant.
void ReplaceWithConstant(CodeGen& gen, CodeBuffer::Mark start, Value value);

/// A compiled condition: a constant, which leaves no code, or else the test flag.
std::optional<bool> CompileCondition(CodeGen& gen, SyntaxNode* operand);

/// The only child. Null, with an error, when there is none or more than one.
SyntaxNode* OnlyArgument(const Generation& compile, const SyntaxNode& node);

/// The list in `arglist(list)`, if that is the argument at `index`.
SyntaxNode* ArglistAt(Reporter& report, const SyntaxNode& call, size_t index);

SyntaxNode* NextSibling(const SyntaxNode& node);

inline bool IsBlock(const SyntaxNode* node) {
    return node && node->IsAnonymous() && !node->HasLiteral();
}

/// What a statement reports when nothing follows its head, and when something other than a block does.
struct BlockErrors {
    const char* missing;
    const char* bad;
};
inline constexpr BlockErrors kIfBlockErrors{"missing if block", "bad if block"};
inline constexpr BlockErrors kWhileBlockErrors{"missing while block", "bad while block"};
inline constexpr BlockErrors kForBlockErrors{"missing for block", "bad for block"};

/// The block that follows the head of a statement. Null, with one of the errors, when none does.
SyntaxNode* ExpectBlockAfter(const Generation& compile, const SyntaxNode& head, BlockErrors errors);

/// Reports an error and fails the handler.
Result Fail(const Generation& compile, const SyntaxNode& node, const char* message);

}  // namespace orvak::builder
