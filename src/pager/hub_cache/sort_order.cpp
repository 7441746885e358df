#include "pager/hub_cache/sort_order.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "pager/hub_cache/cache_columns.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::pager {
namespace {

constexpr std::string_view kLiveTableColumns[] = {"hub", "world_name", "worlds", "players", "rtime"};
constexpr std::string_view kSortFunctions[] = {"relevance", "matchcount", "log", "matchinfo"};
/// Deeper nesting than any sort needs is refused before it recurses.
constexpr int kMaxNesting = 16;

enum class TokenKind : uint8_t { kWord, kNumber, kQuotedLetters, kMark };

struct Token {
    TokenKind kind;
    std::string_view text;
};

bool IsWordChar(char c) {
    return IsAsciiAlnum(c) || c == '_';
}

/// None for a text that holds anything that cannot be part of a sort list.
std::optional<std::vector<Token>> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        const size_t start = at;
        if (c == ' ') {
            ++at;
            continue;
        }
        if (IsAsciiDigit(c)) {
            while (at < text.size() && IsAsciiDigit(text[at])) ++at;
            if (at < text.size() && text[at] == '.') {
                ++at;
                while (at < text.size() && IsAsciiDigit(text[at])) ++at;
            }
            if (at < text.size() && IsWordChar(text[at])) return std::nullopt;
            tokens.push_back({TokenKind::kNumber, text.substr(start, at - start)});
        } else if (IsAsciiAlpha(c) || c == '_') {
            while (at < text.size() && IsWordChar(text[at])) ++at;
            tokens.push_back({TokenKind::kWord, text.substr(start, at - start)});
        } else if (c == '\'') {
            ++at;
            while (at < text.size() && IsAsciiAlpha(text[at])) ++at;
            if (at == start + 1 || at >= text.size() || text[at] != '\'') return std::nullopt;
            ++at;
            tokens.push_back({TokenKind::kQuotedLetters, text.substr(start, at - start)});
        } else if (std::string_view("+-*/(),.").find(c) != std::string_view::npos) {
            ++at;
            tokens.push_back({TokenKind::kMark, text.substr(start, 1)});
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

bool IsOneOf(std::string_view word, std::span<const std::string_view> words) {
    return std::ranges::any_of(words, [word](std::string_view known) { return EqualsNoCase(word, known); });
}

class SortListReader {
public:
    explicit SortListReader(std::vector<Token> tokens) : tokens(std::move(tokens)) {}

    bool ReadList() {
        do {
            if (!ReadTerm()) return false;
        } while (TakeMark(","));
        return at == tokens.size();
    }

private:
    bool ReadTerm() {
        if (!ReadExpression(0)) return false;
        if (TakeWord("collate")) {
            const Token* name = Peek();
            if (!name || name->kind != TokenKind::kWord ||
                !std::ranges::all_of(name->text, [](char c) { return IsAsciiAlpha(c); })) {
                return false;
            }
            ++at;
        }
        if (!TakeWord("asc")) TakeWord("desc");
        return true;
    }

    bool ReadExpression(int depth) {
        if (depth > kMaxNesting || !ReadOperand(depth)) return false;
        while (TakeMark("+") || TakeMark("-") || TakeMark("*") || TakeMark("/")) {
            if (!ReadOperand(depth)) return false;
        }
        return true;
    }

    bool ReadOperand(int depth) {
        const Token* token = Peek();
        if (!token) return false;
        if (token->kind == TokenKind::kNumber) {
            ++at;
            return true;
        }
        if (TakeMark("(")) return ReadExpression(depth + 1) && TakeMark(")");
        if (token->kind != TokenKind::kWord) return false;
        ++at;
        if (IsOneOf(token->text, kSortFunctions) && TakeMark("(")) return ReadArguments(depth + 1);
        if (TakeMark(".")) return ReadQualifiedColumn(token->text);
        return IsOneOf(token->text, kHubColumns) || IsOneOf(token->text, kLiveTableColumns);
    }

    bool ReadQualifiedColumn(std::string_view table) {
        const Token* column = Peek();
        if (!column || column->kind != TokenKind::kWord) return false;
        ++at;
        if (EqualsNoCase(table, "hub")) return IsOneOf(column->text, kHubColumns);
        if (EqualsNoCase(table, "live")) return IsOneOf(column->text, kLiveTableColumns);
        return false;
    }

    bool ReadArguments(int depth) {
        if (TakeMark(")")) return true;
        do {
            if (!ReadArgument(depth)) return false;
        } while (TakeMark(","));
        return TakeMark(")");
    }

    bool ReadArgument(int depth) {
        const Token* token = Peek();
        if (!token) return false;
        if (token->kind == TokenKind::kQuotedLetters) {
            ++at;
            return true;
        }
        const Token* next = at + 1 < tokens.size() ? &tokens[at + 1] : nullptr;
        const bool endsHere = !next || next->text == "," || next->text == ")";
        if (token->kind == TokenKind::kWord && EqualsNoCase(token->text, "hub_text") && endsHere) {
            ++at;
            return true;
        }
        return ReadExpression(depth);
    }

    const Token* Peek() const { return at < tokens.size() ? &tokens[at] : nullptr; }

    bool TakeMark(std::string_view mark) {
        const Token* token = Peek();
        if (!token || token->kind != TokenKind::kMark || token->text != mark) return false;
        ++at;
        return true;
    }

    bool TakeWord(std::string_view word) {
        const Token* token = Peek();
        if (!token || token->kind != TokenKind::kWord || !EqualsNoCase(token->text, word)) return false;
        ++at;
        return true;
    }

    std::vector<Token> tokens;
    size_t at = 0;
};

}  // namespace

bool IsAcceptedSortOrder(std::string_view order) {
    std::optional<std::vector<Token>> tokens = Tokenize(order);
    if (!tokens || tokens->empty()) return false;
    return SortListReader(std::move(*tokens)).ReadList();
}

}  // namespace orvak::pager
