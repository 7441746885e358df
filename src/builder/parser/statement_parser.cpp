/*
 * Recursive descent over statements: each one is read as a block, a keyword statement or an
 * expression, and its nodes go under the node that the current Scope names. Scope is handed down
 * by reference or copy, so what a nested block changes never reaches the statements around it. The
 * token stream and expression pool are shared by all levels, which is why a statement must be in
 * the tree before its body is read. A false result travels up through every caller and ends the
 * parse, while milder errors are only reported.
 */
#include "builder/parser/statement_parser.h"

#include "builder/parser/proc_heads.h"
#include "builder/parser/tree_insertion.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

using Role = ExpressionContext::Role;

/// `name` or `name:`.
bool IsLabel(const ExprNode& node) {
    const bool endsInColon = node.path.size() == 2 && node.path[1] == Symbol::kPathColon;
    // A lone `.` is also a path of one element, so the operator test keeps it from being a label.
    return (node.path.size() == 1 || endsInColon) && !IsPathOperator(node.path[0]);
}

void MakeDeclaration(ExprNode& path) {
    path.declares = true;
    path.literal = LiteralKind::kNone;
}

}  // namespace

// Empties the tree. ParseSource resets nothing, so sources parsed one after another add to the
// same tree.
void BeginParse(const ParseState& state) {
    state.lexer.Reset();
    state.lexer.SetFullNumbers();
    state.tree.Reset();
}

bool ParseSource(const ParseState& state, ParseMode mode) {
    // The result is kept until the inputs are closed, because a failed parse stops in the middle
    // of them.
    const bool succeeded = StatementParser(state, mode).ParseSource();
    state.lexer.CloseAllInputs();
    return succeeded;
}

// Inside a proc the flags are inherited: a set block stays one at every depth, while an anonymous
// node ends a var block. Outside, they are looked up from the new node's ancestors instead.
// `nesting` grows by one per level, and ParseStatement checks it to bound the recursion.
StatementParser::Scope StatementParser::Scope::Enter(SyntaxNode& inner) const {
    Scope scope = *this;
    scope.node = &inner;
    ++scope.nesting;
    if (inProc) {
        scope.inVarBlock = inner.Is(Symbol::kVar) || (inVarBlock && !inner.IsAnonymous());
        scope.inSetBlock = inSetBlock || inner.Is(Symbol::kSet);
    } else {
        // A path may lead anywhere in the tree.
        scope.inVarBlock = inner.FindAncestorWithSymbol(Symbol::kVar);
        scope.inProcBlock = inner.FindAncestorWithSymbol(Symbol::kProc) || inner.FindAncestorWithSymbol(Symbol::kVerb);
    }
    return scope;
}

ExpressionContext StatementParser::Scope::Context(Role role) const {
    return {.role = role, .inProc = inProc, .inVarBlock = inVarBlock, .inProcBlock = inProcBlock};
}

bool StatementParser::ParseSource() {
    // Without this step the current token would still be the end of input, and the source would
    // seem empty.
    tokens.NextPlain();
    if (!ParseStatements({&tokens.State().tree.root})) return false;
    if (tokens.At(TokenKind::kEnd)) return true;
    // ParseStatements also succeeds when it meets a token that starts no statement, so the
    // leftover token decides here. A closer at this level has no opener.
    const bool isCloser = tokens.At(TokenKind::kRightParen) || tokens.At(TokenKind::kRightBrace);
    return tokens.ParseError(isCloser ? "unbalanced %s" : "unexpected symbol: %s", tokens.Text().c_str());
}

// An end of statement counts, so empty statements are accepted; ParseStatement steps over them and
// then has to ask again.
bool StatementParser::AtStatement() const {
    return tokens.At(TokenKind::kWord) || tokens.At(TokenKind::kStatementEnd) || tokens.At(TokenKind::kLeftBrace) ||
           expressions.AtExpression();
}

bool StatementParser::ParseStatements(const Scope& scope) {
    while (AtStatement() && !tokens.Report().IsHalted()) {
        if (!ParseStatement(scope)) return false;
    }
    return true;
}

