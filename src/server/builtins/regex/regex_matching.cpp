/*
 * Runs compiled patterns over texts to find, replace and split. Each entry point takes its own
 * share of the datum's program, turns the given positions into a byte range and searches it
 * through Match; NextStart says where to go on. Between calls the state lives in the datum's vars:
 * a global find stores the text and `next`, and resumes there when it gets the same text again.
 * Offsets are bytes here, and RegexFind converts them to positions before it stores them.
 */
#include <algorithm>

#include "server/builtins/receivers.h"
#include "server/builtins/regex/compiled_regex.h"
#include "server/builtins/regex/regex_datum.h"
#include "server/builtins/texts/text_search.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/value_text.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kTooManySteps = "Regex fail: the match takes too many steps";

/// A search that gives up is a runtime error. When that returns, because no proc is running, there is no match.
RegexOutcome Match(const RegexProgram& program, const ScriptText& text, size_t start, size_t limit) {
    // An empty match at the limit moves the next start past it, which simply means that there are
    // no more matches.
    if (start > limit) return {};
    RegexOutcome outcome = regexec(program, text.Bytes(), {start, limit, text.IsMultiByte()});
    if (outcome.isTooLong) RuntimeError(kTooManySteps);
    return outcome;
}

/// Where the search goes on: after the match, or a character further when that is empty.
size_t NextStart(const ScriptText& text, RegexMatch::Span match) {
    // Without the extra step an empty match would be found at the same place for ever. `After`
    // moves by a whole character, so the search doesn't start in the middle of one.
    return match.start == match.end ? text.After(match.end) : match.end;
}

/// Null for a group that took no part.
OwnedValue GroupValue(const RegexMatch& match, size_t index, const ScriptText& text) {
    const std::optional<std::string_view> group = match.Group(index, text.Bytes());
    return group ? TextResult(*group) : OwnedValue();
}

/// Releasing a var's old value may delete the datum.
void Remember(const RootedValue& regex, StringId name, Value value) {
    if (!regex->IsNull()) SetObjVar(regex.Get(), name, value);
}

void RememberPosition(const RootedValue& regex, StringId name, size_t position) {
    Remember(regex, name, NumberResult(position).Get());
}

/// The list that `group` holds already is filled anew.
void RememberGroups(const RootedValue& regex, uint32_t count, const RegexMatch& match, const ScriptText& text) {
    if (count == 0) return Remember(regex, FixedName::kGroup, kNullValue);
    const Value old = GetVarValueQuiet(regex.Get(), FixedName::kGroup);
    const RootedValue groups(GetList(old) ? OwnedValue(old) : NewList());
    WriteBuiltinVar(groups.Get(), FixedName::kLen, MakeNumberValue(0));
    // The list is looked up again on each turn instead of being kept by address, so the filling
    // stops if it no longer exists. Counting starts at 1 because group 0 is the whole match.
    for (uint32_t index = 1; index <= count && GetList(groups.Get()); ++index) {
        const OwnedValue group = GroupValue(match, index, text);
        // Any group whose value isn't true is stored as null, not only one that took no part, and
        // so the later groups keep their index.
        AppendListItem(*GetList(groups.Get()), ValueIsTrue(group.Get()) ? group.Get() : kNullValue);
    }
    Remember(regex, FixedName::kGroup, groups.Get());
}

// Only one digit is read, so "$12" is group 1 followed by "2". With "ab" matched in "xaby", "[$&]"
// gives "[ab]", "$`" gives "x" and "$'" gives "y". Any other mark stands for itself, which makes
// "$$" a single dollar sign, and a dollar sign at the very end is copied as it is.
void AppendExpanded(std::string& out, std::string_view pattern, const RegexMatch& match, std::string_view subject) {
    for (size_t offset = 0; offset < pattern.size(); ++offset) {
        if (pattern[offset] != '$' || offset + 1 == pattern.size()) {
            out += pattern[offset];
            continue;
        }
        const char mark = pattern[++offset];
        if (mark == '&' || IsAsciiDigit(mark)) {
            out += match.Group(mark == '&' ? 0 : static_cast<size_t>(mark - '0'), subject).value_or("");
        } else if (mark == '`') {
            out += subject.substr(0, match.groups[0].start);
        } else if (mark == '\'') {
            out += subject.substr(match.groups[0].end);
        } else {
            out += mark;
        }
    }
}

std::string CallWithGroups(Value proc, Value regex, const RegexMatch& match, const ScriptText& text) {
    // Unset groups are dropped from the end only. If just the second of three took part, the proc
    // gets the match, null and the second group. The whole match is set, so the loop stops there
    // at the latest.
    size_t count = match.groups.size();
    while (!match.groups[count - 1].IsSet()) --count;
    ValueArray args;
    for (size_t index = 0; index < count; ++index) args.Push(GroupValue(match, index, text).Get());
    return CallReplacementProc(proc, regex, args);
}

}  // namespace

