// The candidates of a word: the verbs that the line may start with, and the values that each argument may take.

#include "client/commands/cmd_parser.h"

#include <filesystem>

#include "client/commands/command_tables.h"
#include "client/commands/parse_words.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "utils/game_text/command_words.h"

namespace orvak::client {

using namespace arg_types;
using namespace parse_words;

namespace {

// The fixed arguments of the built-in verbs.
const std::vector<std::string> kHostChoices = {"public", "private", "invisible"};
// The object is the one required argument of the mouse verbs; the others may be left out.
// kSourceAnyAtom also stops CollectArgumentCandidates at such an argument, even an optional one,
// so a word is not offered to the arguments behind it.
constexpr ArgumentEntry kMouseObject{kHiddenSeen | kAtoms, 0, kSourceAnyAtom};
constexpr ArgumentEntry kMouseAtom{kAtoms | kOptional, 0, kSourceAnyAtom};
constexpr ArgumentEntry kMousePlace{kTurf | kText | kOptional, 0, kSourceAnyAtom};
constexpr ArgumentEntry kMouseNumber{kNum | kOptional};

// The order of the entries is the order in which the words are read: five for a click, seven for a
// drag or drop, which adds a second atom and a second place. The entry with choices points at
// kHostChoices, which has to outlive the returned vector.
std::vector<ArgumentEntry> BuiltinEntries(BuiltinVerb verb) {
    switch (verb) {
        case BuiltinVerb::kHost:
            return {{kAnything | kOptional, 0, kSourceChoices, &kHostChoices}, {kText | kOptional}};
        case BuiltinVerb::kClick:
        case BuiltinVerb::kDblClick:
        case BuiltinVerb::kMouseUp:
        case BuiltinVerb::kMouseDown:
        case BuiltinVerb::kMouseOver: return {kMouseObject, kMousePlace, kMouseNumber, kMouseNumber, kMouseNumber};
        case BuiltinVerb::kMouseDrop:
        case BuiltinVerb::kMouseDrag:
            return {kMouseObject, kMouseAtom, kMousePlace, kMousePlace, kMouseNumber, kMouseNumber, kMouseNumber};
        case BuiltinVerb::kScript: return {{kFile}};
        default: return {};
    }
}

}  // namespace

// A verb that is not accessible is left as it is, neither resolved nor rejected:
// CollectArgumentCandidates then reads the next word as its source. An accessible verb without a
// source is rejected, with the cursor kept as the place where it failed.
void CmdParser::ResolveOwnSource(CandidateRecord& record) const {
    const Cid candidate = record.candidate;
    if (candidate.kind != CidKind::kVerb || !IsVerbAccessible(world, candidate.index)) return;
    record.source = FindVerbSource(world, candidate.index);
    if (record.source.IsNull()) {
        record.flags.Set(RecordFlag::kRejected);
        record.failure = cursor;
    } else {
        record.flags.Set({RecordFlag::kSourceResolved, RecordFlag::kSourceFound});
    }
}

// The list is built afresh on each call, but its entries point at the choices of the verb, script
// definition or question. It must not be kept past a change to those. An unknown candidate, or one
// whose verb or definition is gone, gives an empty list.
std::vector<ArgumentEntry> CmdParser::EntriesOf(Cid candidate) const {
    std::vector<ArgumentEntry> entries;
    switch (candidate.kind) {
        case CidKind::kClientCommand: return BuiltinEntries(static_cast<BuiltinVerb>(candidate.index));
        case CidKind::kVerb:
            if (const ClientVerb* verb = world.GetVerb(candidate.index)) {
                for (const ClientVerbArgument& argument : verb->arguments) {
                    entries.push_back({argument.typeMask, argument.range, argument.source, &argument.choices});
                }
            }
            return entries;
        case CidKind::kAlias:
        case CidKind::kMacro:
            if (const ClientScriptDefinition* definition = FindScriptDefinition(candidate)) {
                for (uint32_t at = 0; at < definition->body->parseTypes.Count(); ++at) {
                    const ParseTypeEntry& entry = *definition->body->parseTypes.GetEntry(at);
                    entries.push_back({entry.types.Bits(), entry.firstFlag, entry.secondFlag, &entry.values});
                }
            }
            return entries;
        case CidKind::kInputPrompt:
            // The id is compared because another question may have come to the head since the
            // candidate was made; that one's arguments must not be used for it.
            if (const InputPrompt* question = client.console.HeadQuestion();
                question && question->promptId == candidate.index) {
                // One number packs both settings: the low byte is the range and the next byte the
                // source, so 0x0205 means range 5 and source 2.
                const uint32_t rangeAndSource = question->typeData[1];
                entries.push_back({question->answerType, static_cast<uint8_t>(rangeAndSource),
                                   static_cast<uint8_t>(rangeAndSource >> 8), &question->choices});
            }
            return entries;
        default: return entries;
    }
}

// The view points into the verb, the table or the definition, so it has to be used before the
// world or the script replaces them.
std::string_view CmdParser::DescriptionOf(Cid candidate) const {
    switch (candidate.kind) {
        case CidKind::kVerb:
            if (const ClientVerb* verb = world.GetVerb(candidate.index)) return verb->description;
            return {};
        case CidKind::kClientCommand:
            if (candidate.index < std::size(kBuiltinVerbs)) return kBuiltinVerbs[candidate.index].help;
            return {};
        case CidKind::kAlias:
        case CidKind::kMacro:
            if (const ClientScriptDefinition* definition = FindScriptDefinition(candidate)) {
                if (definition->body->desc) return *definition->body->desc;
            }
            return {};
        default: return {};
    }
}

// A kText candidate has its name in choiceTexts and nowhere else. An index past the end of that
// list gives an empty name.
std::string CmdParser::NameOf(Cid candidate) const {
    switch (candidate.kind) {
        case CidKind::kText:
            if (candidate.index < choiceTexts.size()) return choiceTexts[candidate.index];
            return {};
        case CidKind::kInputPrompt:
            if (const InputPrompt* question = client.console.HeadQuestion()) return question->title;
            return {};
        default: return client.ObjectName(candidate);
    }
}

// `values` should be empty on entry, because the raw text fallback is offered only when nothing
// has been collected. Sorting comes last, so that aliases, verbs and built-in verbs end up in one
// order.
void CmdParser::CollectVerbCandidates() {
    const std::string_view line = Rest();
    // While an alias runs, aliases are no candidates. An alias whose text begins with its own name
    // therefore reaches the verb of that name and does not call itself without end.
    if (const ClientScript* script = TheClientScript(); script && script->aliasGuard == 0) {
        for (uint32_t at = 0; at < script->aliases.size(); ++at) {
            const ScriptDefinition& alias = *script->aliases[at].body;
            if (alias.name && Names(*alias.name, alias.hidden != 0)) values.push_back({CidKind::kAlias, at});
        }
    }
    // Both levels are compared as signed bytes: a byte of 0xFF counts as -1, not as 255, and so
    // passes for a viewer at 0.
    const int8_t seeInvisible = static_cast<int8_t>(world.view.seeInvisible);
    world.Verbs().ForEach([&](const ClientVerb& verb) {
        if (verb.name.empty() || static_cast<int8_t>(verb.level) > seeInvisible) return;
        // A hidden verb is named only in full.
        const bool wholeOnly = (verb.verbFlags & ToUnderlying(ProcFlag::kHidden)) != 0;
        if (Names(verb.name, wholeOnly)) values.push_back({CidKind::kVerb, verb.id});
    });
    const PromptState state = client.console.State();
    const bool telnetLike = state == PromptState::kTelnet || state == PromptState::kIrc;
    if (!options.Has(ParserOption::kSkipBuiltins) && (state == PromptState::kPlaying || telnetLike)) {
        for (uint32_t code = 0; code < std::size(kBuiltinVerbs); ++code) {
            // On a telnet or IRC link the codes before kMouseOver are left out. This rests on the
            // order of BuiltinVerb, which must also match that of kBuiltinVerbs, as the code is
            // the index into the table.
            if (telnetLike && code < static_cast<uint32_t>(BuiltinVerb::kMouseOver)) continue;
            if (Names(kBuiltinVerbs[code].name)) values.push_back({CidKind::kClientCommand, code});
        }
    }
    const bool rawText = telnetLike || (state == PromptState::kPlaying && client.console.rawText);
    // Text that names no command is kept as a literal line where the link takes raw text. Such a
    // record counts as complete at once.
    if (values.empty() && rawText) values.push_back({CidKind::kLiteralText, 0});
    SortCidsByName(world, WordAt(line), values);
}

// Each candidate gets one record, in the sorted order. The source is looked up here, so a verb
// that cannot be used is already rejected when the next word is read.
void CmdParser::PushRecords() {
    for (Cid candidate : values) {
        ResolveOwnSource(records.emplace_back(CandidateRecord{.candidate = candidate}));
    }
}

// The candidates of all records that still stand go into the one list `values`. A value offered
// for one record may thus meet another that cannot take it, and ConvertArgument decides for each
// argument. For a verb whose source is still open, the first word after it names the source, not
// an argument.
void CmdParser::CollectArgumentCandidates() {
    const std::string_view word = WordAt(Rest());
    for (CandidateRecord& record : records) {
        if (record.flags.Has(RecordFlag::kRejected)) continue;
        if (record.candidate.kind == CidKind::kVerb && wordNumber == 1 &&
            !record.flags.Has(RecordFlag::kSourceResolved)) {
            // With a context set, that object is the only possible source: it must match the word,
            // list the verb and lie within the verb's source setting. The search through `values`
            // keeps it from being added twice when several verbs share it.
            if (!context.IsNull()) {
                const SourceSetting setting = GetVerbSourceSetting(world, record.candidate);
                if (NamesObject(ClientGetCidName(world, context)) &&
                    CidListsVerb(world, context, record.candidate.index) &&
                    CidMatchesVerbSource(world, context, setting) &&
                    std::find(values.begin(), values.end(), context) == values.end()) {
                    values.push_back(context);
                }
                continue;
            }
            for (Cid source : FindVerbSources(world, Rest(), AtEndMark(), record.candidate.index, 0)) {
                if (std::find(values.begin(), values.end(), source) == values.end()) values.push_back(source);
            }
            continue;
        }
        // Literal text has no arguments to match, so each further word is simply accepted.
        if (record.candidate.kind == CidKind::kLiteralText) {
            values.push_back({CidKind::kBareWord, Cid::kNoIndex});
            continue;
        }
        const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
        // The loop starts at the first unfilled argument and goes on past optional ones, since the
        // word may belong to a later one. If the second of three arguments is optional and one is
        // filled, the word is tried on the second and then on the third. A required argument ends
        // the search.
        for (size_t at = record.values.size(); at < entries.size(); ++at) {
            const ArgumentEntry& entry = entries[at];
            const size_t before = values.size();
            AddArgumentCandidates(entry);
            const bool added = values.size() > before;
            const bool last = at + 1 == entries.size();
            // Quotes may be left off at the last argument when nothing else has matched. An
            // unquoted `hello there` becomes kLiteralText here, and ConvertArgument then takes the
            // rest of the line for it.
            if (values.empty() && last && !word.empty()) {
                if (IsFreeTextOnly(entry.typeMask)) values.push_back({CidKind::kLiteralText, 0});
                if (IsFileOnly(entry.typeMask)) values.push_back({CidKind::kFileName, entry.typeMask & kFiles});
            }
            // The word does not fit this argument. A required one cannot be passed over, so the
            // search ends; for an optional one a kNone marks the gap, which FilterCandidates later
            // takes out and applies to the records as null.
            if (!word.empty() && !added && !last) {
                if (!(entry.typeMask & kOptional)) break;
                values.push_back(Cid{CidKind::kNone, Cid::kNoIndex});
            }
            // A typed null is meant for this argument, so it is not offered to the later ones as
            // well.
            if (values.size() == before + 1 && values.back().kind == CidKind::kNullReference) break;
            if (!(entry.typeMask & kOptional) || entry.source == kSourceAnyAtom) break;
        }
    }
}

void CmdParser::AddChoice(std::string_view choice) {
    // The index is the size before the text is added, so the push has to come first: the first
    // choice gets 0.
    values.push_back({CidKind::kText, static_cast<uint32_t>(choiceTexts.size())});
    choiceTexts.emplace_back(choice);
}

// The literal kinds come first and may add several candidates for one word. The source then
// decides the rest: a list of the world or a set of choices returns before the objects in view are
// tried.
void CmdParser::AddArgumentCandidates(const ArgumentEntry& entry) {
    const std::string_view word = WordAt(Rest());
    const uint32_t mask = entry.typeMask;
    if (mask & kNum) {
        if (const std::optional<float> number = ParseNumberWord(word)) {
            uint32_t bits = 0;
            // The float travels as its bits in the index, and ConvertArgument unpacks it in the
            // same way. A change to one needs the other.
            std::memcpy(&bits, &*number, sizeof bits);
            values.push_back({CidKind::kNumber, bits});
        }
    }
    if (mask & kKey) {
        uint32_t number = 0;
        // The index is the position in the whole list of keys, so the counter also runs over names
        // that do not match.
        for (const std::string& key : client.keys.Names()) {
            if (Names(key)) values.push_back({CidKind::kLocalKey, number});
            ++number;
        }
    }
    if (mask & kFiles) {
        // At the end mark an empty word offers the opening quote as a completion. Elsewhere a lone
        // quote stands for a file not yet named, which ConvertArgument turns into an empty name.
        if ((word.empty() && AtEndMark()) || (word == "'" && !AtEndMark())) {
            values.push_back({CidKind::kQuote, kSingleQuote});
        } else if (word.starts_with('\'')) {
            const std::string path(QuotedSpan(word, '\''));
            std::error_code error;
            // The overload with an error code gives false for a path that cannot be read, where
            // the other would throw. At the end mark a path that fails the test is still offered,
            // as it may be half typed.
            const bool exists = std::filesystem::is_regular_file(path, error);
            if (exists && ArgTypeAcceptsFile(mask, path)) {
                values.push_back({CidKind::kFileName, kFiles});
            } else if (AtEndMark()) {
                values.push_back({CidKind::kFileName, mask & kFiles});
            }
        }
    }
    if (mask & kFreeText) {
        if (word.empty() && AtEndMark()) {
            values.push_back({CidKind::kQuote, kDoubleQuote});
        } else if (word.starts_with('"')) {
            values.push_back({CidKind::kLiteralText, 0});
        }
    }
    // A command is offered only where the argument takes nothing else, because it would swallow
    // the rest of the line from the other types.
    if ((mask & ~kOptional) == kCommand) values.push_back({CidKind::kCommandText, 0});
    if ((mask & ~kOptional) == 0 && !word.empty() && entry.source == 0) {
        values.push_back({CidKind::kBareWord, Cid::kNoIndex});
    }
    // A quoted word is a text or a file and never a name. Without this return it would also add a
    // pending entry for an argument that the world lists, and could set off a request.
    if (word.starts_with('"') || word.starts_with('\'')) return;
    if (entry.source == kSourceWorld) {
        values.push_back({CidKind::kWorldList, mask & kAtoms});
        return;
    }
    if (entry.source == kSourceList) {
        // The range goes into the top byte and the atom bits below it: range 5 gives 0x05000000
        // with the bits added.
        values.push_back({CidKind::kServerList, uint32_t{entry.range} << 24 | (mask & kAtoms)});
        return;
    }
    // Returning here keeps a fixed set fixed. The first argument of kHost also has kAnything,
    // which would otherwise let every object in view through.
    if (entry.source == kSourceChoices) {
        if (!entry.choices) return;
        for (const std::string& choice : *entry.choices) {
            if (Names(choice)) AddChoice(choice);
        }
        return;
    }
    if (mask & (kAtoms | kAnything)) AddAtomCandidates(entry);
}

void CmdParser::AddAtomCandidates(const ArgumentEntry& entry) {
    const SourceSetting setting{entry.typeMask, entry.range, entry.source};
    const uint32_t mask = entry.typeMask;
    auto offer = [&](Cid cid) {
        if (!NamesObject(ClientGetCidName(world, cid))) return;
        if (CidMatchesVerbSource(world, cid, setting)) values.push_back(cid);
    };
    // Text that reads as a reference settles the matter, even when the object fails the source
    // test: it is not tried as a name afterwards. A null reference gets a kind of its own, because
    // a plain kNone would be taken by FilterCandidates for a skipped argument.
    if (const std::optional<Cid> reference = RefTextToCid(WordAt(Rest()))) {
        if (reference->kind == CidKind::kNone) {
            values.push_back({CidKind::kNullReference, 0});
        } else if (CidMatchesVerbSource(world, *reference, setting)) {
            values.push_back(*reference);
        }
        return;
    }
    const bool anything = (mask & kAnything) != 0;
    // Mobs go straight to the name and source tests, while objs and areas must first have a look.
    if (anything || (mask & kMob)) {
        world.Movables(MovableKind::kMob).ForEach([&](const ClientMovable& mob) { offer(MakeMobCid(mob.index)); });
    }
    // An obj or area whose look the world has not yet described is known by the look it showed before, and is no
    // candidate while it has none.
    auto offerShown = [&](Cid cid) {
        if (DefinedLookOf(world, cid)) offer(cid);
    };
    if (anything || (mask & kObj)) {
        world.Movables(MovableKind::kObj).ForEach([&](const ClientMovable& obj) { offerShown(MakeObjCid(obj.index)); });
    }
    if (anything || (mask & kTurf)) {
        // Turfs are searched in the view window alone, on its own z. With an origin of 10 and a
        // width of 3, x runs over 10, 11 and 12. Cells without a turf appearance are passed over.
        for (int16_t dy = 0; dy < world.window.height; ++dy) {
            for (int16_t dx = 0; dx < world.window.width; ++dx) {
                const auto x = static_cast<uint16_t>(world.window.originX + dx);
                const auto y = static_cast<uint16_t>(world.window.originY + dy);
                const MapCell* cell = world.GetMapCell(x, y, world.window.z);
                if (GetCellTurfAppearance(cell, nullptr, true, 0) != kNoClientId) offer(MakeTurfCid(x, y));
            }
        }
    }
    if (anything || (mask & kArea)) {
        world.Areas().ForEach([&](const ClientArea& area) { offerShown(MakeAreaCid(area.index)); });
    }
}

// A line without an end mark may ask for each word. With one, the world is asked at the marked
// word, or earlier if the answer can change what that word may be. A held parser does not ask.
bool CmdParser::AsksWorldNow() const {
    if (options.Has(ParserOption::kHeld)) return false;
    return endMark == std::string::npos || AtEndMark() || LastWordHangsOnThisOne();
}

// With completeWords at 4 and wordNumber at 2, the last word lies two arguments on: a record with
// one value filled looks at index 3. The comparison before the subtraction keeps an unsigned
// result from wrapping round. Records with no argument at that place have no say.
bool CmdParser::LastWordHangsOnThisOne() const {
    // The word being completed fills the argument that lies as many words on as it stands from this one.
    const size_t wordsOn = completeWords > wordNumber ? completeWords - wordNumber : 0;
    std::optional<std::vector<ArgumentEntry>> first;
    for (const CandidateRecord& record : records) {
        if (record.flags.Has(RecordFlag::kRejected)) continue;
        const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
        const size_t current = record.values.size(), last = current + wordsOn;
        if (last >= entries.size()) continue;
        if (!first) {
            // A list of the world may be drawn up from the arguments before it.
            if (entries[last].source == kSourceList) return true;
            first = entries;
            continue;
        }
        // Where the records read the words between differently, the last word may fill another argument.
        if (entries.size() != first->size()) return true;
        for (size_t at = current + 1; at < last; ++at) {
            if (entries[at].typeMask != (*first)[at].typeMask) return true;
        }
    }
    return false;
}

// False means that a request for the pending entry has gone out and the candidates are not final;
// true means that the caller can go on with `values`.
bool CmdParser::FilterCandidates() {
    uint32_t atomsSeen = 0;
    const bool indexTyped = HasNameIndexSuffix(WordAt(Rest()));
    for (size_t at = 0; at < values.size();) {
        const Cid value = values[at];
        if (IsPending(value)) {
            // When the world is not asked, the pending entry stays in the list. ConvertArgument
            // can then send the typed word along for the world to resolve.
            if (!AsksWorldNow() || !RequestServerList(at)) break;
            return false;
        }
        if (value.kind == CidKind::kNone) {
            // Erasing moves the next value into this place, so `at` must not advance. Applying
            // null to the records fills the optional argument that the word skipped.
            values.erase(values.begin() + static_cast<ptrdiff_t>(at));
            ApplyCandidateToRecords(records, Cid::Null());
            continue;
        }
        if (value.kind == CidKind::kQuote) {
            ++at;
            continue;
        }
        if (!IsAtom(value)) break;
        // Stopping here leaves later pending entries unasked, as an object already at hand answers
        // the word. Without a typed index that is the first atom; with nameIndex at 2, two atoms
        // are passed and the third ends the loop. At the end mark without an index the walk goes
        // on, since a completion wants the further candidates too.
        if ((indexTyped || !AtEndMark()) && atomsSeen == (indexTyped ? nameIndex : 0)) break;
        ++atomsSeen;
        ++at;
    }
    return true;
}

}  // namespace orvak::client
