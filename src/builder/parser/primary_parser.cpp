// The operands: literals, paths, calls, and the keywords that are expressions.

#include <algorithm>
#include <array>
#include <utility>

#include "builder/parser/expression_parser.h"
#include "builder/parser/input_filters.h"
#include "builder/parser/tree_insertion.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

using Role = ExpressionContext::Role;

/// Where `input` has its filter among its arguments; its list comes next.
constexpr size_t kInputFilterPosition = 4;

bool NamesProcBlock(Symbol symbol) {
    return symbol == Symbol::kProc || symbol == Symbol::kVerb;
}

/// Puts the argument at the position, filling any gap before it with nulls.
void InsertArgument(ExprNode& call, size_t position, ExprNode& argument, ExprPool& pool) {
    while (call.children.size() < position) {
        call.children.push_back(&pool.New(call.position));
        call.children.back()->literal = LiteralKind::kNull;
    }
    // An occupied position is not overwritten: what stood there moves one to the right.
    // MergeEmbeddedArguments depends on this.
    call.children.insert(call.children.begin() + static_cast<ptrdiff_t>(position), &argument);
}

}  // namespace

// Null means that the parse has failed. A token that starts no operand gives an empty node and is
// not consumed, so callers can tell a missing operand from an error.
ExprNode* ExpressionParser::ParsePrimary(ExpressionContext context) {
    switch (tokens.Token().kind) {
        case TokenKind::kWord: return ParseWord(context);
        case TokenKind::kLeftParen: return ParseGroup(context);
        case TokenKind::kCharText: return ParseLiteral(LiteralKind::kFile);
        case TokenKind::kRawText: return ParseLiteral(LiteralKind::kRawText);
        case TokenKind::kText: return ParseText(context);
        case TokenKind::kFloat:
        case TokenKind::kInteger: return ParseNumber();
        case TokenKind::kDot:
        case TokenKind::kColon: return ParsePathValue(context);
        default: return &NewNode();
    }
}

ExprNode* ExpressionParser::ParseWord(ExpressionContext context) {
    // At the start of a statement in a var block a keyword is an ordinary name, so this test comes
    // before the switch.
    if (context.role == Role::kStatement && context.inVarBlock && AtPath(tokens)) return ParsePathValue(context);
    switch (tokens.Token().symbol) {
        case Symbol::kNew: return ParseNew(context);
        case Symbol::kCall: return ParseIndirectCall(context, "expected syntax: call([Object,]Proc)(Args)");
        case Symbol::kCallExt: return ParseIndirectCall(context, "expected syntax: call_ext(Library,Proc)(Args)");
        case Symbol::kReturn:
        case Symbol::kDel:
        case Symbol::kBreak:
        case Symbol::kContinue:
        case Symbol::kGoto: return ParseJumpOrDelete(context);
        case Symbol::kAs: return ParseInputTypeConstant(context);
        case Symbol::kTypeMacro:
        case Symbol::kProcMacro:
        case Symbol::kImpliedTypeMacro: return &TakeOperator();
        // These words belong to the statement parser; they stay unread, and the empty node ends
        // the expression in front of them.
        case Symbol::kElse:
        case Symbol::kCatch: return &NewNode();
        case Symbol::kScope: {
            ExprNode* global = ParseMember(Symbol::kScope, context);
            // `::x` becomes `global.x`: the first two path elements are overwritten, so
            // ParseMember must have put at least two there.
            if (global) std::ranges::copy(std::array{Symbol::kGlobal, Symbol::kPathDot}, global->path.begin());
            return global;
        }
        default:
            if (AtPath(tokens)) return ParsePathValue(context);
            tokens.ParseError("missing left-hand argument to %s.", tokens.Text().c_str());
            return nullptr;
    }
}

ExprNode* ExpressionParser::ParseGroup(ExpressionContext context) {
    ExprNode& group = NewNode();
    if (!ParseArgList(group, ListKind::kOperands, context)) return nullptr;
    // A group of one is replaced by its content, so no trace of the parentheses remains. Empty or
    // longer lists keep the group node, which is how `call(Object, Proc)` holds its pair.
    return group.children.size() == 1 ? group.children[0] : &group;
}

ExprNode* ExpressionParser::ParseLiteral(LiteralKind kind) {
    ExprNode& node = NewNode();
    node.literal = kind;
    node.text = tokens.Token().text;
    tokens.Next();
    return &node;
}