// Expression nodes obtained before this call must not be used after it, since the pool is recycled
// for every statement.
bool StatementParser::ParseStatement(const Scope& scope) {
    tokens.SkipStatementEnd();
    if (!AtStatement()) return true;
    if (scope.nesting > SyntaxTree::kMaxDepth) return tokens.ParseError("code is nested too deeply");
    // Whatever encloses this statement is in the tree already.
    pool.Recycle();
    if (tokens.At(TokenKind::kLeftBrace)) return ParseNestedBlock(scope);
    const KeywordParser parseKeyword = FindKeywordParser(scope);
    return parseKeyword ? (this->*parseKeyword)(scope) : ParseExpressionStatement(scope);
}

bool StatementParser::ParseExpressionStatement(const Scope& scope) {
    // Noted before the parse moves past it. Parentheses make `(x)` an expression rather than a
    // declaration or label, and `(f())` a call rather than a proc head.
    const bool isParenthesised = tokens.At(TokenKind::kLeftParen);
    ExprNode* statement = expressions.ParseExpression(scope.Context(Role::kStatement));
    if (!statement) return false;

    if (statement->IsPlainPath() && !isParenthesised) {
        // Tested before labels, so a single name in a var block declares a var.
        if (!scope.inProc || scope.inVarBlock) return ParseDeclarationHead(*statement, scope);
        if (IsLabel(*statement)) return ParseLabel(*statement, scope);
    } else if (statement->Is(Symbol::kNone) && statement->children.empty() && !statement->IsPlainPath()) {
        return tokens.Report().ErrorAt(statement->position, "expected expression");
    }

    const bool hadEnd = tokens.SkipStatementEnd();
    const bool isHead = statement->Is(Symbol::kInvoke) && !isParenthesised;
    // Outside a proc a call is a definition even without a body. Inside one, only a following `{`
    // makes it look like a definition, and ParseProcDefinition then reports it.
    if (isHead && (!scope.inProc || tokens.At(TokenKind::kLeftBrace)))
        return ParseProcDefinition(*statement, scope, hadEnd);
    InsertNode(tokens.State(), *statement, *scope.node,
               scope.inProc || scope.inVarBlock ? NewNames::kAll : NewNames::kOnlyMissing);
    if (!hadEnd) ExpectStatementEnd();
    return true;
}

/// A bare path opens a type, a block of procs or vars, or declares a var.
bool StatementParser::ParseDeclarationHead(ExprNode& head, const Scope& scope) {
    // The head goes into the tree before its value is read, because the value is attached to the
    // new node. A body in braces or, outside procs, in parentheses comes last and is read in the
    // scope of that node.
    MakeDeclaration(head);
    SyntaxNode* node =
        InsertNode(tokens.State(), head, *scope.node, scope.inVarBlock ? NewNames::kAll : NewNames::kOnlyMissing);
    if (!node) return false;
    if (expressions.AtExpression()) {
        const ExprNode* value = expressions.ParseExpression(scope.Context());
        if (!value || !InsertValue(tokens.State(), *value, *node)) return false;
    }
    ExpectStatementEnd();
    if (tokens.At(TokenKind::kLeftBrace)) return ParseBraces(scope.Enter(*node));
    return tokens.At(TokenKind::kLeftParen) && !scope.inProc ? ParseParenthesisedBody(scope.Enter(*node)) : true;
}

bool StatementParser::ParseLabel(ExprNode& label, const Scope& scope) {
    // A name without a colon that is followed by an expression is a declaration with a value, not
    // a label.
    if (label.path.size() == 1 && expressions.AtExpression()) return ParseDeclarationHead(label, scope);
    SyntaxNode* node = AppendNode(tokens.State(), *scope.node, label.path[0], label.position);
    if (!node) return false;
    const bool hadEnd = tokens.SkipStatementEnd();
    if (tokens.At(TokenKind::kLeftBrace)) return ParseBraces(scope.Enter(*node));
    // Only a statement on the label's own line goes under it. After a line end, the next statement
    // is its sibling unless a brace opened a block.
    return !hadEnd && expressions.AtExpression() ? ParseStatement(scope.Enter(*node)) : true;
}

