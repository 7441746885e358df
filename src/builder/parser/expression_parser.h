#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "builder/parser/expr_node.h"
#include "builder/parser/token_stream.h"

namespace orvak::builder {

/// Where an expression stands, which decides how some tokens are read.
struct ExpressionContext {
    enum class Role : uint8_t {
        kOperand,    ///< `a/b` is a division.
        kStatement,  ///< The top of a statement: it may declare, and `a/b` is a path.
        kTypeName,   ///< An argument in the head of a proc, or a return type: `a/b` is a path.
    };

    Role role = Role::kOperand;
    bool inProc = false;
    bool inVarBlock = false;
    bool inProcBlock = false;        ///< Below `proc` or `verb`.
    bool inCondition = false;        ///< `=` is probably a mistake.
    bool inConditionalArm = false;   ///< Between `?` and `:`.
    bool slashNeverDivides = false;  ///< Unless a blank stands before it. Values in map files are read so.

    /// When set, a path that starts with `var` is declared under this node at once, and only its name stays.
    SyntaxNode* declarationScope = nullptr;
};

/// Builds parse nodes, already in their normal form, from a token stream. Each function starts at the current token and
/// stops at the first token that is not its own. Null and false mean that an error has been reported.
class ExpressionParser {
public:
    enum class ListKind : uint8_t {
        kOperands,
        kCallArguments,  ///< They may be named.
        kCondition,
        kForClauses,  ///< `;` separates them too, and the second is a condition.
        kChoices,     ///< Each may have a weight.
        kParameters,
    };

    /// The nodes belong to the pool.
    ExpressionParser(TokenStream& tokens, ExprPool& pool) : tokens(tokens), pool(pool) {}

    /// An empty node when the token starts no expression.
    ExprNode* ParseExpression(ExpressionContext context = {});

    /// From `(` through `)`, appending to the children of `owner`.
    [[nodiscard]] bool ParseArgList(ExprNode& owner, ListKind kind, ExpressionContext context);

    /// Whether the current token can start an expression.
    bool AtExpression() const;

private:
    static constexpr size_t kMaxNesting = 1000;
    static constexpr const char* kTooDeep = "expression is nested too deeply";

    /// Counts one level of recursion for as long as it lives.
    class Nesting {
    public:
        explicit Nesting(ExpressionParser& parser) : depth(++parser.depth) {}
        ~Nesting() { --depth; }
        bool IsTooDeep() const { return depth > kMaxNesting; }

    private:
        size_t& depth;
    };

    struct OpenList {
        ListKind kind;
        SourcePosition start;
        bool hasNamedElements = false;
        bool hasSeparator = false;
    };

    // expression_parser.cpp
    ExprNode& NewNode(Symbol symbol = Symbol::kNone) { return pool.New(tokens.Position(), symbol); }
    ExprNode& TakeOperator();
    ExprNode* Fail(const char* message) const;
    ExprNode* Require(ExprNode* operand) const;
    ExprNode* ParseClauses(ExpressionContext context);
    ExprNode* ParseAssignment(ExpressionContext context);
    ExprNode* ParseTypeLevelAssignment(ExprNode& target, ExpressionContext context);
    ExprNode* ParseRange(ExpressionContext context);
    ExprNode* ParseConditional(ExpressionContext context);
    ExprNode* ParseBinary(ExpressionContext context, int loosestLevel);
    ExprNode* ParseUnary(ExpressionContext context);
    ExprNode* ParsePostfix(ExpressionContext context);
    ExprNode* ParseNullSafeChain(ExpressionContext context);
    ExprNode* ParseMemberChain(ExprNode* left, ExpressionContext context);
    ExprNode* ParseMember(Symbol separator, ExpressionContext context);
    ExprNode* ParseFilter(ExpressionContext context);

    // primary_parser.cpp
    ExprNode* ParsePrimary(ExpressionContext context);
    ExprNode* ParseWord(ExpressionContext context);
    ExprNode* ParseGroup(ExpressionContext context);
    ExprNode* ParseLiteral(LiteralKind kind);
    ExprNode* ParseNumber();
    ExprNode* ParseText(ExpressionContext context);
    ExprNode* ParseEmbeddedExpressions(ExprNode& format, ExpressionContext context);
    ExprNode* ParseEmbeddedExpression(std::string_view& rest, SourcePosition position, ExpressionContext context);
    ExprNode* ParseNew(ExpressionContext context);
    ExprNode* ParseIndirectCall(ExpressionContext context, const char* usage);
    ExprNode* ParseJumpOrDelete(ExpressionContext context);
    ExprNode* ParseInputTypeConstant(ExpressionContext context);
    ExprNode* ParsePathValue(ExpressionContext context);
    bool ReadPathLiteral(ExprNode& node, ExpressionContext context);
    ExprNode* ParseCall(ExprNode& callee, ExpressionContext context);
    ExprNode* ParseProcHead(ExprNode& head, ExpressionContext context);
    ExprNode* ParseBuiltinCall(ExprNode& call, ExpressionContext context);
    void MergeEmbeddedArguments(ExprNode& call);
    bool ParseInputClauses(ExprNode& call, ExpressionContext context);
    bool ParseInClause(ExprNode& call, size_t position, ExpressionContext context);
    void PadArguments(ExprNode& call, size_t count);

    // list_parser.cpp
    bool ParseIndex(ExprNode& owner, ExpressionContext context);
    bool ParseElements(ExprNode& owner, OpenList& list, ExpressionContext context);
    ExprNode* ParseElement(OpenList& list, ExpressionContext context);
    ExprNode* ParseWeightedChoice(ExprNode& weight, ExpressionContext context);
    bool ParseSeparator(const OpenList& list);
    bool ParseForSeparator(OpenList& list);
    void SkipLineEnds();
    void GatherNamedArguments(ExprNode& owner, size_t first);
    bool AtWrittenBrace() const;
    bool ParseBracedBlock(ExprNode& owner, ExpressionContext context);

    TokenStream& tokens;
    ExprPool& pool;
    size_t depth = 0;
};

/// The context of an operand of an expression that stands in `context`.
inline ExpressionContext AsOperand(ExpressionContext context) {
    context.role = ExpressionContext::Role::kOperand;
    return context;
}

}  // namespace orvak::builder
