/*
 * Computes a preprocessor condition in a single pass over its tokens, as a float and without
 * building a tree. `EvaluateCondition` puts the text before the lexer, and the evaluator holds one
 * token ahead: each successful `Eval` function leaves `token` on the first one it did not use.
 * `EvalBinary` handles operators by precedence and gets its operands through `EvalNested`, which
 * limits the recursion. A failure travels up as false, while the value reached so far is kept.
 */
#include "lexer/condition_evaluator.h"

#include "lexer/preprocessor.h"
#include "utils/game_text/text_macros.h"

namespace orvak {
namespace {

// Bounds the recursion, so that a long run of parentheses or signs ends in an error and not in an
// exhausted call stack.
constexpr int kMaxNesting = 500;

// From loosest to tightest, since `EvalBinary` compares the values. `kNoOperator` must stay
// lowest: it ends the loop at any token that is not a binary operator.
enum Precedence : int { kNoOperator, kOr, kAnd, kEquality, kRelational, kAdditive, kMultiplicative };

Precedence PrecedenceOf(Symbol symbol) {
    switch (symbol) {
        case Symbol::kOr: return kOr;
        case Symbol::kAnd: return kAnd;
        case Symbol::kEqual:
        case Symbol::kNotEqual: return kEquality;
        case Symbol::kLess:
        case Symbol::kGreater:
        case Symbol::kLessEqual:
        case Symbol::kGreaterEqual: return kRelational;
        case Symbol::kPlus:
        case Symbol::kMinus: return kAdditive;
        case Symbol::kMultiply:
        case Symbol::kDivide: return kMultiplicative;
        default: return kNoOperator;
    }
}

// Both sides have been evaluated by now, so `||` and `&&` do not spare the right one: in "1 ||
// 1/0" the division is still reported, though the value stays 1. A right side of 0 for a division
// is caught before the call.
float Apply(Symbol symbol, float left, float right) {
    switch (symbol) {
        case Symbol::kOr: return left != 0 || right != 0;
        case Symbol::kAnd: return left != 0 && right != 0;
        case Symbol::kEqual: return left == right;
        case Symbol::kNotEqual: return left != right;
        case Symbol::kLess: return left < right;
        case Symbol::kGreater: return left > right;
        case Symbol::kLessEqual: return left <= right;
        case Symbol::kGreaterEqual: return left >= right;
        case Symbol::kPlus: return left + right;
        case Symbol::kMinus: return left - right;
        case Symbol::kMultiply: return left * right;
        default: return left / right;
    }
}

/// Each `Eval` function is false after it has reported a fault.
class ConditionEvaluator {
public:
    ConditionEvaluator(QXLexer& lexer, QXPreprocessor& preprocessor) : lexer(lexer), preprocessor(preprocessor) {}

    float Evaluate() {
        // A minus sign is always an operator here, so that "3-1" is a difference.
        lexer.SetSignedNumbers(false);
        Next();
        float value = 0;
        // In "1 2" the second number is reported, and the result remains 1.
        if (EvalBinary(value, kOr) && !token.Is(TokenKind::kEnd)) ReportUnexpectedToken();
        return value;
    }

private:
    void Next() { lexer.ScanToken(token); }

    bool ReportUnexpectedToken() {
        lexer.Error("unexpected token: %s", lexer.GetTokStr(token).c_str());
        return false;
    }

    bool IsAt(TokenKind kind) {
        if (!token.Is(kind)) lexer.Error("expected %s", TokenKindText(kind));
        return token.Is(kind);
    }

    bool Close() {
        if (!IsAt(TokenKind::kRightParen)) return false;
        Next();
        return true;
    }

