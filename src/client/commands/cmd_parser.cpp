// The parse of a line: word by word from the verb on, asking the world where it must, until the line is run or judged.

#include "client/commands/cmd_parser.h"

#include "client/commands/parse_words.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {

using namespace arg_types;
using namespace parse_words;

// Two states leave here. With a null candidate the record list stays empty, and Run takes that as
// its sign to collect verbs from the first word. With a candidate there is one record from the
// start, and ParseArguments goes straight to its arguments. In parse mode endMark keeps npos, so
// AtEndMark is false and names must match whole.
CmdParser::CmdParser(ZalkClientCore& client, std::string_view line, Cid candidate, ParserOptions options, Mode mode)
    : client(client), world(client.world), text(line), options(options) {
    if (mode == Mode::kComplete) {
        // The end mark stands where the last, unfinished word begins.
        std::string_view rest = text;
        endMark = 0;
        // An unclosed word stops the walk and leaves the mark at its start. When the closed words
        // use up the text, the mark ends at text.size(), so the word to complete is an empty one.
        while (!rest.empty()) {
            if (!FirstCommandWord(rest).isClosed) break;
            rest = SkipCommandWordAndSpace(rest);
            ++completeWords;
            endMark = text.size() - rest.size();
        }
        if (rest.empty()) endMark = text.size();
    }
    // Read here for the first word, since AdvanceWord reads the suffix just for the words it moves
    // to.
    nameIndex = ParseNameIndexSuffix(WordAt(text), 0);
    if (candidate.IsNull()) return;
    records.push_back({.candidate = candidate});
    // The first word names the verb, built-in verb or alias; a macro's line and an answer hold only arguments.
    if (candidate.kind == CidKind::kVerb || candidate.kind == CidKind::kClientCommand ||
        candidate.kind == CidKind::kAlias) {
        // Moves to word 1, the word number at which ApplyCandidateToRecord looks for a verb's
        // source. A prompt's answer stays at word 0, which ParseArguments tests for.
        AdvanceWord();
    }
    ResolveOwnSource(records.back());
}

bool CmdParser::Names(std::string_view name, bool wholeOnly) const {
    // A name with a leading dot matches only when the player typed the dot too, so such names
    // don't turn up as matches or completions of ordinary text.
    if (name.starts_with('.') && !Rest().starts_with('.')) return false;
    if (AtEndMark() && !wholeOnly) return FindNameMatch(Rest(), name).has_value();
    return TextHasNameAt(Rest(), name);
}

bool CmdParser::NamesObject(std::string_view name) const {
    if (name.starts_with('.') && !Rest().starts_with('.')) return false;
    const auto names = [this](std::string_view spelling) {
        return AtEndMark() ? FindNameMatch(Rest(), spelling).has_value() : LineNamesObject(Rest(), spelling);
    };
    // The name as it is stored goes first; the spelling from NameAsRead is a second chance and may
    // be missing.
    if (names(name)) return true;
    const std::optional<std::string> read = NameAsRead(name);
    return read && names(*read);
}

void CmdParser::AdvanceWord() {
    // Kept for PromptForArgument, which looks back at the word just passed to see whether its
    // quote was left open.
    previousCursor = cursor;
    const std::string_view rest = Rest();
    cursor += rest.size() - SkipCommandWordAndSpace(rest).size();
    ++wordNumber;
    nameIndex = ParseNameIndexSuffix(WordAt(Rest()), 0);
    // The candidates belong to the word left behind. Keeping them would let AcceptWord choose from
    // the wrong word's list.
    values.clear();
}

CmdParser::Outcome CmdParser::Run() {
    // A parser that was given its candidate skips this block, as the constructor has already
    // passed the verb or there is none to pass.
    if (records.empty()) {
        CollectVerbCandidates();
        if (AtEndMark()) {
            // A completion offers no verb that lacks a source. A parsed line keeps such verbs, so
            // that the usage text can still speak of them.
            std::erase_if(values, [&](Cid candidate) { return !HasVerbSource(world, candidate); });
        }
        PushRecords();
        if (AtEndMark() && Complete()) return Outcome::kDone;
        AdvanceWord();
    }
    return ParseArguments();
}