ExprNode* ExpressionParser::ParseNumber() {
    const NumberLiteral number = ParseNumberText(tokens.Token().text);
    if (!number.isValid) return Fail("bad number");
    ExprNode& node = NewNode();
    node.literal = LiteralKind::kNumber;
    // Numbers are held in single precision: 16777217 becomes 16777216.
    node.number = static_cast<float>(number.value);
    tokens.Next();
    return &node;
}

ExprNode* ExpressionParser::ParseText(ExpressionContext context) {
    ExprNode& format = *ParseLiteral(LiteralKind::kText);
    ExprNode* text = ParseEmbeddedExpressions(format, context);
    // `"..."(b)` is read like `text("...", b)`, with the text as first child and the written
    // arguments after it.
    if (!text || !tokens.At(TokenKind::kLeftParen)) return text;

    ExprNode& call = pool.New(format.position, Symbol::kText);
    call.SetChildren({text});
    if (!ParseArgList(call, ListKind::kOperands, context)) return nullptr;
    MergeEmbeddedArguments(call);
    return &call;
}

/// Cuts the expressions out of the text, leaving their brackets. The result is `format` itself when it had none.
ExprNode* ExpressionParser::ParseEmbeddedExpressions(ExprNode& format, ExpressionContext context) {
    if (format.text.find('[') == std::string::npos) return &format;
    // The format is child 0, so the nth pair of brackets has its argument at child n.
    ExprNode& call = pool.New(format.position, Symbol::kText);
    call.SetChildren({&format});

    const std::string source = std::exchange(format.text, {});
    // Cutting out the expressions only shortens it.
    format.text.reserve(source.size());
    SourcePosition position = format.position;
    size_t slot = 0;
    for (std::string_view rest = source; !rest.empty();) {
        // Up to the next character that means something here, the text is copied as it stands.
        const size_t plain = std::min(rest.find_first_of("[\\\n"), rest.size());
        if (plain > 0) {
            format.text += rest.substr(0, plain);
            rest.remove_prefix(plain);
            continue;
        }
        if (!ConsumePrefix(rest, "[")) {
            // A backslash is copied with the character after it, so `\[` opens no expression; at
            // the very end of the text it is copied alone.
            const std::string_view piece = rest.substr(0, rest[0] == '\\' ? 2 : 1);
            if (piece == "\n") ++position.line;
            format.text += piece;
            rest.remove_prefix(piece.size());
            continue;
        }
        format.text += "[]";
        ++slot;
        // Empty brackets use up a slot without an argument. In `"[] [a]"` the `a` goes to position
        // 2 and InsertArgument puts a null at 1.
        if (ConsumePrefix(rest, "]")) continue;
        ExprNode* argument = ParseEmbeddedExpression(rest, position, context);
        if (!argument) return nullptr;
        InsertArgument(call, slot, *argument, pool);
    }
    return call.children.size() > 1 ? &call : &format;
}

/// Takes the expression and its closing bracket off the front of `rest`.
ExprNode* ExpressionParser::ParseEmbeddedExpression(std::string_view& rest, SourcePosition position,
                                                    ExpressionContext context) {
    // A second token stream and parser read the rest of the text through the same lexer. `input`
    // must exist before the first token is read, and afterwards tells how much was consumed.
    const NestedText input(tokens.State().lexer, rest, position.line, position.file);
    TokenStream embeddedTokens(tokens.State());
    embeddedTokens.NextPlain();
    ExpressionParser parser(embeddedTokens, pool);
    // Carried over, so that texts nested within texts count towards the same depth limit.
    parser.depth = depth;
    ExprNode* expression = parser.ParseExpression({.inProc = context.inProc});
    if (!expression) return nullptr;

    parser.SkipLineEnds();
    const std::string_view attempt = rest.substr(0, input.Consumed().value_or(0));
    // The token shows that the expression ended at a bracket; the consumed text must end there
    // too, because `rest` is cut right behind it.
    if (!embeddedTokens.At(TokenKind::kRightBracket) || !attempt.ends_with(']')) {
        tokens.Report().ErrorAt(position, "bad embedded expression [%s]", std::string(attempt).c_str());
        return nullptr;
    }
    rest.remove_prefix(attempt.size());
    return expression;
}

