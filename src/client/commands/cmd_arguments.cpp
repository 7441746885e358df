// What a chosen value makes of an argument, and which argument a command still lacks.

#include "client/commands/cmd_parser.h"

#include "client/commands/parse_words.h"
#include "client/world/cid_queries.h"
#include "net/protocol/to_server.h"

namespace orvak::client {

using namespace arg_types;
using namespace parse_words;

// The kinds are tried in a fixed order and the first fit fills `out`. On false, `out` is left as
// it was. An optional argument is the last resort, so a value that fits none of the tests above it
// counts as left out instead of failing.
bool CmdParser::ConvertArgument(Cid value, const ArgumentEntry& entry, CommandValue& out) const {
    const uint32_t mask = entry.typeMask;
    const std::string_view rest = Rest();
    const std::string_view word = WordAt(rest);
    // This must come before the optional fallback at the end: otherwise a word that matched
    // nothing would pass for an optional argument left out.
    if (value.kind == CidKind::kUnmatchedWord) return false;
    if (value.kind == CidKind::kServerWord) {
        out = CommandValue::None();
        return true;
    }
    // A mask with no bit but kOptional is an untyped argument, which takes a typed word as it
    // stands. With an empty word it falls through, and ends as None if it is optional.
    const bool wordTaken = (mask & kFreeText) || ((mask & ~kOptional) == 0 && !word.empty());
    // The value carries just an index into choiceTexts, so that list must still be the one it was
    // made with.
    if (value.kind == CidKind::kText && value.index < choiceTexts.size() &&
        (wordTaken || (mask & kAnything) || entry.source == kSourceChoices)) {
        out = CommandValue::Text(choiceTexts[value.index]);
        return true;
    }
    if (wordTaken && (value.kind == CidKind::kLiteralText || value.kind == CidKind::kBareWord ||
                      (value.kind == CidKind::kQuote && value.index == kDoubleQuote))) {
        // Unquoted free text takes the whole rest of the line, an untyped argument one word:
        // `hello there` gives "hello there" for the first and "hello" for the second.
        const bool quoted = word.starts_with('"');
        out = CommandValue::Text(std::string(quoted ? QuotedSpan(word, '"') : ((mask & kFreeText) ? rest : word)));
        return true;
    }
    if ((mask & kNum) && (value.kind == CidKind::kWholeNumber || value.kind == CidKind::kNumber)) {
        // A kWholeNumber holds the integer itself, so index 3 becomes 3.0. A kNumber holds the
        // bits of a float, as AddArgumentCandidates packs them, and must be copied bit by bit:
        // converting it would give a huge number.
        float number = static_cast<float>(value.index);
        if (value.kind == CidKind::kNumber) std::memcpy(&number, &value.index, sizeof number);
        out = CommandValue::Number(number);
        return true;
    }
    if ((mask & kFiles) &&
        (value.kind == CidKind::kFileName || (value.kind == CidKind::kQuote && value.index == kSingleQuote))) {
        // `'map.txt'` loses both quotes, while an unquoted name keeps its spaces to the end of the
        // line. A lone quote gives an empty name, for which MissingArgumentTypeOf asks again.
        std::string_view name = word.starts_with('\'') ? word.substr(1) : rest;
        if (word.starts_with('\'') && name.size() >= 2 && name.ends_with('\'')) name.remove_suffix(1);
        out = {.kind = ValueKind::kFile, .text = std::string(name)};
        return true;
    }
    if ((mask & kKey) && value.kind == CidKind::kLocalKey) {
        out = CommandValue::Object(value);
        return true;
    }
    if ((mask & kCommand) && value.kind == CidKind::kCommandText) {
        // The command runs as typed: of the spaces before it only the one that ends the word before is dropped.
        size_t from = cursor;
        while (from >= 2 && text[from - 1] == ' ' && text[from - 2] == ' ') --from;
        // With the text "do   go" and the cursor at 5, `from` steps back to 3 and the result is "
        // go": two of the three spaces stay. The test for 2 keeps both reads inside the text.
        out = CommandValue::Text(text.substr(from));
        return true;
    }
    const bool fromWorld = entry.source == kSourceList || entry.source == kSourceWorld;
    if (IsPending(value) && ((mask & (kAtoms | kAnything)) || fromWorld)) {
        // The world will say which object the word names.
        out = {.kind = ValueKind::kResolve, .object = value, .text = std::string(word)};
        return true;
    }
    if (fromWorld && !value.IsNull() && !IsParserKind(value) && CidMatchesTypeMask(value, mask, false)) {
        // The world matched the word against its own list, and its answer stands when it is of the argument's kind.
        out = CommandValue::Object(value);
        return true;
    }
    if (((mask & (kAtoms | kAnything)) || fromWorld) &&
        (IsAtom(value) || value.kind == CidKind::kNullReference || value.kind == CidKind::kNone)) {
        // A typed null reference becomes the null Cid. It must still fit the type mask, but is not
        // tested against the source.
        const Cid object = value.kind == CidKind::kNullReference ? Cid::Null() : value;
        const SourceSetting setting{mask, entry.range, entry.source};
        if (CidMatchesTypeMask(object, mask, false) &&
            (object.IsNull() || CidMatchesVerbSource(world, object, setting))) {
            out = CommandValue::Object(object);
            return true;
        }
    }
    if (mask & kOptional) {
        out = CommandValue::None();
        return true;
    }
    return false;
}

// With three entries and one value, the record is complete if the last two entries are optional,
// unless kPromptOptional wants those asked for too. A candidate without entries is complete at
// once.
bool CmdParser::IsRecordComplete(const CandidateRecord& record) const {
    if (record.candidate.kind == CidKind::kLiteralText) return true;
    if (record.candidate.IsNull()) return false;
    if (record.candidate.kind == CidKind::kVerb && !record.flags.Has(RecordFlag::kSourceResolved) &&
        !record.flags.Has(RecordFlag::kSourceFound)) {
        return false;
    }
    const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
    if (record.values.size() >= entries.size()) return true;
    if (options.Has(ParserOption::kPromptOptional)) return false;
    return std::all_of(entries.begin() + static_cast<ptrdiff_t>(record.values.size()), entries.end(),
                       [](const ArgumentEntry& entry) { return (entry.typeMask & kOptional) != 0; });
}

// A verb without a resolved source is missing something before its arguments count, so it returns
// with no argument type set. Here kSourceFound is not enough, though IsRecordComplete accepts it.
MissingArgument CmdParser::MissingArgumentTypeOf(const CandidateRecord& record) const {
    MissingArgument result{.record = &record};
    if (record.candidate.kind == CidKind::kVerb && !record.flags.Has(RecordFlag::kSourceResolved)) {
        result.missing = true;
        return result;
    }
    const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
    if (record.values.size() < entries.size()) {
        result.missing = true;
        result.index = record.values.size();
        result.type = entries[result.index].typeMask;
    }
    if (record.values.empty()) return result;
    // An empty value given for the argument before asks for that argument again.
    const CommandValue& newest = record.values.back();
    const size_t previous = record.values.size() - 1;
    // This check overrides the one above. With two entries and one empty text value, `index` is
    // first 1 and then goes back to 0, so that the empty argument is filled before the next. For
    // text the first matching bit of the list becomes the type; for files the file bits stay
    // together.
    const uint32_t before = ArgumentMask(entries, previous);
    uint32_t again = 0;
    if (newest.kind == ValueKind::kText && newest.text.empty()) {
        for (const uint32_t bit : {kText, kPassword, kMessage, kColor, kCommand}) {
            if (before & bit) {
                again = bit;
                break;
            }
        }
    } else if (newest.kind == ValueKind::kFile && newest.text.empty()) {
        again = before & kFiles;
    }
    if (again) {
        result.type = again;
        result.missing = true;
        result.index = previous;
    }
    return result;
}

// The types of the records are merged, since the next word may serve several of them. `record` is
// the last one not rejected, and `index` comes from the last one that lacks something.
MissingArgument CmdParser::MissingArgumentType() const {
    MissingArgument combined;
    for (const CandidateRecord& record : records) {
        if (record.flags.Has(RecordFlag::kRejected)) continue;
        const MissingArgument one = MissingArgumentTypeOf(record);
        combined.type |= one.type;
        combined.missing = combined.missing || one.missing;
        combined.record = &record;
        if (one.missing) combined.index = one.index;
    }
    return combined;
}

}  // namespace orvak::client