CmdParser::Outcome CmdParser::ParseArguments() {
    // An answer to a question is parsed even when it is empty.
    bool firstWord = !records.empty() && records.front().candidate.kind == CidKind::kInputPrompt && wordNumber == 0;
    // At the end mark an empty rest still counts as a word, because the player may ask for
    // completion right after a space. Elsewhere an empty rest ends the loop.
    while (!records.empty() && (firstWord || AtEndMark() || !Rest().empty())) {
        firstWord = false;
        values.clear();
        CollectArgumentCandidates();
        // On waiting, values keeps its pending entry and the cursor stays put. The Resume methods
        // rely on both: they fill the entry in and take up this same word.
        if (!FilterCandidates()) return Outcome::kWaiting;
        if (AcceptWord() == Step::kEnded) return Outcome::kDone;
    }
    Finish();
    return Outcome::kDone;
}

namespace {

orvak::CommandArgument ToLookupArgument(const CommandValue& value) {
    orvak::CommandArgument wire;
    // An object and a missing value leave wire.kind at its default; the missing value leaves the
    // object reference at its default as well.
    switch (value.kind) {
        case ValueKind::kObject:
            wire.object = {CidToServerRefType(value.object.kind), CidToServerRefId(value.object)};
            break;
        case ValueKind::kNumber:
            wire.kind = ArgumentKind::kNumber;
            wire.number = value.number;
            break;
        case ValueKind::kText:
        case ValueKind::kFile:
        case ValueKind::kResolve:
            wire.kind = ArgumentKind::kText;
            wire.text = value.text;
            break;
        case ValueKind::kNone: break;
    }
    return wire;
}

/// The word with the number after its last dot replaced by `index`.
std::string WithIndexSuffix(std::string_view word, uint32_t index) {
    // Expects a word with a numeric suffix, which the caller has checked. "sword.5" with index 3
    // gives "sword.3".
    const size_t dot = word.rfind('.');
    return StrCat(word.substr(0, dot), StrFormat(".%u", index));
}

}  // namespace

bool CmdParser::RequestServerList(size_t pendingAt) {
    const Cid pending = values[pendingAt];
    const std::string_view typed = WordAt(Rest());
    const bool indexTyped = HasNameIndexSuffix(typed);
    // The full matcher's question: more text follows, or the word picks one of its matches.
    const bool whole = !AtEndMark() || indexTyped;
    const auto atomsBefore = static_cast<uint32_t>(
        std::count_if(values.begin(), values.begin() + static_cast<ptrdiff_t>(pendingAt), IsAtom));
    // The typed index counts over local and world matches together, so the atoms listed ahead of
    // the pending entry are taken off before the world counts its own. With nameIndex 5 and two
    // atoms ahead, the world is sent suffix 3; an index not above the atom count is sent as 0.
    const std::string word =
        indexTyped ? WithIndexSuffix(typed, nameIndex > atomsBefore ? nameIndex - atomsBefore : 0) : std::string(typed);
    // The low 24 bits of a pending entry's index carry the wanted types, not a position in a list.
    const auto types = InputTypes::FromBits(pending.index & 0xFFFFFF);
    // This list depends on no verb, source or earlier argument, so the types and the word are
    // enough.
    if (pending.kind == CidKind::kWorldList) {
        if (whole) {
            client.connection.Send(to_server::WorldLookup{types, word});
        } else {
            client.connection.Send(to_server::WorldCompletion{types, word});
        }
        return true;
    }
    // The world is asked on behalf of the first record whose current argument the list is.
    std::vector<CandidateRecord> copies = records;
    // The pending entry is tried on copies, to learn which record would take it as its next
    // argument. The real records must stay as they are until the answer comes, or the word would
    // be applied twice.
    ApplyCandidateToRecords(copies, pending);
    auto record = std::find_if(copies.begin(), copies.end(), [](const CandidateRecord& copy) {
        return !copy.flags.Has(RecordFlag::kRejected) && !copy.values.empty() &&
               copy.values.back().kind == ValueKind::kResolve &&
               (copy.candidate.kind == CidKind::kVerb || copy.candidate.kind == CidKind::kInputPrompt);
    });
    // Nothing has been sent at this point, so the caller must not wait for an answer.
    if (record == copies.end()) return false;
    // Takes off the placeholder just added, so that the message lists the arguments given before
    // this word.
    record->values.pop_back();
    if (record->candidate.kind == CidKind::kInputPrompt) {
        const uint32_t prompt = record->candidate.index;
        if (whole) {
            client.connection.Send(to_server::PromptLookup{word, prompt, types});
        } else {
            client.connection.Send(to_server::PromptCompletion{word, prompt, types});
        }
        return true;
    }
    to_server::ArgumentLookup lookup{
        .verb = record->candidate.index,
        .types = types,
        .source = {CidToServerRefType(record->source.kind), CidToServerRefId(record->source)},
        .text = word,
    };
    for (const CommandValue& value : record->values) lookup.arguments.push_back(ToLookupArgument(value));
    if (whole) {
        client.connection.Send(lookup);
        return true;
    }
    // The lookup serves as the builder for both messages; its argument list is moved out, so it
    // must not be used after this.
    client.connection.Send(to_server::ArgumentCompletion{lookup.verb, lookup.types, lookup.source,
                                                         std::move(lookup.arguments), lookup.text});
    return true;
}

