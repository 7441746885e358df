/*
 * Settles white space between runs: the Owe methods only record breaks or a space, and the next
 * run pays them, while PutBlank and PutCellGap write at once. A break count of -1 marks the start
 * of a text.
 */
#include "utils/markup/text_flow.h"

#include <algorithm>
#include <string>
#include <utility>

#include "utils/game_text/html_entities.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// A period counts only after an ASCII letter, so "end." closes a sentence but "3." does not.
bool EndsSentence(std::string_view run) {
    const bool endsWithPeriod = run.size() >= 2 && run.back() == '.' && IsAsciiAlpha(run[run.size() - 2]);
    return endsWithPeriod || run.ends_with('?') || run.ends_with('!');
}

}  // namespace

void TextFlow::PutRun(std::string_view run, bool decodesEntities, bool mayEndSentence) {
    // Must come first: it still needs `endsSentence` from the previous run to pick one space or
    // two.
    FlushLineBreaks();
    owedBreaks = 0;
    isAtLineStart = run.ends_with('\n');
    endsSentence = mayEndSentence && EndsSentence(run);
    decodesEntities ? PutsDecoded(run) : output->Puts(run);
}

void TextFlow::PutsDecoded(std::string_view run) {
    if (const std::string text = DecodeHtmlEntities(run); !text.empty()) output->Puts(text);
}

void TextFlow::PutNewline() {
    if (owedBreaks > 0) return FlushLineBreaks();
    output->Puts("\n");
    owedBreaks = 0;
    isAtLineStart = true;
    ForgetSpace();
}

void TextFlow::PutBlank(char blank) {
    if (blank == '\t') output->PutSpace("\t");
    output->PutSpace(" ");
    ForgetSpace();
}

void TextFlow::OweLineBreak() {
    owedBreaks = std::max(owedBreaks, 0) + 1;
}

void TextFlow::OweParagraphBreak() {
    // At a line start one break is enough; after text, two leave a blank line.
    owedBreaks = IsAtTextStart() || isAtLineStart || owedBreaks >= 2 ? 1 : 2;
}

void TextFlow::OweRowBreak() {
    if (owedBreaks == 0) owedBreaks = 1;
}

void TextFlow::PutCellGap() {
    if (!std::exchange(owesSpace, true)) output->PutSpace("\t");
}

// Owed breaks swallow an owed space, so no line starts with one.
void TextFlow::FlushLineBreaks() {
    if (owedBreaks > 0) {
        output->PutSpace(std::string(std::exchange(owedBreaks, 0), '\n'));
        isAtLineStart = true;
    } else if (owesSpace) {
        output->PutSpace(std::exchange(endsSentence, false) ? "  " : " ");
    } else {
        return;
    }
    ForgetSpace();
}

}  // namespace orvak
