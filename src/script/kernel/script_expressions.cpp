// The expressions of procs, read into trees of `QXSExpressionData` for the code generator.

#include "script/kernel/script_parser_data.h"
#include "script/script_files/depth_guard.h"
#include "utils/game_text/text_macros.h"

namespace orvak {
namespace {

// Takes over both operands. An op with one operand leaves `second` empty.
QXSValue Node(ScriptOp op, QXSValue first, QXSValue second = {}) {
    return QXSValue(new QXSExpressionData(op, std::move(first), std::move(second)));
}

}  // namespace

// Tells whether two operands stand side by side, as in "a b". "/" is not counted, since after an
// operand it divides, and `else` is left out because it may follow a complete expression.
bool QXSParserData::CanStartOperand() const {
    using enum TokenKind;
    if (token.kind == kWord) return IsNameWord() && token.symbol != Symbol::kElse;
    return token.kind == kLeftParen || token.kind == kText || token.kind == kRawText || token.IsNumber();
}

// Succeeds with an empty slot when no expression stands here. The caller or the code generator
// decides whether that is an error.
bool QXSParserData::ParseExpression(QXSValue& slot) {
    if (!ParseAssignment(slot)) return false;
    if (!slot.IsEmpty() && CanStartOperand()) return Error("missing operator");
    return true;
}

// The loosest level; sums, products, negation, members and operands bind ever tighter below it.
// Brackets, `new` and embedded expressions all recurse through here, so this one guard bounds
// their nesting.
bool QXSParserData::ParseAssignment(QXSValue& slot) {
    const DepthGuard level(nesting);
    if (nesting > kMaxNesting) return NestingError();
    if (!ParseSum(slot)) return false;
    if (!Is(Symbol::kAssign)) return true;
    if (slot.IsEmpty()) return Error("missing expression");
    Next();
    QXSValue value;
    // Recursing on the right makes a = b = 1 into a = (b = 1). Whether the target is a variable is
    // checked later, in `GenerateAssignment`.
    if (!ParseAssignment(value)) return false;
    slot = Node(ScriptOp::kAssign, std::move(slot), std::move(value));
    return true;
}

bool QXSParserData::ParseSum(QXSValue& slot) {
    if (!ParseProduct(slot)) return false;
    for (;;) {
        QXSValue right;
        ScriptOp op = ScriptOp::kAdd;
        if (Is(Symbol::kPlus) || Is(Symbol::kMinus)) {
            op = Is(Symbol::kPlus) ? ScriptOp::kAdd : ScriptOp::kSubtract;
            if (slot.IsEmpty()) return Error("missing expression");
            Next();
            if (!ParseProduct(right)) return false;
        } else if (token.IsNumber() && token.text.starts_with('-') && !slot.IsEmpty()) {
            // "1 -2" is a sum of two numbers.
            if (!ParseProduct(right)) return false;
        } else {
            return true;
        }
        // The tree so far becomes the first operand, so 7 - 2 - 1 is (7 - 2) - 1 = 4. Long sums
        // thus grow through `first`, which `GenerateChain` walks without recursion.
        slot = Node(op, std::move(slot), std::move(right));
    }
}

bool QXSParserData::ParseProduct(QXSValue& slot) {
    if (!ParseNegation(slot)) return false;
    // "/" divides only here, after an operand. Where an operand is due, as after this `Next`,
    // `ParseOperand` reads it as the start of a path.
    while (Is(Symbol::kMultiply) || Is(Symbol::kDivide)) {
        const ScriptOp op = Is(Symbol::kMultiply) ? ScriptOp::kMultiply : ScriptOp::kDivide;
        if (slot.IsEmpty()) return Error("missing expression");
        Next();
        QXSValue right;
        if (!ParseNegation(right)) return false;
        slot = Node(op, std::move(slot), std::move(right));
    }
    return true;
}

// Takes one sign and then a postfix, so -a.b negates the member. In "- - a" the first minus gets
// an empty operand, which the code generator rejects.
bool QXSParserData::ParseNegation(QXSValue& slot) {
    if (!Is(Symbol::kMinus) || !slot.IsEmpty()) return ParsePostfix(slot);
    Next();
    QXSValue operand;
    if (!ParsePostfix(operand)) return false;
    slot = Node(ScriptOp::kNegate, std::move(operand));
    return true;
}

bool QXSParserData::ParsePostfix(QXSValue& slot) {
    if (!ParseOperand(slot)) return false;
    while (Is(TokenKind::kDot)) {
        Next();
        if (!IsNameWord()) return Error("missing expression");
        // a.b.c becomes (a.b).c. The name is kept as a string and is not looked up among the
        // variables.
        slot = Node(ScriptOp::kMember, std::move(slot), QXSValue::String(lexer->GetSymbolName(token.symbol)));
        Next();
    }
    return true;
}

// If no operand stands here, nothing is consumed and the slot stays empty, without an error.
// `ReadNumber`, `ReadPath` and `ParseVariable` move past their own tokens, so no `Next` follows
// them.
bool QXSParserData::ParseOperand(QXSValue& slot) {
    if (!slot.IsEmpty() && CanStartOperand()) return Error("missing operator");
    if (Is(TokenKind::kLeftParen)) {
        Scan();
        if (!ParseExpression(slot)) return false;
        SkipSemicolons();
        if (!Is(TokenKind::kRightParen)) return ErrorPrintf("expecting %s", TokenKindText(TokenKind::kRightParen));
        Next();
    } else if (Is(TokenKind::kText)) {
        if (!ParseEmbeddedText(slot)) return false;
        Next();
    } else if (Is(TokenKind::kRawText)) {
        slot = QXSValue::String(token.text);
        Next();
    } else if (token.IsNumber()) {
        if (!ReadNumber(slot)) return false;
    } else if (Is(Symbol::kDivide)) {
        slot = ReadPath();
    } else if (Is(Symbol::kNew)) {
        Next();
        QXSValue type;
        // The type is a whole expression, so `new` takes in all that follows: with a variable t,
        // "new t.x" creates from the member x. The node gets no arguments.
        if (!ParseExpression(type)) return false;
        slot = Node(ScriptOp::kNew, std::move(type));
    } else if (IsNameWord()) {
        return ParseVariable(slot);
    }
    return true;
}

// The same node serves for reading and as the target of an assignment; the generator takes the op
// and the index from it.
bool QXSParserData::ParseVariable(QXSValue& slot) {
    const VarDef* variable = FindVariable(lexer->GetSymbolName(token.symbol));
    if (!variable) return Error("undefined variable");
    const ScriptOp op = variable->kind == ScopeKind::kProc ? ScriptOp::kProcVariable : ScriptOp::kBlockVariable;
    slot = Node(op, QXSValue::Number(variable->index));
    Next();
    return true;
}

const QXSParserData::VarDef* QXSParserData::FindVariable(std::string_view name) const {
    // Goes from the innermost scope outwards, so an inner variable hides an outer one of the same
    // name.
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        if (const auto found = scope->variables.find(name); found != scope->variables.end()) return &found->second;
    }
    return nullptr;
}

