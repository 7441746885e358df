#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/token.h"

namespace orvak {

/// Names an input on a lexer's stack. Never used twice.
enum class InputId : uint64_t { kNone = 0 };

/// The character that a lexer reads at the end of its input.
inline constexpr int kEndOfLexerInput = -1;

/// One input on a lexer's stack. For the top input, `cursor`, `covered` and `line` are out of date: the lexer's own
/// fields hold them.
struct LexerInput {
    InputId id = InputId::kNone;
    std::string_view text;
    std::string ownedText;
    const char* cursor = nullptr;
    int covered = kEndOfLexerInput;
    uint32_t line = 0;
    FileIndex file = kNoFile;
    bool isFile = false;
    bool isExpansion = false;
    bool popsAtEnd = false;
    std::optional<size_t> mark;
};

/// What the lexer's caller has switched on or off.
struct LexerModes {
    bool hashIsToken = false;
    bool scansTexts = true;
    bool expandsMacros = true;
    bool fullNumbers = false;
    bool signedNumbers = true;
};

/// A line of a source file, where something began.
struct SourcePlace {
    uint32_t line = 0;
    FileIndex file = kNoFile;
};

enum class BlockOpener : uint8_t { kBrace, kIndentation };

struct OpenedBlock {
    BlockOpener opener;
    SourcePlace place;
};

/// The blocks and parentheses open where the lexer stands, and the indentation that opened them.
struct BlockLayout {
    std::vector<OpenedBlock> openers;
    int64_t depth = 0;  ///< Below zero after a stray `}`.
    int64_t parenthesisDepth = 0;
    uint32_t pendingCloses = 0;  ///< Indentation blocks that have ended but whose `}` is still to be handed out.
    uint32_t indentationUnit = 0;
    uint32_t lastIndentation = 0;
    uint32_t endedLine = 0;
    FileIndex endedFile = kNoFile;
    bool inExpression = false;  ///< The end of the input closes no blocks.
};

/// The delimiter of a raw text, and whether the text may run over several lines.
struct RawDelimiter {
    std::string text;
    bool spansLines = false;
};

}  // namespace orvak