CmdParser::Outcome CmdParser::ResumeWithObject(Cid object, uint32_t position) {
    const auto pending = std::find_if(values.begin(), values.end(), IsPending);
    if (pending != values.end()) {
        // Counted before the entry is overwritten, as the answer may be an atom itself.
        const auto atomsBefore = static_cast<uint32_t>(std::count_if(values.begin(), pending, IsAtom));
        *pending = object;
        // A null answer for an optional argument keeps the other pending entries, and the index is
        // set past the matches that the world counted: position 3 with two atoms ahead gives 5.
        if (object.IsNull() && (MissingArgumentType().type & kOptional)) {
            nameIndex = position + atomsBefore;
        } else {
            // The typed index was already spent in the question to the world, so it is replaced by
            // one that points at the answer: two atoms ahead give index 2, the third entry.
            // Leftover pending entries go, or FilterCandidates could ask again for a word that has
            // its answer.
            nameIndex = atomsBefore;
            std::erase_if(values, IsPending);
        }
    }
    // FilterCandidates may find another pending entry and send the parser back to waiting, so a
    // resumed parser isn't sure to finish.
    if (!FilterCandidates()) return Outcome::kWaiting;
    if (AcceptWord() == Step::kEnded) return Outcome::kDone;
    return ParseArguments();
}

CmdParser::Outcome CmdParser::ResumeWithList(std::span<const std::string_view> names) {
    const auto pending = std::find_if(values.begin(), values.end(), IsPending);
    if (pending != values.end()) {
        // The position is taken before the erase, which invalidates the iterator. An empty answer
        // thus removes the pending entry and puts nothing in its place.
        const auto at = static_cast<size_t>(pending - values.begin());
        values.erase(pending);
        std::vector<Cid> choices;
        for (const std::string_view name : names) {
            // The size is read before the text is added, so it is the index the text will get:
            // with four texts stored, the first new name gets index 4. The names are copied
            // because the views belong to the caller.
            choices.push_back({CidKind::kText, static_cast<uint32_t>(choiceTexts.size())});
            choiceTexts.emplace_back(name);
        }
        values.insert(values.begin() + static_cast<ptrdiff_t>(at), choices.begin(), choices.end());
    }
    if (!FilterCandidates()) return Outcome::kWaiting;
    if (AcceptWord() == Step::kEnded) return Outcome::kDone;
    return ParseArguments();
}