bool StatementParser::ParseProcDefinition(ExprNode& head, const Scope& scope, bool hadEnd) {
    if (scope.inProc) return tokens.Report().ErrorAt(head.position, "proc definition not allowed inside another proc");
    SyntaxNode* proc = InsertProcHead(tokens.State(), head, *scope.node, pool);
    if (!proc) return false;
    // `hadEnd` tells that the head's line is over. Then only a brace can open a body, and anything
    // else is the next statement.
    if (!tokens.At(TokenKind::kLeftBrace) && (hadEnd || !AtStatement())) return true;
    // With declarations only, the body is still read, which moves the tokens past it and reports
    // its syntax errors, but its statements go to a separate node and not to the proc.
    SyntaxNode& body = mode == ParseMode::kDeclarationsOnly ? tokens.State().tree.NewNode() : *proc;
    // Built afresh rather than with Enter, so no block flags from outside reach the body; only the
    // depth carries on.
    return ParseKeywordBlock({.node = &body, .inProc = true, .nesting = scope.nesting + 1});
}

/// Written braces in a proc are a scope for locals. Any other block that belongs to nothing is reported later.
bool StatementParser::ParseNestedBlock(const Scope& scope) {
    const bool isScope = scope.inProc && !scope.inVarBlock && !tokens.Token().fromLayout;
    SyntaxNode* block =
        AppendNode(tokens.State(), *scope.node, isScope ? Symbol::kScopeBlock : Symbol::kNone, tokens.Position());
    return block && ParseBraces(scope.Enter(*block));
}

// Expects `{` as the current token. The scope is a copy because the single-line mark is cleared
// for the contents alone.
bool StatementParser::ParseBraces(Scope scope) {
    const SourcePosition opening = tokens.Position();
    scope.inSingleLineIf = false;
    tokens.NextPlain();
    if (!ParseStatements(scope)) return false;
    if (!tokens.At(TokenKind::kRightBrace)) {
        // Two errors are reported: where the closer was expected, and where the block began.
        tokens.ParseError("%s: expected }", tokens.Text().c_str());
        return tokens.Report().ErrorAt(opening, "location of top-most unmatched {");
    }
    tokens.NextPlain();
    return true;
}

bool StatementParser::ParseParenthesisedBody(const Scope& scope) {
    ExprNode& list = pool.New(tokens.Position());
    if (!expressions.ParseArgList(list, ListKind::kParameters, scope.Context())) return false;
    for (ExprNode* element : list.children) {
        if (element->IsPlainPath()) MakeDeclaration(*element);
        if (element->IsEmpty())
            tokens.Report().WarningAt(element->position, Warning::kEmptyExpression, "empty expression");
        InsertNode(tokens.State(), *element, *scope.node, scope.inVarBlock ? NewNames::kAll : NewNames::kOnlyMissing);
    }
    return true;
}

/// A block, or statements on one line with commas between them.
bool StatementParser::ParseKeywordBlock(const Scope& scope) {
    tokens.SkipStatementEnd();
    if (tokens.At(TokenKind::kLeftBrace)) return ParseBraces(scope);
    while (ParseStatement(scope)) {
        if (!tokens.At(TokenKind::kComma)) return true;
        tokens.NextPlain();
    }
    return false;
}

/// An `else` or `catch` may follow a statement on its line; it complains itself if it belongs to nothing.
void StatementParser::ExpectStatementEnd() {
    // Only an expression on the same line is an error, and parsing continues after it. A `(` is
    // let through because ParseDeclarationHead may read it as a body.
    if (tokens.SkipStatementEnd() || tokens.At(TokenKind::kLeftParen)) return;
    if (expressions.AtExpression()) tokens.ParseError("%s: expected end of statement", tokens.Text().c_str());
}

}  // namespace orvak::builder
