// From the quoted texts of a script file to alias code, and back to a command.

#include "lexer/lexer.h"
#include "script/script_files/alias_code.h"
#include "script/script_files/depth_guard.h"
#include "script/script_files/script_lexer.h"
#include "script/script_files/script_parser.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/encoders/encode_runs.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// Alias code can name no argument beyond this one.
constexpr size_t kMaxArgumentReference = 255;
/// Nor can it give more than this one its text.
constexpr uint8_t kMaxArgumentExpansion = 127;

constexpr std::string_view kEllipsis = "...";

/// Texts embedded in texts may nest this deep.
constexpr uint32_t kMaxEmbeddingDepth = 64;

std::string ArgumentCode(size_t number) {
    return {kAliasCodeMark, static_cast<char>(AliasCode::kArgument), static_cast<char>(number)};
}

void AppendCode(std::string& code, AliasCode which) {
    code += {kAliasCodeMark, static_cast<char>(which)};
}

}  // namespace

std::optional<std::string> ScriptParser::CompileAliasExpression() {
    if (IsWord()) {
        if (!definition) return std::string();
        const std::string word = WordText();
        for (size_t i = 0; i < definition->arguments.size(); ++i) {
            if (definition->arguments[i].name != word) continue;
            NextToken();
            return i < kMaxArgumentReference ? ArgumentCode(i + 1) : std::string();
        }
        return std::string();
    }
    if (Is(TokenKind::kText)) {
        const std::string text = token.text;
        NextToken();
        return CompileAliasText(text);
    }
    if (Is(TokenKind::kRawText)) {
        std::string text = token.text;
        NextToken();
        return text;
    }
    Error("syntax error");
    return std::nullopt;
}

std::optional<std::string> ScriptParser::CompileAliasText(const std::optional<std::string>& source) {
    if (!source) return std::nullopt;
    std::string_view text = *source;
    std::string code;
    code.reserve(text.size() + 1);
    while (!text.empty()) {
        const char byte = ConsumeByte(text);
        if (byte == '[') {
            size_t consumed = 0;
            if (!CompileEmbeddedExpression(text, code, consumed)) return std::nullopt;
            text.remove_prefix(consumed);
        } else if (byte == '\\') {
            if (text.empty() || text.starts_with('0')) break;
            if (ConsumePrefix(text, kEllipsis)) {
                AppendCode(code, AliasCode::kNoNewline);
            } else {
                const char escaped = ConsumeByte(text);
                code += escaped == 'n' ? '\n' : escaped;
            }
        } else if (byte == kTextCodeMark) {
            if (text.empty()) break;
            if (ConsumeByte(text) == static_cast<char>(TextCode::kContinueLine)) {
                AppendCode(code, AliasCode::kNoNewline);
            }
        } else {
            code += byte;
        }
    }
    return code;
}

/// `rest` follows the "[". On success `consumed` is how much of it the expression took, its "]" included.
bool ScriptParser::CompileEmbeddedExpression(std::string_view rest, std::string& code, size_t& consumed) {
    if (embeddingDepth == kMaxEmbeddingDepth) return Error("unterminated or invalid embedded expression");
    const LexToken outer = token;
    std::optional<std::string> expression;
    {
        const DepthGuard level(embeddingDepth);
        const NestedText nested(*lexer, rest);
        lexer->ScanToken(token);
        expression = CompileAliasExpression();
        if (expression && IsWord() && expression->empty()) lexer->ScanToken(token);
        if (expression && Is(TokenKind::kRightBracket)) {
            consumed = nested.Consumed().value_or(rest.size());
        } else if (expression) {
            Error("unterminated or invalid embedded expression");
            expression.reset();
        }
    }
    token = outer;
    if (!expression) return false;
    code += *expression;
    return true;
}

std::optional<std::string> EvalAliasCode(const std::optional<std::string>& code,
                                         std::span<const std::string> arguments) {
    if (!code) return std::nullopt;
    std::string_view rest = *code;
    std::string command;
    command.reserve(rest.size() + 2);
    bool endsLine = true;
    while (!rest.empty()) {
        const char byte = ConsumeByte(rest);
        if (byte != kAliasCodeMark) {
            command += byte;
            continue;
        }
        const char which = rest.empty() ? '\0' : ConsumeByte(rest);
        if (which == static_cast<char>(AliasCode::kArgument)) {
            const auto number = static_cast<uint8_t>(rest.empty() ? 0 : ConsumeByte(rest));
            if (number >= 1 && number <= kMaxArgumentExpansion && number <= arguments.size()) {
                command += arguments[number - 1];
            }
        } else if (which == static_cast<char>(AliasCode::kNoNewline)) {
            endsLine = false;
        } else {
            InternalBugPrinter("Invalid alias expression byte code (%d)", static_cast<signed char>(which));
            return std::nullopt;
        }
    }
    if (endsLine) command += '\n';
    return command;
}

}  // namespace orvak
