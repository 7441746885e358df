#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "builder/names/access_paths.h"
#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/code/opcodes.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// The positions of jump operands that wait for one target.
using PatchList = std::vector<uint32_t>;

/// The words of one proc while they are written, and what is known about the frame at their end. That knowledge is
/// dropped wherever another path of execution joins.
class CodeBuffer {
public:
    /// A point that the code can be cut back to.
    struct Mark {
        uint32_t size;
        FileIndex file;
        uint32_t line;
    };

    /// Appends opcodes, reference codes and plain numbers.
    template <typename... Word>
    void Emit(Word... word) {
        (words.push_back(static_cast<CodeWord>(word)), ...);
    }

    void Append(const CodeBuffer& other);

    /// A word that the code reads as the id of a text: the name in a reference, a format or a file name. The text is
    /// marked as used once the code is stored.
    void EmitText(CodeWord word);

    /// The words of a constant operand. A text or a file name is marked as used once the code is stored.
    void EmitValue(Value value);

    /// The shortest instruction that pushes the value.
    void EmitConstant(Value value);

    void EmitPushFlag();

    /// Turns the value on the stack into the test flag.
    void EmitTest();

    // Forward jumps. Each gives the position of the operand that is still to be patched.
    [[nodiscard]] uint32_t EmitPlaceholder();
    [[nodiscard]] uint32_t EmitJump(Opcode jump);

    /// Declares that jumps arrive at the next instruction, and gives its position.
    uint32_t MarkJumpTarget();

    void Patch(uint32_t operand, uint32_t target) { words[operand] = target; }
    void Patch(const PatchList& operands, uint32_t target);
    void PatchHere(uint32_t operand) { Patch(operand, MarkJumpTarget()); }
    void PatchHere(const PatchList& operands) { Patch(operands, MarkJumpTarget()); }

    Mark SaveMark() const { return {Size(), lastFile, lastLine}; }
    void RestoreMark(Mark mark);
    std::span<const CodeWord> Since(Mark mark) const { return std::span(words).subspan(mark.size); }

    /// Says whose code comes next. In a debug build this writes its file and line where they change.
    void NoteSource(const Generation& compile, const SyntaxNode& node);
    void EmitSourcePosition(StringId file, uint32_t line);

    /// The steps to the object that the frame's chain register is known to hold; empty when that is not known.
    std::span<const AccessStep> CachedOwner() const { return cachedOwner; }
    void SetCachedOwner(std::span<const AccessStep> owner) { cachedOwner = owner; }
    void ForgetCache() { cachedOwner = {}; }

    uint32_t Size() const { return static_cast<uint32_t>(words.size()); }
    /// Makes room for this many words in all, so that the code grows without moving until then.
    void Reserve(uint32_t count) { words.reserve(count); }

    /// Enters the code into the database and marks the texts that it uses. `kNoId`, with an error, if it is too long.
    IdArrayId Store(const Generation& compile) const;

private:
    /// A text that the word at `position` names. The world file holds only the texts of code that was kept, so what
    /// is cut back or only evaluated must not mark its texts.
    struct TextUse {
        uint32_t position;
        StringId text;
    };

    void NoteText(StringId text) {
        // A proc names a few texts, if any; this spares the vector its first steps of growth.
        constexpr size_t kFirstTexts = 8;
        if (texts.empty()) texts.reserve(kFirstTexts);
        texts.push_back({Size(), text});
    }

    std::vector<CodeWord> words;
    std::vector<TextUse> texts;  ///< In the order of their positions.
    std::span<const AccessStep> cachedOwner;
    std::optional<uint32_t> removablePushFlag;
    FileIndex lastFile = kNoFile;
    uint32_t lastLine = 0;
    const SyntaxNode* lastNodeThatFits = nullptr;
};

}  // namespace orvak::builder
