// Searching, cutting and comparing texts. A regex as the needle or the delimiter takes the place of the text.

#include "server/builtins/lists/list_access.h"
#include "server/builtins/regex/regex_datum.h"
#include "server/builtins/texts/text_forms.h"
#include "server/builtins/texts/text_search.h"
#include "server/interpreter/operation.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

using enum LetterCase;
using enum TextUnit;

int32_t Position(const Operation& op, size_t index) {
    return FloatToInt32Clamped(op.Number(index));
}

Positions PositionsFrom(const Operation& op, size_t index) {
    return {Position(op, index), Position(op, index + 1)};
}

void ReturnCount(Operation& op, size_t count) {
    op.ReturnNumber(static_cast<float>(count));
}

template <TextUnit kUnit>
void Length(Operation& op) {
    const bool countsCharacters = kUnit == kCharacters && ScriptText(op[0]).IsMultiByte();
    ReturnCount(op, countsCharacters ? Utf8Length(op.Text(0)) : ValueLength(op[0]));
}

template <TextUnit kUnit>
void Copy(Operation& op) {
    op.Return(CopyText(ScriptText(op[0], kUnit), PositionsFrom(op, 1)));
}

template <TextUnit kUnit>
void Splice(Operation& op) {
    op.Return(SpliceText(ScriptText(op[0], kUnit), ScriptText(op[3]), PositionsFrom(op, 1)));
}

template <TextUnit kUnit, LetterCase kCase>
void Find(Operation& op) {
    const ScriptText text(op[0], kUnit);
    const Positions positions = PositionsFrom(op, 2);
    ReturnCount(op, IsRegexDatum(op[1]) ? RegexFind(op[1], text, positions)
                                        : FindText(text, ScriptText(op[1]), positions, kCase));
}

template <TextUnit kUnit, LetterCase kCase>
void FindLast(Operation& op) {
    ReturnCount(op, FindLastText(ScriptText(op[0], kUnit), ScriptText(op[1]), PositionsFrom(op, 2), kCase));
}

template <TextUnit kUnit, LetterCase kCase>
void Replace(Operation& op) {
    const ScriptText text(op[0], kUnit);
    const Positions positions = PositionsFrom(op, 3);
    op.Return(IsRegexDatum(op[1]) ? RegexReplace(op[1], text, op[2], positions)
                                  : ReplaceText(text, ScriptText(op[1]), op[2], positions, kCase, op.frame.Src()));
}

template <TextUnit kUnit, auto kSpan>
void Span(Operation& op) {
    ReturnCount(op, kSpan(ScriptText(op[0], kUnit), ScriptText(op[1]), Position(op, 2)));
}

template <TextUnit kUnit>
void Split(Operation& op) {
    const ScriptText text(op[0], kUnit);
    const Positions positions = PositionsFrom(op, 2);
    const Delimiters delimiters = FloatToU16Clamped(op.Number(4)) != 0 ? Delimiters::kIncluded : Delimiters::kDropped;
    op.Return(IsRegexDatum(op[1]) ? SplitTextRegex(op[1], text, positions, delimiters)
                                  : SplitText(text, ScriptText(op[1]), positions, delimiters));
}

template <TextUnit kUnit>
void CodeAt(Operation& op) {
    // Without a position the code is that of the first character.
    const int32_t position = op[1].IsNull() ? 1 : Position(op, 1);
    ReturnCount(op, TextToAscii(ScriptText(op[0], kUnit), position));
}

void Join(Operation& op) {
    op.Return(JoinText(op[0], ScriptText(op[1]), PositionsFrom(op, 2)));
}

void AddText(Operation& op) {
    op.Return(JoinTextIds(op.Arguments()));
}

void Trim(Operation& op) {
    op.Return(TrimText(ScriptText(op[0])));
}

/// The first text stays, to be compared with the next.
void CompareWithFirst(Operation& op) {
    op.SetTestFlag(op[0] == op[1] || CompareTextNoCase(op.Text(0), op.Text(1)) == 0);
    op.Return(op[0]);
}

template <int (*kCompare)(std::string_view, std::string_view)>
void Order(Operation& op) {
    op.ReturnNumber(static_cast<float>(SortTextOrder(op.Arguments(), kCompare)));
}

void Regex(Operation& op) {
    op.Return(RegexBuiltin(op.Arguments()));
}

void Crash(Operation& op) {
    RuntimeError(op.Text(0));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kLength, Length<kBytes>},
    {Opcode::kLengthChar, Length<kCharacters>},
    {Opcode::kCopyText, Copy<kBytes>},
    {Opcode::kCopyTextChar, Copy<kCharacters>},
    {Opcode::kSpliceText, Splice<kBytes>},
    {Opcode::kSpliceTextChar, Splice<kCharacters>},
    {Opcode::kFindText, Find<kBytes, kIgnored>},
    {Opcode::kFindTextEx, Find<kBytes, kMatters>},
    {Opcode::kFindTextChar, Find<kCharacters, kIgnored>},
    {Opcode::kFindTextExChar, Find<kCharacters, kMatters>},
    {Opcode::kFindLastText, FindLast<kBytes, kIgnored>},
    {Opcode::kFindLastTextEx, FindLast<kBytes, kMatters>},
    {Opcode::kFindLastTextChar, FindLast<kCharacters, kIgnored>},
    {Opcode::kFindLastTextExChar, FindLast<kCharacters, kMatters>},
    {Opcode::kReplaceText, Replace<kBytes, kIgnored>},
    {Opcode::kReplaceTextEx, Replace<kBytes, kMatters>},
    {Opcode::kReplaceTextChar, Replace<kCharacters, kIgnored>},
    {Opcode::kReplaceTextExChar, Replace<kCharacters, kMatters>},
    {Opcode::kSpanText, Span<kBytes, SpanText>},
    {Opcode::kSpanTextChar, Span<kCharacters, SpanText>},
    {Opcode::kNonSpanText, Span<kBytes, NonSpanText>},
    {Opcode::kNonSpanTextChar, Span<kCharacters, NonSpanText>},
    {Opcode::kSplitText, Split<kBytes>},
    {Opcode::kSplitTextChar, Split<kCharacters>},
    {Opcode::kText2Ascii, CodeAt<kBytes>},
    {Opcode::kText2AsciiChar, CodeAt<kCharacters>},
    {Opcode::kJoinText, Join},
    {Opcode::kAddText, AddText},
    {Opcode::kTrimText, Trim},
    {Opcode::kCmpText, CompareWithFirst},
    {Opcode::kSortText, Order<CompareTextNoCase>},
    {Opcode::kSortTextEx, Order<StrCmpSafe>},
    {Opcode::kRegex, Regex},
    {Opcode::kCrash, Crash},
};

}  // namespace

HandlerRows TextInstructions() {
    return kRows;
}

}  // namespace orvak::server
