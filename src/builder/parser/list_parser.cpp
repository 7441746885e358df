// What stands between parentheses, brackets and braces.

#include "builder/parser/expression_parser.h"

namespace orvak::builder {
namespace {

using ListKind = ExpressionParser::ListKind;

constexpr size_t kForClauseCount = 3;
constexpr size_t kForCondition = 1;

/// A list that began more lines ago than this is pointed to when it goes wrong.
constexpr uint32_t kNearbyLines = 5;

/// Brackets shield their contents from what surrounds them.
ExpressionContext ElementContext(ExpressionContext outer, ListKind kind, size_t index) {
    ExpressionContext inner = AsOperand(outer);
    if (kind == ListKind::kParameters) inner.role = ExpressionContext::Role::kTypeName;
    inner.inConditionalArm = false;
    // Of the three clauses in `for(i = 0, i < 5, i++)`, only the one at index 1 is a condition.
    inner.inCondition = kind == ListKind::kCondition || (kind == ListKind::kForClauses && index == kForCondition);
    return inner;
}

// Accepts either closer; the caller then insists on its own, so `f(a]` fails in ParseArgList.
bool AtListEnd(const TokenStream& tokens) {
    return tokens.At(TokenKind::kRightParen) || tokens.At(TokenKind::kRightBracket);
}

}  // namespace

bool ExpressionParser::ParseArgList(ExprNode& owner, ListKind kind, ExpressionContext context) {
    // The owner may already have children, such as the type of a `new`; only what is added from
    // here on may be gathered.
    const size_t first = owner.children.size();
    OpenList list{kind, tokens.Position()};
    if (!ParseElements(owner, list, context)) return false;
    if (!tokens.At(TokenKind::kRightParen)) return tokens.ParseError("%s: expected )", tokens.Text().c_str());
    tokens.Next();

    // A `list(a = 1)` keeps its named elements itself.
    if (list.hasNamedElements && !owner.Is(Symbol::kList)) GatherNamedArguments(owner, first);
    // `for(x in y)` keeps its single child, while `for(;;)` and `for()` are filled up to three.
    if (kind == ListKind::kForClauses && (list.hasSeparator || owner.children.size() != 1))
        PadArguments(owner, kForClauseCount);
    return true;
}

bool ExpressionParser::ParseIndex(ExprNode& owner, ExpressionContext context) {
    OpenList list{ListKind::kOperands, tokens.Position()};
    if (!ParseElements(owner, list, context)) return false;
    if (!tokens.At(TokenKind::kRightBracket)) return tokens.ParseError("%s: expected ]", tokens.Text().c_str());
    tokens.Next();
    return true;
}

/// Starts at the opening bracket.
bool ExpressionParser::ParseElements(ExprNode& owner, OpenList& list, ExpressionContext context) {
    const Nesting nesting(*this);
    if (nesting.IsTooDeep()) return Fail(kTooDeep);
    // Line ends are skipped one by one here because ParseForSeparator lets a line end part two
    // clauses.
    if (list.kind == ListKind::kForClauses) {
        tokens.Next();
        SkipLineEnds();
    } else {
        tokens.NextPlain();
    }
    // A comma, brace or semicolon starts an element too, so `f(, a)` gets an empty first argument.
    // Directly before the closer nothing is added: `f()` has no arguments and `f(a,)` has one.
    for (size_t index = 0; AtExpression() || tokens.At(TokenKind::kComma) || tokens.At(TokenKind::kLeftBrace) ||
                           tokens.At(TokenKind::kStatementEnd);
         ++index) {
        // On failure a null stays in the children, so the owner must not be used after a false
        // result.
        owner.children.push_back(ParseElement(list, ElementContext(context, list.kind, index)));
        if (!owner.children.back()) return false;
        if (!(list.kind == ListKind::kForClauses ? ParseForSeparator(list) : ParseSeparator(list))) return false;
    }
    return true;
}

ExprNode* ExpressionParser::ParseElement(OpenList& list, ExpressionContext context) {
    // Noted before parsing, because a group of one returns its bare content: in `f((a = 1))` the
    // assignment is a value, not a named argument.
    const bool mayBeNamed = list.kind == ListKind::kCallArguments && !tokens.At(TokenKind::kLeftParen);
    ExprNode* element = ParseExpression(context);
    if (!element) return nullptr;

    if (mayBeNamed && element->Is(Symbol::kAssign)) {
        list.hasNamedElements = true;
        ExprNode& key = *element->children[0];
        // In `f(a = 1)` the key becomes the text "a"; a key that is not a single name stays the
        // expression it is.
        if (key.SingleName() != Symbol::kNone) {
            key.text = tokens.State().lexer.GetSymbolName(key.SingleName());
            key.literal = LiteralKind::kText;
        }
    }
    if (element->Is(Symbol::kNone) && element->children.empty()) {
        if (tokens.At(TokenKind::kLeftParen) && !ParseArgList(*element, ListKind::kOperands, context)) return nullptr;
        if (tokens.At(TokenKind::kLeftBrace) && !ParseBracedBlock(*element, context)) return nullptr;
    }
    return list.kind == ListKind::kChoices ? ParseWeightedChoice(*element, context) : element;
}

/// `weight; value`, or else the element as it is.
ExprNode* ExpressionParser::ParseWeightedChoice(ExprNode& weight, ExpressionContext context) {
    if (tokens.At(TokenKind::kColon)) {
        // After the error the colon is treated like the semicolon, so that the rest of the list is
        // still read.
        tokens.ParseError("pick() now requires a semicolon rather than a colon after the relative probability");
        tokens.NextPlain();
    } else if (!tokens.SkipStatementEnd() || !AtExpression()) {
        return &weight;
    }
    ExprNode& choice = pool.New(weight.position, Symbol::kProb);
    // `prob(20); x` and `20; x` give the same node, with the children 20 and `x`.
    const bool isProbCall = weight.Is(Symbol::kProb) && weight.children.size() == 1;
    choice.SetChildren({isProbCall ? weight.children[0] : &weight, Require(ParseExpression(context))});
    return choice.children.back() ? &choice : nullptr;
}

bool ExpressionParser::ParseSeparator(const OpenList& list) {
    tokens.SkipStatementEnd();
    if (tokens.At(TokenKind::kComma)) {
        tokens.NextPlain();
        return true;
    }
    if (AtListEnd(tokens)) return true;

    tokens.ParseError("%s: missing comma ',' or right-paren ')'", tokens.Text().c_str());
    const SourcePosition here = tokens.Position();
    if (here.file != list.start.file || here.line > list.start.line + kNearbyLines)
        tokens.Report().ErrorAt(list.start, "list started here");
    return false;
}

bool ExpressionParser::ParseForSeparator(OpenList& list) {
    const bool hadLineEnd = tokens.Token().IsLineEnd();
    SkipLineEnds();
    // A line end alone is enough to go on, but does not count as a separator.
    if (!tokens.At(TokenKind::kComma) && !tokens.At(TokenKind::kStatementEnd))
        return hadLineEnd || ParseSeparator(list);
    // Tells `for(x;)`, which is filled up to three clauses, from `for(x)`, which is not.
    list.hasSeparator = true;
    tokens.Next();
    SkipLineEnds();
    return true;
}

void ExpressionParser::SkipLineEnds() {
    while (tokens.Token().IsLineEnd()) tokens.Next();
}

/// The arguments from `first` on become the one argument `arglist(list(...))`.
void ExpressionParser::GatherNamedArguments(ExprNode& owner, size_t first) {
    ExprNode& list = pool.New(owner.position, Symbol::kList);
    // Positional arguments move along: `f(1, b = 2)` becomes `f(arglist(list(1, b = 2)))`.
    list.children.assign(owner.children.begin() + static_cast<ptrdiff_t>(first), owner.children.end());
    ExprNode& arglist = pool.New(owner.position, Symbol::kArglist);
    arglist.SetChildren({&list});
    owner.children.resize(first);
    owner.children.push_back(&arglist);
}

bool ExpressionParser::AtWrittenBrace() const {
    return tokens.At(TokenKind::kLeftBrace) && !tokens.Token().fromLayout;
}

bool ExpressionParser::ParseBracedBlock(ExprNode& owner, ExpressionContext context) {
    const Nesting nesting(*this);
    if (nesting.IsTooDeep()) return Fail(kTooDeep);
    OpenList lines{ListKind::kOperands, tokens.Position()};
    for (tokens.NextPlain(); AtExpression();) {
        ExprNode* line = ParseElement(lines, ElementContext(context, lines.kind, 0));
        if (!line) return false;
        // Assignments in a type such as `/obj{name = 1}` become clauses; in a block after a call,
        // whose owner has a symbol, they do not.
        line->isClause = owner.Is(Symbol::kNone) && line->Is(Symbol::kAssign);
        owner.children.push_back(line);
        // Lines need a statement end between them, but the last may run straight into the brace.
        if (!tokens.SkipStatementEnd() && AtExpression()) {
            return tokens.ParseError("%s: expected end of statement", tokens.Text().c_str());
        }
    }
    if (!tokens.At(TokenKind::kRightBrace)) return tokens.ParseError("%s: expected }", tokens.Text().c_str());
    tokens.Next();
    return true;
}

}  // namespace orvak::builder