CmdParser::Step CmdParser::AcceptWord() {
    // Stops before the last word is consumed, so that values still holds its candidates for the
    // caller to read.
    if (options.Has(ParserOption::kStopAfterOneWord) && SkipCommandWordAndSpace(Rest()).empty()) {
        return Step::kEnded;
    }
    const std::string_view word = WordAt(Rest());
    // Remembered because a word that matches nothing is marked differently when the world had a
    // list for it.
    const bool removedPending = std::erase_if(values, IsPending) > 0;
    Cid value;
    bool taken = false;
    // These kinds take the word whatever its index suffix says, and the first of them in the list
    // wins. Command text instead yields to the head of the list: with a verb first and command
    // text second, the verb is the value.
    for (size_t at = 0; at < values.size() && !taken; ++at) {
        switch (values[at].kind) {
            case CidKind::kNone:
            case CidKind::kWholeNumber:
            case CidKind::kLiteralText:
            case CidKind::kFileName:
            case CidKind::kNumber:
            case CidKind::kBareWord:
                value = values[at];
                taken = true;
                break;
            case CidKind::kCommandText:
                value = values[0];
                taken = true;
                break;
            default: break;
        }
    }
    if (!taken) {
        if (options.Has(ParserOption::kExecuteSingleRecord)) {
            // No candidates and a single record: the command runs with the values it has so far.
            // Otherwise the line is judged, with the question for a missing argument switched on.
            if (values.empty() && records.size() == 1) {
                const CandidateRecord& only = records.front();
                const CommandRecord chosen{.candidate = only.candidate, .source = only.source, .values = only.values};
                client.console.ExecuteCommandRecord(text, &chosen, options.Has(ParserOption::kEcho));
                return Step::kEnded;
            }
            options.Set({ParserOption::kPromptMissing, ParserOption::kPrintMessages});
            Validate();
            return Step::kEnded;
        }
        // The index picks by position, so the matches need a settled order first: with nameIndex 1
        // and three matches, the second by name is taken. In a completion the list keeps the order
        // it was collected in.
        if (!AtEndMark()) SortCidsByName(world, word, values);
        if (nameIndex < values.size()) {
            value = values[nameIndex];
        } else if (word.empty()) {
            // An empty word stands for no value, which a record accepts when it wants nothing more
            // or when ConvertArgument allows it.
            value = Cid::Null();
        } else {
            value = {removedPending ? CidKind::kServerWord : CidKind::kUnmatchedWord, Cid::kNoIndex};
        }
    }
    if (value.kind == CidKind::kQuote && value.index == kSingleQuote && word == "'" &&
        options.Has(ParserOption::kExecuteWhenComplete)) {
        // A lone quote asks for the file.
        options.Clear(ParserOption::kExecuteWhenComplete);
        options.Set({ParserOption::kPromptMissing, ParserOption::kPrintMessages});
        // Drops the quote, so that the default answer built from the text ends before it. The
        // variable word may still view the text cut here, so its characters must not be relied on
        // below; a quote value keeps the tests below from reading them.
        text.resize(cursor);
    }
    // Must come before the cursor moves, since a rejected record notes the cursor as the place of
    // its failure.
    ApplyCandidateToRecords(records, value);
    const bool restOfLine = value.kind == CidKind::kLiteralText || value.kind == CidKind::kCommandText;
    const bool restOfLineFile = value.kind == CidKind::kFileName && !word.starts_with('\'');
    // Unquoted text takes the rest of the line. A parse jumps to the end, which stops the loop in
    // ParseArguments. A completion moves the mark back to the start of the text: for "say hello
    // wor" with a text argument it goes from 10 to 4, and "hello wor" is completed as one word.
    if ((restOfLine && !word.starts_with('"')) || restOfLineFile) {
        if (endMark == std::string::npos) {
            cursor = text.size();
            return Step::kNextWord;
        }
        endMark = cursor;
    }
    if (AtEndMark() && Complete()) return Step::kEnded;
    AdvanceWord();
    return Step::kNextWord;
}

void CmdParser::ApplyCandidateToRecords(std::vector<CandidateRecord>& to, Cid value) {
    for (CandidateRecord& record : to) {
        if (!record.flags.Has(RecordFlag::kRejected)) ApplyCandidateToRecord(record, value);
    }
}

void CmdParser::ApplyCandidateToRecord(CandidateRecord& record, Cid value) {
    // For a verb whose source isn't settled, word 1 names the source and not an argument. It
    // leaves values alone, so the first argument comes from word 2.
    if (record.candidate.kind == CidKind::kVerb && wordNumber == 1 && !record.flags.Has(RecordFlag::kSourceResolved)) {
        const SourceSetting setting = GetVerbSourceSetting(world, record.candidate);
        if (CidListsVerb(world, value, record.candidate.index) && CidMatchesVerbSource(world, value, setting)) {
            record.source = value;
            record.flags.Set(RecordFlag::kSourceResolved);
        } else {
            record.flags.Set(RecordFlag::kRejected);
            record.failure = cursor;
        }
        return;
    }
    if (record.candidate.kind == CidKind::kLiteralText) return;
    const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
    CommandValue converted;
    // The number of values taken is also the index of the next argument: with one value held, the
    // word is tried against entry 1.
    if (record.values.size() < entries.size() && ConvertArgument(value, entries[record.values.size()], converted)) {
        record.values.push_back(std::move(converted));
    } else if (record.values.size() >= entries.size() && value.IsNull()) {
        // Nothing given where nothing more is wanted.
    } else {
        record.flags.Set(RecordFlag::kRejected);
        if (record.failure == std::string::npos) record.failure = cursor;
    }
}

void CmdParser::Finish() {
    // Judging goes before running when both are asked for. With none of these options nothing
    // happens, and the records are left for the caller to read.
    if (options.Has(ParserOption::kPrintMessages) || options.Has(ParserOption::kValidateSilently)) {
        Validate();
    } else if (options.Has(ParserOption::kExecuteWhenComplete)) {
        Execute();
    }
}

