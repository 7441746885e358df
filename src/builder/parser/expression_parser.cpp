// The operators, from the loosest to the tightest.

#include "builder/parser/expression_parser.h"

#include <algorithm>

#include "builder/parser/input_filters.h"
#include "builder/parser/normal_form.h"

namespace orvak::builder {
namespace {

using Role = ExpressionContext::Role;

/// Shifts bind more loosely than comparisons.
enum BinaryLevel : int {
    kNotBinary,
    kOr,
    kAnd,
    kBitOr,
    kBitXor,
    kBitAnd,
    kEquality,
    kShift,
    kComparison,
    kSum,
    kProduct,
    kPower
};

BinaryLevel LevelOf(Symbol symbol) {
    switch (symbol) {
        case Symbol::kOr: return kOr;
        case Symbol::kAnd: return kAnd;
        case Symbol::kBitOr: return kBitOr;
        case Symbol::kBitXor: return kBitXor;
        case Symbol::kBitAnd: return kBitAnd;
        case Symbol::kEqual:
        case Symbol::kNotEqual:
        case Symbol::kEquivalent:
        case Symbol::kNotEquivalent: return kEquality;
        case Symbol::kShiftLeft:
        case Symbol::kShiftRight: return kShift;
        case Symbol::kLess:
        case Symbol::kGreater:
        case Symbol::kLessEqual:
        case Symbol::kGreaterEqual: return kComparison;
        case Symbol::kPlus:
        case Symbol::kMinus: return kSum;
        case Symbol::kMultiply:
        case Symbol::kDivide:
        case Symbol::kModulo:
        case Symbol::kFloatModulo: return kProduct;
        case Symbol::kPower: return kPower;
        default: return kNotBinary;
    }
}

/// What the token means before an operand; `Symbol::kNone` when it is no prefix operator.
Symbol PrefixOperator(Symbol symbol) {
    switch (symbol) {
        case Symbol::kBitAnd: return Symbol::kReference;
        case Symbol::kMultiply: return Symbol::kDereference;
        case Symbol::kMinus:
        case Symbol::kBitNot:
        case Symbol::kNot:
        case Symbol::kIncrement:
        case Symbol::kDecrement: return symbol;
        default: return Symbol::kNone;
    }
}

bool Contains(const SymbolPath& path, Symbol symbol) {
    return std::ranges::find(path, symbol) != path.end();
}

bool IsVarDeclaration(const ExprNode& node, ExpressionContext context) {
    if (context.role != Role::kStatement) return false;
    return node.declares || (node.IsPlainPath() && (context.inVarBlock || Contains(node.path, Symbol::kVar)));
}

/// Hangs `=`, `as`, `in` or a size under the declaration.
ExprNode* AddClause(ExprNode& declaration, ExprNode& clause) {
    declaration.declares = true;
    declaration.literal = LiteralKind::kNone;
    declaration.children.push_back(&clause);
    return &declaration;
}

/// `/type/name`, where `name = value` is meant for that type.
bool IsTypeLevelTarget(const ExprNode& node, ExpressionContext context) {
    return context.role == Role::kStatement && !context.inProc && node.IsPlainPath() &&
           Contains(node.path, Symbol::kPathSlash) && !IsPathOperator(node.path.back()) &&
           !Contains(node.path, Symbol::kPathIndex);
}

bool IsDeeperThan(const ExprNode& node, size_t levels) {
    return levels == 0 ||
           std::ranges::any_of(node.children, [&](auto* child) { return IsDeeperThan(*child, levels - 1); });
}

}  // namespace

bool ExpressionParser::AtExpression() const {
    switch (tokens.Token().kind) {
        case TokenKind::kWord: return !tokens.At(Symbol::kElse) && !tokens.At(Symbol::kCatch);
        case TokenKind::kCharText:
        case TokenKind::kText:
        case TokenKind::kRawText:
        case TokenKind::kFloat:
        case TokenKind::kInteger:
        case TokenKind::kLeftParen:
        case TokenKind::kDot:
        case TokenKind::kColon: return true;
        default: return false;
    }
}

ExprNode& ExpressionParser::TakeOperator() {
    ExprNode& node = NewNode(tokens.Token().symbol);
    tokens.Next();
    return node;
}

ExprNode* ExpressionParser::Fail(const char* message) const {
    tokens.ParseError("%s", message);
    return nullptr;
}

ExprNode* ExpressionParser::Require(ExprNode* operand) const {
    return operand && operand->IsEmpty() ? Fail("missing expression") : operand;
}

ExprNode* ExpressionParser::ParseExpression(ExpressionContext context) {
    ExprNode* expression = ParseClauses(context);
    if (!expression) return nullptr;
    // A long chain such as a - b - c - ... is deep without any recursion of ours.
    // A chain of more levels than the pool has nodes cannot be, so most expressions need no walk.
    if (depth == 0 && pool.InUse() > kMaxNesting && IsDeeperThan(*expression, kMaxNesting)) return Fail(kTooDeep);
    const Symbol next = tokens.Token().symbol;
    if (IsOperator(next) && !IsSymbolBetween(next, Symbol::kTo, Symbol::kIn)) return Fail("unrecognized token");
    return expression;
}

ExprNode* ExpressionParser::ParseClauses(ExpressionContext context) {
    ExprNode* left = ParseAssignment(context);
    while (left && (tokens.At(Symbol::kAs) || tokens.At(Symbol::kIn))) {
        ExprNode& op = TakeOperator();
        ExprNode* right = op.Is(Symbol::kAs) ? ParseFilter(context) : Require(ParseAssignment(AsOperand(context)));
        if (!right) return nullptr;
        op.SetChildren({right});
        left = IsVarDeclaration(*left, context) ? AddClause(*left, op) : &JoinBinary(op, *left, *right);
    }
    return left;
}

ExprNode* ExpressionParser::ParseFilter(ExpressionContext context) {
    context.role = Role::kTypeName;
    ExprNode* filter = Require(ParseAssignment(context));
    const FilterUse use = tokens.At(Symbol::kIn) ? FilterUse::kWithList : FilterUse::kAlone;
    return filter && InputTypeMask(tokens.Report(), *filter, use) ? filter : nullptr;
}

ExprNode* ExpressionParser::ParseAssignment(ExpressionContext context) {
    const Nesting nesting(*this);
    if (nesting.IsTooDeep()) return Fail(kTooDeep);
    ExprNode* target = ParseRange(context);
    if (!target || !IsAssignmentOperator(tokens.Token().symbol)) return target;

    const bool isPlain = tokens.At(Symbol::kAssign);
    const bool initialises = isPlain && IsVarDeclaration(*target, context);
    if (isPlain && !initialises && IsTypeLevelTarget(*target, context))
        return ParseTypeLevelAssignment(*target, context);
    if (isPlain && context.inCondition) {
        tokens.Report().WarningAt(tokens.Position(), Warning::kAccidentalAssign,
                                  "assignment in a condition; did you mean ==?");
    }

    ExprNode& op = TakeOperator();
    ExprNode* value = Require(initialises ? ParseRange(AsOperand(context)) : ParseAssignment(AsOperand(context)));
    if (!value) return nullptr;
    op.SetChildren({value});
    return initialises ? AddClause(*target, op) : &JoinTarget(op, *target);
}

ExprNode* ExpressionParser::ParseTypeLevelAssignment(ExprNode& target, ExpressionContext context) {
    ExprNode& name = pool.New(target.position);
    name.literal = LiteralKind::kPath;
    name.path = {target.path.back()};
    target.path.pop_back();

    ExprNode& op = TakeOperator();
    ExprNode* value = Require(ParseRange(AsOperand(context)));
    if (!value) return nullptr;
    op.isClause = true;
    op.SetChildren({&name, value});
    return AddClause(target, op);
}

ExprNode* ExpressionParser::ParseRange(ExpressionContext context) {
    ExprNode* first = ParseConditional(context);
    while (first && tokens.At(Symbol::kTo)) {
        ExprNode& range = TakeOperator();
        range.SetChildren({first, Require(ParseConditional(AsOperand(context)))});
        if (range.children.back() && tokens.At(Symbol::kStep)) {
            tokens.NextPlain();
            range.children.push_back(Require(ParseConditional(AsOperand(context))));
        }
        first = range.children.back() ? &range : nullptr;
    }
    return first;
}

ExprNode* ExpressionParser::ParseConditional(ExpressionContext context) {
    ExprNode* condition = ParseBinary(context, kOr);
    if (!condition || !tokens.At(Symbol::kConditional)) return condition;

    const Nesting nesting(*this);
    if (nesting.IsTooDeep()) return Fail(kTooDeep);
    ExprNode& op = TakeOperator();
    ExpressionContext arm = AsOperand(context);
    arm.inConditionalArm = true;
    ExprNode* whenTrue = Require(ParseConditional(arm));
    if (!whenTrue) return nullptr;
    if (!tokens.At(TokenKind::kColon)) return Fail("expected ':'");
    tokens.NextPlain();
    ExprNode* whenFalse = Require(ParseConditional(AsOperand(context)));
    if (!whenFalse) return nullptr;
    op.SetChildren({condition, whenTrue, whenFalse});
    return &op;
}

ExprNode* ExpressionParser::ParseBinary(ExpressionContext context, int loosestLevel) {
    ExprNode* left = ParseUnary(context);
    // a == b == c compares b and c with a, but a parenthesised (a == b) == c compares c with the result.
    const ExprNode* equalityChain = nullptr;
    while (left) {
        // The lexer reads `a() -1` as an operand and a negative number.
        const LexToken& token = tokens.Token();
        const bool isSignedNumber = token.IsNumber() && token.text[0] == '-' && context.role != Role::kStatement;
        const BinaryLevel level = isSignedNumber ? kSum : LevelOf(token.symbol);
        if (level < loosestLevel) break;

        ExprNode& op = isSignedNumber ? NewNode(Symbol::kMinus) : TakeOperator();
        if (isSignedNumber) tokens.DropSign();
        ExprNode* right = Require(ParseBinary(AsOperand(context), level + 1));
        if (right && op.Is(Symbol::kEqual) && left == equalityChain) {
            left->children.push_back(right);
            continue;
        }
        left = right ? &JoinBinary(op, *left, *right) : nullptr;
        if (left && left->Is(Symbol::kEqual)) equalityChain = left;
    }
    return left;
}

ExprNode* ExpressionParser::ParseUnary(ExpressionContext context) {
    const Symbol prefix = PrefixOperator(tokens.Token().symbol);
    if (prefix == Symbol::kNone) return ParsePostfix(context);

    const Nesting nesting(*this);
    if (nesting.IsTooDeep()) return Fail(kTooDeep);
    ExprNode& op = TakeOperator();
    op.symbol = prefix;
    ExprNode* operand = Require(ParseUnary(AsOperand(context)));
    return operand ? &JoinTarget(op, *operand) : nullptr;
}

ExprNode* ExpressionParser::ParsePostfix(ExpressionContext context) {
    ExprNode* operand = ParseNullSafeChain(context);
    while (operand && (tokens.At(Symbol::kIncrement) || tokens.At(Symbol::kDecrement))) {
        ExprNode& op = TakeOperator();
        op.symbol = op.Is(Symbol::kIncrement) ? Symbol::kPostIncrement : Symbol::kPostDecrement;
        operand = &JoinTarget(op, *operand);
    }
    return operand;
}

ExprNode* ExpressionParser::ParseNullSafeChain(ExpressionContext context) {
    ExprNode* left = ParsePrimary(context);
    if (!left || left->IsEmpty()) return left;
    left = ParseMemberChain(left, context);
    while (left && (tokens.At(Symbol::kNullSafeDot) || tokens.At(Symbol::kNullSafeColon) ||
                    tokens.At(TokenKind::kNullSafeBracket))) {
        ExprNode& op = NewNode(tokens.At(Symbol::kNullSafeDot) ? Symbol::kNullSafeDot : Symbol::kNullSafeColon);
        ExprNode* member = nullptr;
        if (!tokens.At(TokenKind::kNullSafeBracket)) {
            member = ParseMember(op.Is(Symbol::kNullSafeDot) ? Symbol::kPathDot : Symbol::kPathColon, context);
        } else if (IsVarDeclaration(*left, context)) {
            return Fail("?[] operator not allowed here");
        } else {
            ExprNode& list = NewNode();
            list.literal = LiteralKind::kPath;
            list.path = {Symbol::kPathLeftValue};
            member = &NewNode(Symbol::kIndex);
            member->SetChildren({&list});
            if (!ParseIndex(*member, context)) return nullptr;
        }
        member = ParseMemberChain(member, AsOperand(context));
        left = member ? &JoinBinary(op, *left, *member) : nullptr;
    }
    return left;
}

ExprNode* ExpressionParser::ParseMemberChain(ExprNode* left, ExpressionContext context) {
    while (left) {
        if (tokens.At(TokenKind::kLeftBracket)) {
            ExprNode& index = NewNode(Symbol::kIndex);
            const bool isSize = IsVarDeclaration(*left, context);
            if (!isSize) index.SetChildren({left});
            if (!ParseIndex(index, context)) return nullptr;
            left = isSize ? AddClause(*left, index) : &index;
            continue;
        }

        if (tokens.BlankBefore() || left->literal == LiteralKind::kNumber) break;
        const bool isDot = tokens.At(TokenKind::kDot);
        const bool isColon = tokens.At(TokenKind::kColon) && !context.inConditionalArm;
        if (!isDot && !isColon && !tokens.At(Symbol::kScope)) break;
        ExprNode& op = NewNode(isDot ? Symbol::kDotChain : isColon ? Symbol::kColonChain : Symbol::kScope);
        ExprNode* member = ParseMember(isDot     ? Symbol::kPathDot
                                       : isColon ? Symbol::kPathColon
                                                 : Symbol::kScope,
                                       context);
        left = member ? &JoinBinary(op, *left, *member) : nullptr;
    }
    return left;
}

/// Starts at the member operator.
ExprNode* ExpressionParser::ParseMember(Symbol separator, ExpressionContext context) {
    const std::string operatorText = tokens.Text();
    tokens.Next();
    if (!AtName(tokens)) {
        tokens.ParseError("expected var or proc name after %s operator", operatorText.c_str());
        return nullptr;
    }
    ExprNode& member = NewNode();
    member.literal = LiteralKind::kPath;
    member.path = {Symbol::kPathLeftValue, separator};
    if (!ParsePath(tokens, member.path, {true, context.inConditionalArm, separator == Symbol::kScope})) return nullptr;
    return tokens.At(TokenKind::kLeftParen) ? ParseCall(member, AsOperand(context)) : &member;
}

}  // namespace orvak::builder