/// In `text("[a] []", b)` the written arguments fill the empty brackets.
void ExpressionParser::MergeEmbeddedArguments(ExprNode& call) {
    if (call.children.empty() || !call.children[0]->Is(Symbol::kText) || call.children[0]->children.empty()) return;
    const ExprNode& embedded = *call.children[0];
    // `embedded` refers to the node itself, so it stays valid when the pointer to it is
    // overwritten here.
    call.children[0] = embedded.children[0];
    for (size_t i = 1; i < embedded.children.size(); ++i) {
        // Going up in position, each insertion pushes the written arguments right. For `text("[]
        // [a]", b)` the null at 1 is skipped, `b` stays there and `a` is put at 2; a null copied
        // along would push `b` away from its brackets.
        if (embedded.children[i]->literal != LiteralKind::kNull) InsertArgument(call, i, *embedded.children[i], pool);
    }
}

ExprNode* ExpressionParser::ParseNew(ExpressionContext context) {
    ExprNode& node = TakeOperator();
    // The type is optional. In `x ? new : y` the colon ends the arm instead of starting a type.
    if (IsContextMacro(tokens.Token().symbol)) {
        node.SetChildren({&TakeOperator()});
    } else if (AtPath(tokens) && AtExpression() && !(context.inConditionalArm && tokens.At(TokenKind::kColon))) {
        ExprNode& type = NewNode();
        node.SetChildren({&type});
        if (!ReadPathLiteral(type, AsOperand(context))) return nullptr;
        if (AtWrittenBrace() && !ParseBracedBlock(type, context)) return nullptr;
    }
    if (!tokens.At(TokenKind::kLeftParen)) return &node;
    // Child 0 is kept for the type, so `new(a)` gets an empty node there and `a` at 1.
    PadArguments(node, 1);
    return ParseArgList(node, ListKind::kCallArguments, context) ? &node : nullptr;
}

ExprNode* ExpressionParser::ParseIndirectCall(ExpressionContext context, const char* usage) {
    ExprNode& call = TakeOperator();
    if (!tokens.At(TokenKind::kLeftParen)) return Fail(usage);
    // Child 0 is what the first parentheses held, and the arguments of the second follow:
    // `call(P)(x)` has the children `P` and `x`.
    call.SetChildren({ParseGroup(context)});
    if (!call.children[0]) return nullptr;
    if (!tokens.At(TokenKind::kLeftParen)) return Fail(usage);
    return ParseArgList(call, ListKind::kCallArguments, context) ? &call : nullptr;
}

ExprNode* ExpressionParser::ParseJumpOrDelete(ExpressionContext context) {
    ExprNode& node = TakeOperator();
    ExprNode* operand = ParseExpression(AsOperand(context));
    if (!operand) return nullptr;
    // The label of `goto done` becomes the node's own path, not a child. The range test relies on
    // the order of the Symbol enumerators.
    if (IsSymbolBetween(node.symbol, Symbol::kBreak, Symbol::kGoto) && operand->IsPlainPath()) {
        node.literal = LiteralKind::kPath;
        node.path = operand->path;
    } else if (!operand->IsEmpty()) {
        node.SetChildren({operand});
    }
    return &node;
}

ExprNode* ExpressionParser::ParseInputTypeConstant(ExpressionContext context) {
    tokens.Next();
    if (!tokens.At(TokenKind::kLeftParen)) return Fail("expected as(...)");
    tokens.NextPlain();
    context.role = Role::kTypeName;
    ExprNode* filter = Require(ParseAssignment(context));
    if (!filter || !InputTypeMask(tokens.Report(), *filter, FilterUse::kAsConstant)) return nullptr;
    if (!tokens.At(TokenKind::kRightParen)) return Fail("missing right-paren");
    tokens.Next();
    return filter;
}

bool ExpressionParser::ReadPathLiteral(ExprNode& node, ExpressionContext context) {
    if (tokens.At(Symbol::kOperator) && !context.inProc) tokens.CompleteOperatorName();
    const bool isVar = tokens.At(Symbol::kVar);
    // An operand that begins with a name normally divides at a slash, as in `a/b`; `/a/b` and
    // `var/a` are read as whole paths.
    const bool slashDivides = context.role == Role::kOperand && !context.slashNeverDivides && AtName(tokens) && !isVar;
    node.literal = LiteralKind::kPath;
    if (!ParsePath(tokens, node.path, {slashDivides, context.inConditionalArm})) return false;
    // As in a statement, `var x` is `var/x`.
    return isVar && node.path.size() == 1 && AtName(tokens) ? ParsePath(tokens, node.path) : true;
}