    // Takes operators that bind at least as tightly as `loosest`. The right side starts one level
    // tighter, so "8-2-1" is grouped from the left and gives 5, while in "1+2*3" the product is
    // taken first and gives 7.
    bool EvalBinary(float& value, int loosest) {
        if (!EvalNested(value)) return false;
        while (PrecedenceOf(token.symbol) >= loosest) {
            // Kept because `Next` overwrites the token.
            const Symbol symbol = token.symbol;
            Next();
            float right = 0;
            if (!EvalBinary(right, PrecedenceOf(symbol) + 1)) return false;
            if (symbol == Symbol::kDivide && right == 0) {
                lexer.Error("division by 0");
                value = 0;
                return false;
            }
            value = Apply(symbol, value, right);
        }
        return true;
    }

    bool EvalNested(float& value) {
        // Each open parenthesis, `!` or minus sign holds a level until its operand is done.
        // Chained binary operators hold none.
        if (depth == kMaxNesting) {
            lexer.Error("expression is nested too deeply");
            return false;
        }
        ++depth;
        const bool succeeded = EvalUnary(value);
        --depth;
        return succeeded;
    }

    bool EvalUnary(float& value) {
        const Symbol symbol = token.symbol;
        if (symbol == Symbol::kDefined || symbol == Symbol::kFexists) return EvalQuery(value);
        if (symbol != Symbol::kNot && symbol != Symbol::kMinus) return EvalPrimary(value);
        Next();
        // The operand is another unary expression, not a binary one, so "!1==0" compares `!1` with
        // 0 and is true.
        if (!EvalNested(value)) return false;
        value = symbol == Symbol::kMinus ? -value : value == 0;
        return true;
    }

    bool EvalPrimary(float& value) {
        if (token.Is(TokenKind::kLeftParen)) {
            Next();
            return EvalBinary(value, kOr) && Close();
        }
        // Also reached by a word that no macro has replaced, which is therefore an error and not
        // 0.
        if (!token.IsNumber()) return ReportUnexpectedToken();
        const NumberLiteral number = ParseNumberText(token.text);
        if (!number.isValid) lexer.Error("bad number");
        value = static_cast<float>(number.value);
        Next();
        return true;
    }

    /// `defined(name)` or `fexists("name")`.
    bool EvalQuery(float& value) {
        const Symbol query = token.symbol;
        const bool asksForMacro = query == Symbol::kDefined;
        Next();
        if (!IsAt(TokenKind::kLeftParen)) return false;
        // Set before the argument is scanned: `defined` needs the name itself and not what it
        // expands to, while `fexists` may get its file name from a macro. The former setting is
        // back before any later token is read or a fault returns.
        const bool expanded = preprocessor.SetExpansion(!asksForMacro);
        Next();
        preprocessor.SetExpansion(expanded);

        if (asksForMacro ? !token.Is(TokenKind::kWord)
                         : !token.Is(TokenKind::kText) && !token.Is(TokenKind::kRawText)) {
            lexer.Error("bad argument to '%s'", lexer.GetSymbolName(query));
            return false;
        }
        value = asksForMacro ? preprocessor.IsDefined(token.symbol) : preprocessor.Includes().FileExists(FileName());
        Next();
        return Close();
    }

    std::string FileName() {
        // Raw text is the name as it stands; other text goes through `ParseTextMacros` first.
        if (token.Is(TokenKind::kRawText)) return token.text;
        const ParsedTextMacros parsed = ParseTextMacros(token.text, EmbeddedExpressions::kNone);
        if (parsed.text && parsed.error.empty()) return *parsed.text;
        lexer.Error("bad string: %s", token.text.c_str());
        return "";
    }

    QXLexer& lexer;
    QXPreprocessor& preprocessor;
    LexToken token;
    int depth = 0;
};

}  // namespace

bool EvaluateCondition(QXLexer& lexer, QXPreprocessor& preprocessor, std::string_view text) {
    // Kept in a variable so that it lives until the evaluation is over.
    const NestedText input(lexer, text);
    // Anything but 0 is true, so 0.5 is too.
    return ConditionEvaluator(lexer, preprocessor).Evaluate() != 0;
}

}  // namespace orvak
