#pragma once

#include <string_view>

#include "utils/markup/text_output.h"

namespace orvak {

/// The white space between runs of text: what is owed, and is paid only when more text follows.
class TextFlow {
public:
    explicit TextFlow(TextOutput& output) : output(&output) {}

    /// Pays what is owed and prints the run. A sentence's end is followed by two spaces.
    void PutRun(std::string_view run, bool decodesEntities, bool mayEndSentence);
    /// Says that a run has come since the last white space, which makes the next white space count.
    void NoteText() { hasTextSinceSpace = true; }
    void OweSpaceAfterText() { owesSpace |= hasTextSinceSpace; }

    // White space of the source, where that is kept.
    void PutNewline();
    void PutBlank(char blank);
    void ForgetSpace() { owesSpace = hasTextSinceSpace = false; }

    // What tags ask for.
    void OweLineBreak();
    void OweParagraphBreak();
    void OweRowBreak();
    void PutCellGap();

    void FlushLineBreaks();
    /// Breaks at the very start of the next text add no blank lines.
    void EndText() { owedBreaks = kNothingPrinted; }

    bool IsAtLineStart() const { return isAtLineStart; }
    bool IsAtTextStart() const { return owedBreaks == kNothingPrinted; }

private:
    static constexpr int kNothingPrinted = -1;

    void PutsDecoded(std::string_view run);

    TextOutput* output;
    int owedBreaks = kNothingPrinted;
    bool isAtLineStart = true;
    bool endsSentence = false;
    bool owesSpace = false;
    bool hasTextSinceSpace = false;
};

}  // namespace orvak