ExprNode* ExpressionParser::ParsePathValue(ExpressionContext context) {
    ExprNode& node = NewNode();
    if (!ReadPathLiteral(node, context)) return nullptr;
    // `declarationScope` is set for heads such as that of `for`, where `var/i` declares a variable
    // on the spot; where it is null, the path is an ordinary value.
    if (context.declarationScope && node.path.size() > 1 && node.path[0] == Symbol::kVar) {
        return DeclareInPlace(tokens.State(), node, *context.declarationScope) ? &node : nullptr;
    }
    if (tokens.At(TokenKind::kLeftParen)) return ParseCall(node, context);
    // A brace after a type such as `/obj{...}` is read into its node; after a path that begins
    // with a name it is left unread.
    const bool isModifiedType = context.role == Role::kOperand && IsPathOperator(node.path[0]) && AtWrittenBrace();
    return !isModifiedType || ParseBracedBlock(node, context) ? &node : nullptr;
}

ExprNode* ExpressionParser::ParseCall(ExprNode& callee, ExpressionContext context) {
    // Outside a proc a statement such as `f(a)` defines a proc and does not call one.
    if (context.role == Role::kStatement && !context.inProc) return ParseProcHead(callee, context);
    if (IsBuiltinProc(callee.SingleName())) {
        callee.symbol = callee.SingleName();
        // The node now stands for the builtin through its symbol and must no longer pass for a
        // path literal.
        callee.literal = LiteralKind::kNone;
        return ParseBuiltinCall(callee, context);
    }
    callee.symbol = Symbol::kInvoke;
    if (!ParseArgList(callee, ListKind::kCallArguments, context)) return nullptr;
    const bool hasBlock = context.role != Role::kStatement && AtWrittenBrace();
    return !hasBlock || ParseBracedBlock(callee, context) ? &callee : nullptr;
}

ExprNode* ExpressionParser::ParseProcHead(ExprNode& head, ExpressionContext context) {
    head.symbol = Symbol::kInvoke;
    if (!ParseArgList(head, ListKind::kParameters, context)) return nullptr;
    if (!tokens.At(Symbol::kAs)) return &head;

    // `mob/proc/f() as num` may state a type, and so may `f() as num` inside a proc block;
    // `mob/f() as num` outside one is refused.
    if (!context.inProcBlock && std::ranges::none_of(head.path, NamesProcBlock)) {
        return Fail("proc return type cannot be redefined from parent");
    }
    tokens.Next();
    ExprNode* type = Require(ParseAssignment({.role = Role::kTypeName}));
    if (!type || !ReturnTypeFromAs(tokens.Report(), *type)) return nullptr;
    // Appended after the parameters; its kReturnType symbol is what sets it apart from them.
    head.children.push_back(type);
    return &head;
}

ExprNode* ExpressionParser::ParseBuiltinCall(ExprNode& call, ExpressionContext context) {
    if (!ParseArgList(call, call.Is(Symbol::kPick) ? ListKind::kChoices : ListKind::kCallArguments, context))
        return nullptr;
    if (call.Is(Symbol::kText)) MergeEmbeddedArguments(call);
    if (call.Is(Symbol::kInput) && !ParseInputClauses(call, context)) return nullptr;
    // `locate() in y` has an empty node at 0 and `y` at 1.
    if (call.Is(Symbol::kLocate) && !ParseInClause(call, 1, context)) return nullptr;
    return &call;
}

bool ExpressionParser::ParseInputClauses(ExprNode& call, ExpressionContext context) {
    if (tokens.At(Symbol::kAs)) {
        tokens.Next();
        // For `input("q") as num`, positions 1 to 3 become empty nodes and the filter comes at 4.
        PadArguments(call, kInputFilterPosition);
        call.children.push_back(ParseFilter(context));
        if (!call.children.back()) return false;
    }
    // Without `as`, padding for the list leaves an empty node in the filter's place.
    return ParseInClause(call, kInputFilterPosition + 1, context);
}

bool ExpressionParser::ParseInClause(ExprNode& call, size_t position, ExpressionContext context) {
    if (!tokens.At(Symbol::kIn)) return true;
    tokens.Next();
    PadArguments(call, position);
    call.children.push_back(Require(ParseAssignment(AsOperand(context))));
    return call.children.back() != nullptr;
}

// Fills with empty nodes, not the null literals of InsertArgument, and never removes any.
void ExpressionParser::PadArguments(ExprNode& call, size_t count) {
    while (call.children.size() < count) call.children.push_back(&pool.New(call.position));
}

}  // namespace orvak::builder