size_t RegexFind(Value datum, const ScriptText& text, Positions positions) {
    const RootedValue regex(datum);
    const SharedRegexProgram program = RegexProgramOf(datum);
    if (!program) return 0;
    const bool isGlobal = program->flags.Has(RegexFlag::kGlobal);
    if (isGlobal && GetVarValueQuiet(datum, FixedName::kText) == text.AsValue()) {
        const Value next = GetVarValueQuiet(datum, FixedName::kNext);
        // The stored position overrides the caller's start. After a failed search it is null, and
        // the text is searched from 1 again.
        positions.start = next.IsNumber() ? FloatToInt32Clamped(next.AsNumber()) : 1;
    }

    const std::optional<ByteRange> range = text.SearchRange(positions);
    const std::optional<RegexMatch> match =
        range ? Match(*program, text, range->start, range->end).match : std::nullopt;
    if (isGlobal) Remember(regex, FixedName::kText, text.AsValue());
    // Without a match `index`, `match` and `group` keep what the last successful search left in
    // them.
    if (!match) {
        if (isGlobal) Remember(regex, FixedName::kNext, kNullValue);
        return 0;
    }

    const RegexMatch::Span whole = match->groups[0];
    const size_t position = text.PositionOf(whole.start);
    RememberPosition(regex, FixedName::kIndex, position);
    Remember(regex, FixedName::kMatch, GroupValue(*match, 0, text).Get());
    RememberGroups(regex, program->groupCount, *match, text);
    if (isGlobal) {
        // The length is counted in characters. "a+" in "aab" matches at position 1 with length 2,
        // so `next` becomes 3. An empty match at the end of the text has length 0, and the minimum
        // of 1 still moves `next` beyond it.
        const size_t length = text.Count(whole.start, std::min(NextStart(text, whole), text.Size()));
        RememberPosition(regex, FixedName::kNext, position + std::max<size_t>(length, 1));
    }
    return position;
}

OwnedValue RegexReplace(Value datum, const ScriptText& text, Value replacement, Positions positions) {
    const RootedValue regex(datum);
    // This share lets the loop go on with the same program even if a replacement proc gives the
    // datum another one.
    const SharedRegexProgram program = RegexProgramOf(datum);
    if (!program) return OwnedValue(kEmptyTextValue);
    const bool callsProc = replacement.Is(ValueTag::kProc);
    const std::optional<ByteRange> range = text.SearchRange(positions);
    if (!range || (callsProc && !GetProcRecord(replacement.datum))) return OwnedValue(text.AsValue());

    // An empty template deletes what matches, as an empty replacement of `replacetext` does: leaving the text as it
    // was, as an old rule had it, would make the two ways of replacing disagree and give a script no way to delete.
    const std::string pattern = callsProc ? std::string() : ValueDisplayText(replacement);
    std::string result;
    // Text before `copied` is already dealt with in `result`; `start` runs ahead of it after an
    // empty match. Replacing "x*" by "-" in "ab", globally, matches at 0 and 1 and gives "-a-b":
    // the skipped character is copied by the next turn or by the tail.
    size_t copied = 0;
    size_t start = range->start;
    for (;;) {
        const RegexOutcome outcome = Match(*program, text, start, range->end);
        // Giving up discards the replacements made so far, so the caller gets the whole text
        // unchanged rather than half done.
        if (outcome.isTooLong) return OwnedValue(text.AsValue());
        const std::optional<RegexMatch>& match = outcome.match;
        if (!match) break;
        const RegexMatch::Span whole = match->groups[0];
        result += text.Slice(copied, whole.start);
        if (callsProc) result += CallWithGroups(replacement, regex.Get(), *match, text);
        // For a proc the template is empty and this adds nothing, so dollar signs in the proc's
        // result are not expanded.
        AppendExpanded(result, pattern, *match, text.Bytes());
        if (!CheckTextLength(result.size())) return {};
        copied = whole.end;

        // Only a pattern that isn't global records where it replaced, and `next` counts in the
        // changed text. Replacing "b" by "XY" in "abc" gives "aXYc", with `index` 2 and `next` 4.
        if (!program->flags.Has(RegexFlag::kGlobal)) {
            RememberPosition(regex, FixedName::kIndex, whole.start + 1);
            RememberPosition(regex, FixedName::kNext, result.size() + 1);
            OwnedValue changed = TextResult(result += text.Bytes().substr(copied));
            Remember(regex, FixedName::kText, changed.Get());
            return changed;
        }
        start = NextStart(text, whole);
        if (start >= text.Size()) break;
    }
    return TextResult(result += text.Bytes().substr(copied));
}

OwnedValue SplitTextRegex(Value regex, const ScriptText& text, Positions positions, Delimiters delimiters) {
    const SharedRegexProgram program = RegexProgramOf(regex);
    if (!program) {
        RuntimeError(kBadTextOrBounds);
        return {};
    }
    PieceList pieces(text);
    const std::optional<ByteRange> range = text.SearchRange(positions);
    if (!range || range->Length() == 0 || !pieces.HasList()) return pieces.Finish();

    size_t pieceStart = range->start;
    for (size_t start = pieceStart; start < range->end;) {
        const std::optional<RegexMatch> match = Match(*program, text, start, range->end).match;
        // A match that starts at the end of the range or reaches beyond it splits nothing, and
        // what remains becomes the last piece.
        if (!match || match->groups[0].start >= range->end || match->groups[0].end > range->end) break;
        const RegexMatch::Span whole = match->groups[0];
        start = NextStart(text, whole);
        // Such a match is empty and sits right at the start of the piece, so it would split off
        // nothing. `start` has moved on already, so the loop still advances: "x*" splits "ab" into
        // "a" and "b".
        if (whole.end == pieceStart) continue;

        pieces.AddPiece(pieceStart, whole.start);
        // Group 0 is the delimiter itself and is added only on request.
        for (size_t group = delimiters == Delimiters::kIncluded ? 0 : 1; group <= program->groupCount; ++group) {
            pieces.AddText(match->Group(group, text.Bytes()));
        }
        pieceStart = whole.end;
    }
    // Added even when a delimiter ends the range and nothing is left after it.
    pieces.AddPiece(pieceStart, range->end);
    return pieces.Finish();
}

}  // namespace orvak::server