namespace {

/// 1 when `a` is the better of two records with one name, -1 when `b` is, 0 when neither.
int CompareCandidateRecords(ClientWorld& world, const CandidateRecord& a, const CandidateRecord& b,
                            const std::string& nameA, const std::string& nameB) {
    // Different names don't compete here; Execute then keeps the earlier record.
    if (nameA != nameB) return 0;
    // Among records of one name an alias beats a verb, and a verb beats the other kinds.
    const auto rank = [](const CandidateRecord& record) {
        if (record.candidate.kind == CidKind::kAlias) return 2;
        return record.candidate.kind == CidKind::kVerb ? 1 : 0;
    };
    if (rank(a) != rank(b)) return rank(a) > rank(b) ? 1 : -1;
    const bool foundA = a.flags.Has(RecordFlag::kSourceFound), foundB = b.flags.Has(RecordFlag::kSourceFound);
    // A source that had to be searched for loses to one that didn't.
    if (foundA != foundB) return foundA ? -1 : 1;
    const bool resolvedA = a.flags.Has(RecordFlag::kSourceResolved);
    if (resolvedA != b.flags.Has(RecordFlag::kSourceResolved)) return resolvedA ? 1 : -1;
    return CompareVerbSources(world, a.source, b.source);
}

}  // namespace

void CmdParser::Execute() {
    std::string incompleteName;
    bool sawIncomplete = false;
    for (CandidateRecord& record : records) {
        if (record.flags.Has(RecordFlag::kRejected)) continue;
        // The search for an unnamed source waits until now, because until the end of the line a
        // word could still have named one.
        if (record.candidate.kind == CidKind::kVerb && !record.flags.Has(RecordFlag::kSourceResolved) &&
            record.source.IsNull()) {
            record.source = FindVerbSource(world, record.candidate.index);
            if (!record.source.IsNull()) record.flags.Set(RecordFlag::kSourceFound);
        }
        const std::string name = NameOf(record.candidate);
        if (!IsRecordComplete(record)) {
            record.flags.Set(RecordFlag::kIncomplete);
            incompleteName = name;
            // From here on, complete records under another name are rejected, so a later command
            // can't run in place of the unfinished one. After an incomplete "say", a complete
            // "say" stays in the running, while a complete "sayto" is dropped.
            sawIncomplete = true;
        } else if (sawIncomplete && name != incompleteName) {
            record.flags.Set(RecordFlag::kRejected);
        }
    }
    const CandidateRecord* best = nullptr;
    std::string bestName;
    for (const CandidateRecord& record : records) {
        if (record.flags.Has(RecordFlag::kRejected) || record.flags.Has(RecordFlag::kIncomplete)) continue;
        const std::string name = NameOf(record.candidate);
        // The strict comparison lets the earlier record win a tie, so the order of the records
        // matters.
        if (!best || CompareCandidateRecords(world, record, *best, name, bestName) > 0) {
            best = &record;
            bestName = name;
        }
    }
    const bool echo = options.Has(ParserOption::kEcho);
    if (best) {
        CommandRecord chosen{.candidate = best->candidate, .source = best->source, .values = best->values};
        if (chosen.candidate.kind == CidKind::kInputPrompt) {
            // Each optional argument left out is answered with no value.
            chosen.values.resize(std::max<size_t>(chosen.values.size(), EntriesOf(chosen.candidate).size()));
        }
        client.console.ExecuteCommandRecord(text, &chosen, echo);
        return;
    }
    const bool onlyPrompt = records.size() == 1 && records.front().candidate.kind == CidKind::kInputPrompt;
    if (onlyPrompt && text.empty()) {
        // An empty answer to an optional argument ends here without running anything. For a
        // required one, kExecuteSingleRecord lets AcceptWord run the record as it stands when no
        // candidate fits.
        if (!(MissingArgumentTypeOf(records.front()).type & kOptional)) {
            // The empty answer is parsed once more as an answer of its own.
            ParserOptions again{ParserOption::kExecuteSingleRecord, ParserOption::kExecuteWhenComplete};
            if (echo) again.Set(ParserOption::kEcho);
            CmdParser(client, "", records.front().candidate, again).Run();
        }
        return;
    }
    if (!text.empty() || (!records.empty() && records.back().candidate.kind == CidKind::kInputPrompt)) {
        options.Set({ParserOption::kPromptMissing, ParserOption::kPrintMessages});
        Validate();
        return;
    }
    // An empty line with no prompt behind it still reaches the console, with a null record.
    client.console.ExecuteCommandRecord(text, nullptr, echo);
}

}  // namespace orvak::client
