#pragma once

#include <cstddef>

#include "builder/parser/expression_parser.h"
#include "builder/parser/parser.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// Reads declarations and statements into the object tree. The lexer has already turned indentation into braces. False
/// means that an error has been reported after which the source cannot be read on.
class StatementParser {
public:
    StatementParser(const ParseState& state, ParseMode mode) : mode(mode), tokens(state) {}

    bool ParseSource();

private:
    using ListKind = ExpressionParser::ListKind;

    /// Where statements go, and what is known about that place.
    struct Scope {
        SyntaxNode* node;
        bool inProc = false;
        bool inVarBlock = false;
        bool inProcBlock = false;
        bool inSetBlock = false;
        bool inSingleLineIf = false;
        size_t nesting = 0;

        Scope Enter(SyntaxNode& inner) const;
        ExpressionContext Context(ExpressionContext::Role role = ExpressionContext::Role::kOperand) const;
    };

    /// Whether the body of a statement may stand on the next line without being indented.
    enum class Body { kSameLineOrBlock, kNextStatement };

    // statement_parser.cpp
    bool AtStatement() const;
    bool ParseStatements(const Scope& scope);
    bool ParseStatement(const Scope& scope);
    bool ParseExpressionStatement(const Scope& scope);
    bool ParseDeclarationHead(ExprNode& head, const Scope& scope);
    bool ParseLabel(ExprNode& label, const Scope& scope);
    bool ParseProcDefinition(ExprNode& head, const Scope& scope, bool hadEnd);
    bool ParseNestedBlock(const Scope& scope);
    bool ParseBraces(Scope scope);
    bool ParseParenthesisedBody(const Scope& scope);
    bool ParseKeywordBlock(const Scope& scope);
    void ExpectStatementEnd();

    // keyword_statements.cpp
    using KeywordParser = bool (StatementParser::*)(const Scope&);
    KeywordParser FindKeywordParser(const Scope& scope) const;
    SyntaxNode* AppendKeyword(const Scope& scope);
    SyntaxNode* ParseHead(const Scope& scope, ListKind kind, const char* missingListError, bool mayDeclare = false);
    /// Also where the keyword was left out, and the head begins at the current token.
    SyntaxNode* ParseCatchHead(const Scope& scope, bool hasKeyword);
    SyntaxNode* ParseHeadList(const Scope& scope, ExprNode& head, ListKind kind, const char* missingListError,
                              bool mayDeclare);
    /// With `missingBlockError`, a line that ends after the head is an error, reported where the statement began.
    bool ParseControlledBody(const Scope& scope, Body body = Body::kSameLineOrBlock,
                             const char* missingBlockError = nullptr, SourcePosition statementStart = {});
    bool ParseBlockKeyword(const Scope& scope);
    bool ParseIf(const Scope& scope);
    bool ParseElse(const Scope& scope);
    bool ParseDo(const Scope& scope);
    bool ParseTested(const Scope& scope);
    bool ParseSpawned(const Scope& scope);
    bool ParseFor(const Scope& scope);
    bool ParseTry(const Scope& scope);
    bool ParseStrayCatch(const Scope& scope);
    bool ParseThrow(const Scope& scope);

    ParseMode mode;
    TokenStream tokens;
    ExprPool pool;
    ExpressionParser expressions{tokens, pool};
};

}  // namespace orvak::builder
