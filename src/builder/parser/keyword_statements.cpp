// The statements that begin with a keyword. Each function starts at that keyword.

#include "builder/parser/statement_parser.h"
#include "builder/parser/tree_insertion.h"

namespace orvak::builder {
namespace {

/// Whether the block is the body of a `rand` statement, or the lines of a bare `pick`, which hold its statements
/// themselves.
bool IsWeightedChoiceBody(const SyntaxNode& block) {
    if (block.Is(Symbol::kPick)) return true;
    const SyntaxNode* owner = block.parent;
    return owner && block.index > 0 && owner->children[block.index - 1]->Is(Symbol::kRand);
}

/// Where the statement's keyword stands, for an error found only after its line has ended.
SourcePosition KeywordPosition(const TokenStream& tokens) {
    SourcePosition position = tokens.Position();
    position.line = tokens.Token().line;
    return position;
}

}  // namespace

StatementParser::KeywordParser StatementParser::FindKeywordParser(const Scope& scope) const {
    // Below `var` every word is a name, and a reserved one is refused later.
    if (scope.inVarBlock) return nullptr;
    switch (tokens.Token().symbol) {
        case Symbol::kIf: return &StatementParser::ParseIf;
        case Symbol::kElse: return &StatementParser::ParseElse;
        case Symbol::kDo: return &StatementParser::ParseDo;
        case Symbol::kWhile:
        case Symbol::kSwitch: return &StatementParser::ParseTested;
        case Symbol::kSpawn: return &StatementParser::ParseSpawned;
        case Symbol::kFor: return &StatementParser::ParseFor;
        case Symbol::kVar:
        case Symbol::kSet: return &StatementParser::ParseBlockKeyword;
        case Symbol::kWaitfor: return scope.inSetBlock ? nullptr : &StatementParser::ParseBlockKeyword;
        case Symbol::kTry: return &StatementParser::ParseTry;
        case Symbol::kCatch: return &StatementParser::ParseStrayCatch;
        case Symbol::kThrow: return &StatementParser::ParseThrow;
        case Symbol::kProb:
        case Symbol::kRand: {
            // These two are also valid names of vars.
            const int next = tokens.State().lexer.PeekPastBlanks();
            if (!scope.inProc || (next != '(' && next != '{' && next != '\n')) return nullptr;
            return tokens.At(Symbol::kProb) ? &StatementParser::ParseTested : &StatementParser::ParseSpawned;
        }
        default: return nullptr;
    }
}

SyntaxNode* StatementParser::AppendKeyword(const Scope& scope) {
    return AppendNode(tokens.State(), *scope.node, tokens.Token().symbol, tokens.Position());
}

/// The keyword with its parenthesised list. Without an error text, the list is optional.
SyntaxNode* StatementParser::ParseHead(const Scope& scope, ListKind kind, const char* missingListError,
                                       bool mayDeclare) {
    ExprNode& head = pool.New(tokens.Position(), tokens.Token().symbol);
    tokens.Next();
    return ParseHeadList(scope, head, kind, missingListError, mayDeclare);
}

SyntaxNode* StatementParser::ParseCatchHead(const Scope& scope, bool hasKeyword) {
    ExprNode& head = pool.New(tokens.Position(), Symbol::kCatch);
    if (hasKeyword) tokens.Next();
    return ParseHeadList(scope, head, ListKind::kOperands, nullptr, true);
}

SyntaxNode* StatementParser::ParseHeadList(const Scope& scope, ExprNode& head, ListKind kind,
                                           const char* missingListError, bool mayDeclare) {
    if (tokens.At(TokenKind::kLeftParen)) {
        ExpressionContext context = scope.Context();
        context.declarationScope = mayDeclare ? scope.node : nullptr;
        if (!expressions.ParseArgList(head, kind, context)) return nullptr;
    } else if (missingListError) {
        tokens.ParseError("%s", missingListError);
    }
    return InsertNode(tokens.State(), head, *scope.node);
}

bool StatementParser::ParseControlledBody(const Scope& scope, Body body, const char* missingBlockError,
                                          SourcePosition statementStart) {
    const SourcePosition position = tokens.Position();
    const bool hadEnd = tokens.SkipStatementEnd();
    SyntaxNode* block = AppendNode(tokens.State(), *scope.node, Symbol::kNone, position);
    if (!block) return false;
    if (tokens.At(TokenKind::kLeftBrace)) return ParseBraces(scope.Enter(*block));
    const bool atBlockEnd = tokens.At(TokenKind::kRightBrace);
    if (!atBlockEnd && (!hadEnd || body == Body::kNextStatement)) return ParseStatement(scope.Enter(*block));
    if (missingBlockError) tokens.Report().ErrorAt(statementStart, "%s", missingBlockError);
    return true;
}

bool StatementParser::ParseBlockKeyword(const Scope& scope) {
    SyntaxNode* block = AppendKeyword(scope);
    if (!block) return false;
    tokens.NextPlain();
    if (tokens.At(Symbol::kDivide)) tokens.NextPlain();
    return ParseKeywordBlock(scope.Enter(*block));
}

bool StatementParser::ParseIf(const Scope& scope) {
    const uint32_t line = tokens.Token().line;
    Scope body = scope;
    body.inSingleLineIf = true;
    if (!ParseHead(scope, ListKind::kCondition, "missing condition") || !ParseControlledBody(body)) return false;
    // In `if(a) if(b) c`, an `else` on a later line lines up with the first.
    const bool takesElse = tokens.At(Symbol::kElse) && (!scope.inSingleLineIf || tokens.Token().line == line);
    return !takesElse || ParseElse(scope);
}

bool StatementParser::ParseElse(const Scope& scope) {
    SyntaxNode* block = AppendKeyword(scope);
    if (!block) return false;
    tokens.Next();
    const bool hadEnd = tokens.SkipStatementEnd();
    if (tokens.At(TokenKind::kLeftBrace) || (!hadEnd && AtStatement())) return ParseKeywordBlock(scope.Enter(*block));
    tokens.Report().WarningAt(block->position, Warning::kEmptyElse, "empty 'else' clause");
    return true;
}

bool StatementParser::ParseDo(const Scope& scope) {
    if (!ParseBlockKeyword(scope)) return false;
    tokens.SkipStatementEnd();
    if (!tokens.At(Symbol::kWhile)) {
        tokens.ParseError("missing while statement");
        return true;
    }
    if (!ParseHead(scope, ListKind::kCondition, "missing condition")) return false;
    ExpectStatementEnd();
    return true;
}

bool StatementParser::ParseTested(const Scope& scope) {
    // A loop over nothing at all is a body forgotten, never meant; so is a weight with nothing to choose.
    const char* missingBlockError = nullptr;
    if (tokens.At(Symbol::kWhile)) missingBlockError = "missing while block";
    if (tokens.At(Symbol::kProb) && IsWeightedChoiceBody(*scope.node)) missingBlockError = "missing block";
    const SourcePosition start = KeywordPosition(tokens);
    return ParseHead(scope, ListKind::kCondition, "missing expression") &&
           ParseControlledBody(scope, Body::kSameLineOrBlock, missingBlockError, start);
}

bool StatementParser::ParseSpawned(const Scope& scope) {
    return ParseHead(scope, ListKind::kOperands, nullptr) && ParseControlledBody(scope, Body::kNextStatement);
}

bool StatementParser::ParseFor(const Scope& scope) {
    const SourcePosition start = KeywordPosition(tokens);
    SyntaxNode* block = AppendNode(tokens.State(), *scope.node, Symbol::kScopeBlock, tokens.Position());
    if (!block) return false;
    const Scope loop = scope.Enter(*block);
    // Like `while`, a loop whose line ends with nothing below it has lost its body.
    return ParseHead(loop, ListKind::kForClauses, "missing condition", true) &&
           ParseControlledBody(loop, Body::kSameLineOrBlock, "missing for block", start);
}

bool StatementParser::ParseTry(const Scope& scope) {
    if (!ParseBlockKeyword(scope)) return false;
    tokens.SkipStatementEnd();
    // A `catch` left out is reported, and what follows is read as the catch would have been, so that a line such as
    // `(error) world.log << error` gives no further errors.
    const bool hasKeyword = tokens.At(Symbol::kCatch);
    if (!hasKeyword) tokens.ParseError("try without catch");
    const SyntaxNode* handler = ParseCatchHead(scope, hasKeyword);
    if (!handler) return false;
    if (handler->children.size() > 1) tokens.Report().ErrorAt(handler->position, "bad catch");
    return ParseControlledBody(scope);
}

bool StatementParser::ParseStrayCatch(const Scope&) {
    return tokens.ParseError("catch without try");
}

bool StatementParser::ParseThrow(const Scope& scope) {
    ExprNode& statement = pool.New(tokens.Position(), Symbol::kThrow);
    tokens.NextPlain();
    ExprNode* value = expressions.ParseExpression(scope.Context());
    if (!value) return false;
    if (!value->IsEmpty()) statement.SetChildren({value});
    InsertNode(tokens.State(), statement, *scope.node);
    ExpectStatementEnd();
    return true;
}

}  // namespace orvak::builder