/// A quoted text, whose bracketed expressions become the arguments of a format.
bool QXSParserData::ParseEmbeddedText(QXSValue& slot) {
    // A copy, because parsing an embedded expression overwrites `token`.
    const std::string text = token.text;
    std::string stripped;
    std::vector<QXSValue> arguments;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            stripped += text[i];
            // The escaped character is copied along with its backslash, so an escaped "[" opens no
            // expression.
            if (i + 1 < text.size()) stripped += text[++i];
        } else if (text[i] == '[' && text.compare(i + 1, 1, "]") != 0) {
            size_t consumed = 0;
            if (!ParseEmbeddedExpression(std::string_view(text).substr(i + 1), arguments, consumed)) return false;
            stripped += "[]";
            // `i` lands on the "]" and the loop steps past it. In "a[b]c", `i` is 1 and `consumed`
            // 2, so the loop goes on with the "c" at 4.
            i += consumed;
        } else {
            stripped += text[i];
        }
    }
    // The macros are parsed only now, so that the source of the expressions is not taken for text.
    ParsedTextMacros parsed = ParseTextMacros(stripped, EmbeddedExpressions::kAllowed);
    if (!parsed.error.empty()) return Error(parsed.error);
    if (!parsed.text) return Error("missing expression");
    QXSValue format = QXSValue::String(*parsed.text);
    if (arguments.empty()) {
        slot = std::move(format);
        return true;
    }
    auto node = QXSValue(new QXSExpressionData(ScriptOp::kFormat, std::move(format)));
    node.As<QXSExpressionData>()->arguments = std::move(arguments);
    slot = std::move(node);
    return true;
}

/// `rest` follows a "["; `consumed` becomes the length of the expression with its "]".
bool QXSParserData::ParseEmbeddedExpression(std::string_view rest, std::vector<QXSValue>& arguments, size_t& consumed) {
    const LexToken outer = token;
    QXSValue expression;
    bool isParsed = false;
    {
        // The block ends the nested reading before the outer token is put back. `Consumed` has to
        // be asked inside it, while `nested` still exists.
        const NestedText nested(*lexer, rest);
        Scan();
        isParsed = ParseExpression(expression);
        if (isParsed && !Is(TokenKind::kRightBracket)) {
            isParsed = ErrorPrintf("bad embedded expression '%.*s'", static_cast<int>(rest.size()), rest.data());
        }
        consumed = nested.Consumed().value_or(rest.size());
    }
    token = outer;
    if (!isParsed) return false;
    arguments.push_back(std::move(expression));
    return true;
}

}  // namespace orvak
