#include "client/commands/cmd_parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "api/zalk_client.h"
#include "client/commands/argument_types.h"
#include "client/commands/client_script.h"
#include "client/commands/command_queue.h"
#include "client/console/command_tables.h"
#include "client/front_end.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "utils/game_text/command_words.h"
#include "utils/resources/rsc_type.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "world_format/code/proc_record.h"
#include "world_format/values/input_type.h"

namespace orvak::client {

using namespace arg_types;

namespace {

constexpr auto kSourceAnyAtom = static_cast<uint8_t>(SourceKind::kUsrClient);
constexpr auto kSourceWorld = static_cast<uint8_t>(SourceKind::kWorld);
constexpr auto kSourceList = static_cast<uint8_t>(SourceKind::kList);

constexpr uint32_t kSingleQuote = '\'';
constexpr uint32_t kDoubleQuote = '"';

/// The words of the help text of each type bit, in the order they are joined.
struct TypeWord {
    uint32_t bit;
    const char* word;
};
constexpr TypeWord kTypeWords[] = {
    {kNum, "number"},    {kIcon, "icon"}, {kSound, "sound"},       {kFile, "'file'"}, {kKey, "key"},
    {kText, "\"text\""}, {kMessage, ""},  {kColor, "\"#rrggbb\""}, {kCommand, ""},    {kPassword, "\"password\""},
    {kMob, "mob"},       {kObj, "obj"},   {kTurf, "turf"},         {kArea, "area"},
};

/// The help suffix of the source kinds that have one.
struct SourceSuffix {
    SourceKind source;
    const char* suffix;
};
constexpr SourceSuffix kSourceSuffixes[] = {
    {SourceKind::kUsrGroup, " in group"},
    {SourceKind::kWorld, " in world"},
    {SourceKind::kUsrContents, " in inventory"},
};

// The fixed arguments of the built-in verbs.
const std::vector<std::string> kHostChoices = {"public", "private", "invisible"};
constexpr ArgumentEntry kMouseObject{kHiddenSeen | kAtoms, 0, kSourceAnyAtom};
constexpr ArgumentEntry kMouseAtom{kAtoms | kOptional, 0, kSourceAnyAtom};
constexpr ArgumentEntry kMousePlace{kTurf | kText | kOptional, 0, kSourceAnyAtom};
constexpr ArgumentEntry kMouseNumber{kNum | kOptional};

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

bool IsAtom(Cid cid) {
    switch (cid.kind) {
        case CidKind::kMob:
        case CidKind::kObj:
        case CidKind::kTurf:
        case CidKind::kArea:
        case CidKind::kTurfIndex: return true;
        default: return false;
    }
}

/// The kinds that the parser makes for itself, which name nothing of the world.
bool IsParserKind(Cid cid) {
    switch (cid.kind) {
        case CidKind::kNone:
        case CidKind::kWholeNumber:
        case CidKind::kLiteralText:
        case CidKind::kFileName:
        case CidKind::kWorldList:
        case CidKind::kQuote:
        case CidKind::kServerList:
        case CidKind::kNumber:
        case CidKind::kText:
        case CidKind::kUnmatchedWord:
        case CidKind::kBareWord:
        case CidKind::kServerWord:
        case CidKind::kCommandText:
        case CidKind::kNullReference: return true;
        default: return false;
    }
}

/// A decimal number that the word spells and that ends at a space or at the end of the text.
std::optional<float> ParseNumberWord(std::string_view word) {
    float number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return number;
}

/// The text of a word without its opening quote, and without its closing one when it has one.
std::string_view QuotedSpan(std::string_view word, char quote) {
    if (!word.starts_with(quote)) return word;
    word.remove_prefix(1);
    if (word.ends_with(quote)) word.remove_suffix(1);
    return word;
}

bool IsFreeTextOnly(uint32_t mask) {
    const uint32_t plain = mask & ~kOptional;
    return plain != 0 && (plain & ~kFreeText) == 0;
}

bool IsFileOnly(uint32_t mask) {
    const uint32_t plain = mask & ~kOptional;
    return plain != 0 && (plain & ~kFiles) == 0;
}

uint32_t ArgumentMask(const std::vector<ArgumentEntry>& entries, size_t index) {
    return index < entries.size() ? entries[index].typeMask : 0;
}

}  // namespace

CmdParser::CmdParser(ZalkClientCore& client, std::string_view line, Cid candidate, ParserOptions options, Mode mode)
    : client(client), world(client.world), text(line), options(options) {
    if (mode == Mode::kComplete) {
        // The end mark stands where the last, unfinished word begins.
        std::string_view rest = text;
        endMark = 0;
        while (!rest.empty()) {
            if (!FirstCommandWord(rest).isClosed) break;
            rest = SkipCommandWordAndSpace(rest);
            ++completeWords;
            endMark = text.size() - rest.size();
        }
        if (rest.empty()) endMark = text.size();
    }
    nameIndex = ParseNameIndexSuffix(WordAt(text), 0);
    if (candidate.IsNull()) return;
    records.push_back({.candidate = candidate});
    // The first word names the verb, built-in verb or alias; a macro's line and an answer hold only arguments.
    if (candidate.kind == CidKind::kVerb || candidate.kind == CidKind::kClientCommand ||
        candidate.kind == CidKind::kAlias) {
        AdvanceWord();
    }
    ResolveOwnSource(records.back());
}

bool CmdParser::Names(std::string_view name, bool wholeOnly) const {
    if (name.starts_with('.') && !Rest().starts_with('.')) return false;
    if (AtEndMark() && !wholeOnly) return FindNameMatch(Rest(), name).has_value();
    return TextHasNameAt(Rest(), name);
}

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
            if (const InputPrompt* question = client.console.HeadQuestion();
                question && question->promptId == candidate.index) {
                const uint32_t rangeAndSource = question->typeData[1];
                entries.push_back({question->answerType, static_cast<uint8_t>(rangeAndSource),
                                   static_cast<uint8_t>(rangeAndSource >> 8), &question->choices});
            }
            return entries;
        default: return entries;
    }
}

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

std::string CmdParser::NameOf(Cid candidate) const {
    switch (candidate.kind) {
        case CidKind::kClientCommand:
            if (candidate.index < std::size(kBuiltinVerbs)) return std::string(kBuiltinVerbs[candidate.index].name);
            return {};
        case CidKind::kText:
            if (candidate.index < choiceTexts.size()) return choiceTexts[candidate.index];
            return {};
        case CidKind::kQuote: return std::string(1, static_cast<char>(candidate.index));
        case CidKind::kAlias: return std::string(GetAliasName(candidate.index));
        case CidKind::kMacro: return std::string(GetMacroName(candidate.index));
        case CidKind::kInputPrompt:
            if (const InputPrompt* question = client.console.HeadQuestion()) return question->title;
            return {};
        default: return ClientGetCidName(world, candidate);
    }
}

void CmdParser::CollectVerbCandidates() {
    const std::string_view line = Rest();
    if (const ClientScript* script = TheClientScript(); script && script->aliasGuard == 0) {
        for (uint32_t at = 0; at < script->aliases.size(); ++at) {
            const ScriptDefinition& alias = *script->aliases[at].body;
            if (alias.name && Names(*alias.name, alias.hidden != 0)) values.push_back({CidKind::kAlias, at});
        }
    }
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
            if (telnetLike && code < static_cast<uint32_t>(BuiltinVerb::kMouseOver)) continue;
            if (Names(kBuiltinVerbs[code].name)) values.push_back({CidKind::kClientCommand, code});
        }
    }
    const bool rawText = telnetLike || (state == PromptState::kPlaying && client.console.rawText);
    if (values.empty() && rawText) values.push_back({CidKind::kLiteralText, 0});
    SortCidsByName(world, WordAt(line), values);
}

void CmdParser::PushRecords() {
    for (Cid candidate : values) {
        ResolveOwnSource(records.emplace_back(CandidateRecord{.candidate = candidate}));
    }
}

void CmdParser::AdvanceWord() {
    previousCursor = cursor;
    const std::string_view rest = Rest();
    cursor += rest.size() - SkipCommandWordAndSpace(rest).size();
    ++wordNumber;
    nameIndex = ParseNameIndexSuffix(WordAt(Rest()), 0);
    values.clear();
}

CmdParser::Outcome CmdParser::Run() {
    if (records.empty()) {
        CollectVerbCandidates();
        if (AtEndMark()) {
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
    while (!records.empty() && (firstWord || AtEndMark() || !Rest().empty())) {
        firstWord = false;
        values.clear();
        CollectArgumentCandidates();
        if (!FilterCandidates()) return Outcome::kWaiting;
        if (AcceptWord() == Step::kEnded) return Outcome::kDone;
    }
    Finish();
    return Outcome::kDone;
}

void CmdParser::CollectArgumentCandidates() {
    const std::string_view word = WordAt(Rest());
    for (CandidateRecord& record : records) {
        if (record.flags.Has(RecordFlag::kRejected)) continue;
        if (record.candidate.kind == CidKind::kVerb && wordNumber == 1 &&
            !record.flags.Has(RecordFlag::kSourceResolved)) {
            if (!context.IsNull()) {
                const SourceSetting setting = GetVerbSourceSetting(world, record.candidate);
                if (Names(ClientGetCidName(world, context)) && CidListsVerb(world, context, record.candidate.index) &&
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
        if (record.candidate.kind == CidKind::kLiteralText) {
            values.push_back({CidKind::kBareWord, Cid::kNoIndex});
            continue;
        }
        const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
        for (size_t at = record.values.size(); at < entries.size(); ++at) {
            const ArgumentEntry& entry = entries[at];
            const size_t before = values.size();
            AddArgumentCandidates(entry);
            const bool added = values.size() > before;
            const bool last = at + 1 == entries.size();
            if (values.empty() && last && !word.empty()) {
                if (IsFreeTextOnly(entry.typeMask)) values.push_back({CidKind::kLiteralText, 0});
                if (IsFileOnly(entry.typeMask)) values.push_back({CidKind::kFileName, entry.typeMask & kFiles});
            }
            if (!word.empty() && !added && !last) {
                if (!(entry.typeMask & kOptional)) break;
                values.push_back(Cid{CidKind::kNone, Cid::kNoIndex});
            }
            if (values.size() == before + 1 && values.back().kind == CidKind::kNullReference) break;
            if (!(entry.typeMask & kOptional) || entry.source == kSourceAnyAtom) break;
        }
    }
}

void CmdParser::AddChoice(std::string_view choice) {
    values.push_back({CidKind::kText, static_cast<uint32_t>(choiceTexts.size())});
    choiceTexts.emplace_back(choice);
}

void CmdParser::AddArgumentCandidates(const ArgumentEntry& entry) {
    const std::string_view word = WordAt(Rest());
    const uint32_t mask = entry.typeMask;
    if (mask & kNum) {
        if (const std::optional<float> number = ParseNumberWord(word)) {
            uint32_t bits = 0;
            std::memcpy(&bits, &*number, sizeof bits);
            values.push_back({CidKind::kNumber, bits});
        }
    }
    if (mask & kKey) {
        uint32_t number = 0;
        for (const std::string& key : client.keys.Names()) {
            if (Names(key)) values.push_back({CidKind::kLocalKey, number});
            ++number;
        }
    }
    if (mask & kFiles) {
        if ((word.empty() && AtEndMark()) || (word == "'" && !AtEndMark())) {
            values.push_back({CidKind::kQuote, kSingleQuote});
        } else if (word.starts_with('\'')) {
            const std::string path(QuotedSpan(word, '\''));
            std::error_code error;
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
    if ((mask & ~kOptional) == kCommand) values.push_back({CidKind::kCommandText, 0});
    if ((mask & ~kOptional) == 0 && !word.empty() && entry.source == 0) {
        values.push_back({CidKind::kBareWord, Cid::kNoIndex});
    }
    if (word.starts_with('"') || word.starts_with('\'')) return;
    if (entry.source == kSourceWorld) {
        values.push_back({CidKind::kWorldList, mask & kAtoms});
        return;
    }
    if (entry.source == kSourceList) {
        values.push_back({CidKind::kServerList, uint32_t{entry.range} << 24 | (mask & kAtoms)});
        return;
    }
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
        if (!Names(ClientGetCidName(world, cid))) return;
        if (CidMatchesVerbSource(world, cid, setting)) values.push_back(cid);
    };
    if (const std::optional<Cid> reference = RefTextToCid(WordAt(Rest()))) {
        if (reference->kind == CidKind::kNone) {
            values.push_back({CidKind::kNullReference, 0});
        } else if (CidMatchesVerbSource(world, *reference, setting)) {
            values.push_back(*reference);
        }
        return;
    }
    const bool anything = (mask & kAnything) != 0;
    if (anything || (mask & kMob)) {
        world.Movables(MovableKind::kMob).ForEach([&](const ClientMovable& mob) { offer(MakeMobCid(mob.index)); });
    }
    if (anything || (mask & kObj)) {
        world.Movables(MovableKind::kObj).ForEach([&](const ClientMovable& obj) { offer(MakeObjCid(obj.index)); });
    }
    if (anything || (mask & kTurf)) {
        for (int16_t dy = 0; dy < world.window.height; ++dy) {
            for (int16_t dx = 0; dx < world.window.width; ++dx) {
                const auto x = static_cast<uint16_t>(world.window.originX + dx);
                const auto y = static_cast<uint16_t>(world.window.originY + dy);
                const MapCell* cell = world.GetMapCell(x, y, world.window.z);
                if (cell && cell->turf != kNoClientId) offer(MakeTurfCid(x, y));
            }
        }
    }
    if (anything || (mask & kArea)) {
        world.Areas().ForEach([&](const ClientArea& area) { offer(MakeAreaCid(area.index)); });
    }
}

bool CmdParser::AsksWorldNow() const {
    if (options.Has(ParserOption::kHeld)) return false;
    // Before the last word of a completion the world's answer would change nothing that is completed.
    return endMark == std::string::npos || AtEndMark();
}

bool CmdParser::FilterCandidates() {
    uint32_t atomsSeen = 0;
    const bool indexTyped = ParseNameIndexSuffix(WordAt(Rest()), UINT32_MAX) != UINT32_MAX;
    for (size_t at = 0; at < values.size();) {
        const Cid value = values[at];
        if (IsPending(value)) {
            if (!AsksWorldNow()) break;
            RequestServerList(at);
            return false;
        }
        if (value.kind == CidKind::kNone) {
            values.erase(values.begin() + static_cast<ptrdiff_t>(at));
            ApplyCandidate(Cid::Null());
            continue;
        }
        if (value.kind == CidKind::kQuote) {
            ++at;
            continue;
        }
        if (!IsAtom(value)) break;
        if ((indexTyped || !AtEndMark()) && atomsSeen == (indexTyped ? nameIndex : 0)) break;
        ++atomsSeen;
        ++at;
    }
    return true;
}

namespace {

orvak::CommandArgument ToLookupArgument(const CommandValue& value) {
    orvak::CommandArgument wire;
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
            wire.kind = ArgumentKind::kText;
            wire.text = value.text;
            break;
        case ValueKind::kNone: break;
    }
    return wire;
}

/// The word with the number after its last dot replaced by `index`.
std::string WithIndexSuffix(std::string_view word, uint32_t index) {
    const size_t dot = word.rfind('.');
    return StrCat(word.substr(0, dot), StrFormat(".%u", index));
}

}  // namespace

void CmdParser::RequestServerList(size_t pendingAt) {
    const Cid pending = values[pendingAt];
    const std::string_view typed = WordAt(Rest());
    const bool indexTyped = ParseNameIndexSuffix(typed, UINT32_MAX) != UINT32_MAX;
    // The full matcher's question: more text follows, or the word picks one of its matches.
    const bool whole = !AtEndMark() || indexTyped;
    const auto atomsBefore = static_cast<uint32_t>(
        std::count_if(values.begin(), values.begin() + static_cast<ptrdiff_t>(pendingAt), IsAtom));
    const std::string word =
        indexTyped ? WithIndexSuffix(typed, nameIndex > atomsBefore ? nameIndex - atomsBefore : 0) : std::string(typed);
    const auto types = InputTypes::FromBits(pending.index & 0xFFFFFF);
    if (pending.kind == CidKind::kWorldList) {
        if (whole) {
            client.connection.Send(to_server::WorldLookup{types, word});
        } else {
            client.connection.Send(to_server::WorldCompletion{types, word});
        }
        return;
    }
    const auto record = std::find_if(records.begin(), records.end(), [](const CandidateRecord& candidate) {
        return !candidate.flags.Has(RecordFlag::kRejected) &&
               (candidate.candidate.kind == CidKind::kVerb || candidate.candidate.kind == CidKind::kInputPrompt);
    });
    if (record == records.end()) return;
    if (record->candidate.kind == CidKind::kInputPrompt) {
        const uint32_t prompt = record->candidate.index;
        if (whole) {
            client.connection.Send(to_server::PromptLookup{word, prompt, types});
        } else {
            client.connection.Send(to_server::PromptCompletion{word, prompt, types});
        }
        return;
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
        return;
    }
    client.connection.Send(to_server::ArgumentCompletion{lookup.verb, lookup.types, lookup.source,
                                                         std::move(lookup.arguments), lookup.text});
}

CmdParser::Outcome CmdParser::ResumeWithObject(Cid object, uint32_t position) {
    const auto pending = std::find_if(values.begin(), values.end(), IsPending);
    if (pending != values.end()) {
        const auto atomsBefore = static_cast<uint32_t>(std::count_if(values.begin(), pending, IsAtom));
        *pending = object;
        if (object.IsNull() && (MissingArgumentType().type & kOptional)) {
            nameIndex = position + atomsBefore;
        } else {
            nameIndex = atomsBefore;
            std::erase_if(values, IsPending);
        }
    }
    if (!FilterCandidates()) return Outcome::kWaiting;
    if (AcceptWord() == Step::kEnded) return Outcome::kDone;
    return ParseArguments();
}

CmdParser::Outcome CmdParser::ResumeWithList(std::span<const std::string_view> names) {
    const auto pending = std::find_if(values.begin(), values.end(), IsPending);
    if (pending != values.end()) {
        const auto at = static_cast<size_t>(pending - values.begin());
        values.erase(pending);
        std::vector<Cid> choices;
        for (const std::string_view name : names) {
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
    if (options.Has(ParserOption::kStopAfterOneWord) && SkipCommandWordAndSpace(Rest()).empty()) {
        return Step::kEnded;
    }
    const std::string_view word = WordAt(Rest());
    const bool removedPending = std::erase_if(values, IsPending) > 0;
    Cid value;
    bool taken = false;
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
        if (!AtEndMark()) SortCidsByName(world, word, values);
        if (nameIndex < values.size()) {
            value = values[nameIndex];
        } else if (word.empty()) {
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
        text.resize(cursor);
    }
    ApplyCandidate(value);
    const bool restOfLine = value.kind == CidKind::kLiteralText || value.kind == CidKind::kCommandText;
    const bool restOfLineFile = value.kind == CidKind::kFileName && !word.starts_with('\'');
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

void CmdParser::ApplyCandidate(Cid value) {
    for (CandidateRecord& record : records) {
        if (record.flags.Has(RecordFlag::kRejected)) continue;
        if (record.candidate.kind == CidKind::kVerb && wordNumber == 1 &&
            !record.flags.Has(RecordFlag::kSourceResolved)) {
            const SourceSetting setting = GetVerbSourceSetting(world, record.candidate);
            if (CidListsVerb(world, value, record.candidate.index) && CidMatchesVerbSource(world, value, setting)) {
                record.source = value;
                record.flags.Set(RecordFlag::kSourceResolved);
            } else {
                record.flags.Set(RecordFlag::kRejected);
                record.failure = cursor;
            }
            continue;
        }
        if (record.candidate.kind == CidKind::kLiteralText) continue;
        const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
        CommandValue converted;
        if (record.values.size() < entries.size() && ConvertArgument(value, entries[record.values.size()], converted)) {
            record.values.push_back(std::move(converted));
        } else if (record.values.size() >= entries.size() && value.IsNull()) {
            // Nothing given where nothing more is wanted.
        } else {
            record.flags.Set(RecordFlag::kRejected);
            if (record.failure == std::string::npos) record.failure = cursor;
        }
    }
}

bool CmdParser::ConvertArgument(Cid value, const ArgumentEntry& entry, CommandValue& out) const {
    const uint32_t mask = entry.typeMask;
    const std::string_view rest = Rest();
    const std::string_view word = WordAt(rest);
    if (value.kind == CidKind::kUnmatchedWord) return false;
    if (value.kind == CidKind::kServerWord) {
        out = CommandValue::None();
        return true;
    }
    const bool wordTaken = (mask & kFreeText) || ((mask & ~kOptional) == 0 && !word.empty());
    if (value.kind == CidKind::kText && value.index < choiceTexts.size() &&
        (wordTaken || (mask & kAnything) || entry.source == kSourceChoices)) {
        out = CommandValue::Text(choiceTexts[value.index]);
        return true;
    }
    if (wordTaken && (value.kind == CidKind::kLiteralText || value.kind == CidKind::kBareWord ||
                      (value.kind == CidKind::kQuote && value.index == kDoubleQuote))) {
        const bool quoted = word.starts_with('"');
        out = CommandValue::Text(std::string(quoted ? QuotedSpan(word, '"') : ((mask & kFreeText) ? rest : word)));
        return true;
    }
    if ((mask & kNum) && (value.kind == CidKind::kWholeNumber || value.kind == CidKind::kNumber)) {
        float number = static_cast<float>(value.index);
        if (value.kind == CidKind::kNumber) std::memcpy(&number, &value.index, sizeof number);
        out = CommandValue::Number(number);
        return true;
    }
    if ((mask & kFiles) &&
        (value.kind == CidKind::kFileName || (value.kind == CidKind::kQuote && value.index == kSingleQuote))) {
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
        out = CommandValue::Text(std::string(rest));
        return true;
    }
    const bool fromWorld = entry.source == kSourceList || entry.source == kSourceWorld;
    if (fromWorld && !value.IsNull() && !IsParserKind(value)) {
        // The world matched the word against its own list, and its answer stands.
        out = CommandValue::Object(value);
        return true;
    }
    if (((mask & (kAtoms | kAnything)) || fromWorld) &&
        (IsAtom(value) || value.kind == CidKind::kNullReference || value.kind == CidKind::kNone)) {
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

void CmdParser::Finish() {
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
    if (nameA != nameB) return 0;
    const auto rank = [](const CandidateRecord& record) {
        if (record.candidate.kind == CidKind::kAlias) return 2;
        return record.candidate.kind == CidKind::kVerb ? 1 : 0;
    };
    if (rank(a) != rank(b)) return rank(a) > rank(b) ? 1 : -1;
    const bool foundA = a.flags.Has(RecordFlag::kSourceFound), foundB = b.flags.Has(RecordFlag::kSourceFound);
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
        if (record.candidate.kind == CidKind::kVerb && !record.flags.Has(RecordFlag::kSourceResolved) &&
            record.source.IsNull()) {
            record.source = FindVerbSource(world, record.candidate.index);
            if (!record.source.IsNull()) record.flags.Set(RecordFlag::kSourceFound);
        }
        const std::string name = NameOf(record.candidate);
        if (!IsRecordComplete(record)) {
            record.flags.Set(RecordFlag::kIncomplete);
            incompleteName = name;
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
    client.console.ExecuteCommandRecord(text, nullptr, echo);
}

void CmdParser::AppendArgumentHelp(const ArgumentEntry& entry) {
    const uint32_t mask = entry.typeMask;
    const bool optional = (mask & kOptional) != 0;
    messages += optional ? " [" : " ";
    std::vector<std::string_view> words;
    for (const TypeWord& row : kTypeWords) {
        if (!(mask & row.bit)) continue;
        if (row.bit == kMessage) {
            if (!(mask & kText)) words.emplace_back("\"text\"");
        } else if (row.bit == kCommand) {
            if ((mask & ~kOptional) == kCommand) words.emplace_back("command");
        } else {
            words.emplace_back(row.word);
        }
    }
    if ((mask & kAnything) && entry.source != kSourceList) words.emplace_back("anything");
    if (words.empty() && entry.source == 0) words.emplace_back("word");
    for (size_t at = 0; at < words.size(); ++at) {
        if (at) messages += '|';
        messages += words[at];
    }
    for (const SourceSuffix& row : kSourceSuffixes) {
        if (static_cast<uint8_t>(row.source) == entry.source) messages += row.suffix;
    }
    if (entry.source == kSourceList && (mask & ~(kAnything | kCommand | kOptional)) == 0) messages += " parameter";
    if (optional) messages += ']';
}

namespace {

/// The argument names of a record's text, "(a, b) description", and the description after them.
struct ArgumentNames {
    std::string_view names;
    std::string_view description;
    bool listed = false;
};

ArgumentNames SplitArgumentNames(std::string_view text) {
    if (!text.starts_with('(')) return {{}, TrimLeadingSpace(text), false};
    int depth = 0;
    size_t close = 0;
    for (; close < text.size(); ++close) {
        if (text[close] == '(') ++depth;
        if (text[close] == ')' && --depth == 0) break;
    }
    const std::string_view after = close < text.size() ? text.substr(close + 1) : std::string_view();
    return {text.substr(1, close > 0 ? close - 1 : 0), TrimLeadingSpace(after), true};
}

/// The name at that index of a comma-separated list; empty when there is none.
std::string_view NameAtIndex(std::string_view names, size_t index) {
    for (size_t at = 0; at < index; ++at) {
        const size_t comma = names.find(',');
        if (comma == std::string_view::npos) return {};
        names = names.substr(comma + 1);
    }
    return TrimLeadingSpace(names.substr(0, names.find(',')));
}

}  // namespace

void CmdParser::AppendNamedArgument(const CandidateRecord& record, size_t index) {
    const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
    const ArgumentNames split = SplitArgumentNames(DescriptionOf(record.candidate));
    const std::string_view name = split.listed ? NameAtIndex(split.names, index) : std::string_view();
    if (!name.empty()) {
        messages += ' ';
        messages += name;
    } else if (index < entries.size()) {
        AppendArgumentHelp({entries[index].typeMask, 0, 0});
    }
}

void CmdParser::AppendUsage(const CandidateRecord& record, size_t& notAccessibleAt) {
    if (record.candidate.kind == CidKind::kLiteralText) return;
    const size_t lineStart = messages.size();
    messages += "usage: ";
    messages += EscapeCommandWord(NameOf(record.candidate));
    if (record.candidate.kind == CidKind::kVerb && !IsVerbAccessible(world, record.candidate.index)) {
        if (!record.source.IsNull()) {
            messages += ' ';
            messages += EscapeCommandWord(ClientGetCidName(world, record.source));
        } else {
            const std::vector<Cid> sources = FindVerbSources(world, "", true, record.candidate.index, 0);
            if (sources.empty()) {
                // Of the lines that end so, only the first stays.
                if (notAccessibleAt != std::string::npos) {
                    messages.resize(lineStart);
                    return;
                }
                notAccessibleAt = messages.size();
                messages += " is not accessible\n";
                return;
            }
            if (notAccessibleAt != std::string::npos) {
                messages.resize(notAccessibleAt);
                notAccessibleAt = std::string::npos;
            }
            uint32_t kinds = 0;
            for (Cid source : sources) {
                if (source.kind == CidKind::kMob) kinds |= kMob;
                if (source.kind == CidKind::kObj) kinds |= kObj;
                if (source.kind == CidKind::kTurf || source.kind == CidKind::kTurfIndex) kinds |= kTurf;
                if (source.kind == CidKind::kArea) kinds |= kArea;
            }
            const ClientVerb* verb = world.GetVerb(record.candidate.index);
            AppendArgumentHelp({kinds, 0, verb ? verb->sourceKind : uint8_t{0}});
        }
    }
    const ArgumentNames split = SplitArgumentNames(DescriptionOf(record.candidate));
    const std::vector<ArgumentEntry> entries = EntriesOf(record.candidate);
    for (size_t at = 0; at < entries.size(); ++at) {
        const std::string_view name = split.listed ? NameAtIndex(split.names, at) : std::string_view();
        if (!name.empty()) {
            messages += ' ';
            messages += name;
        } else {
            AppendArgumentHelp(entries[at]);
        }
    }
    if (!split.description.empty()) {
        messages += " (";
        messages += split.description;
        messages += ')';
    }
    messages += '\n';
}

int CmdParser::PromptForArgument(const MissingArgument& missing) {
    ZalkClient* front = FrontEnd();
    if (!front || !missing.record) return 0;
    const CandidateRecord& record = *missing.record;
    messages.clear();
    std::string_view description;
    if (record.candidate.kind == CidKind::kInputPrompt) {
        messages = NameOf(record.candidate);
    } else {
        AppendNamedArgument(record, missing.index);
        description = SplitArgumentNames(DescriptionOf(record.candidate)).description;
    }
    const std::string help(TrimLeadingSpace(messages));
    const std::string descriptionText(description);
    messages.clear();
    defaultAnswer = text;
    const std::string_view previous = std::string_view(text).substr(previousCursor, cursor - previousCursor);
    if (Rest().empty() && (previous.starts_with('"') || previous.starts_with('\'')) &&
        !FirstCommandWord(previous).isClosed) {
        defaultAnswer += previous.front();
        defaultAnswer += ' ';
    }
    const bool optional = (missing.type & kOptional) != 0;
    const uint32_t type = missing.type & ~kOptional;
    if (type == kCommand) return 0;
    if (type != 0 && (type & ~kFiles) == 0) {
        return front->FileBox_CIO(defaultAnswer, help, "", descriptionText, optional, (type & kIcon) != 0,
                                  (type & kSound) != 0, (type & kFile) != 0);
    }
    switch (type) {
        case kColor: return front->ColorBox_CIO(defaultAnswer, help, "", descriptionText, optional);
        case kNum: return front->NumberBox_CIO(defaultAnswer, help, "", descriptionText, optional, 0, 0);
        case kText: return front->TextBox_CIO(defaultAnswer, help, "", descriptionText, optional);
        case kPassword: return front->PasswordInputBox_CIO(defaultAnswer, help, "", descriptionText, optional);
        case kMessage: return front->MessageTextBox_CIO(defaultAnswer, help, "", descriptionText, optional);
        default: return front->ListBox_CIO(defaultAnswer, help, "", descriptionText, optional);
    }
}

void CmdParser::Validate() {
    bool incomplete = false;
    defaultAnswer = text;
    const MissingArgument missing = MissingArgumentType();
    const bool somethingMissing = missing.type != 0 || missing.missing;
    bool usageDue = true;
    if (options.Has(ParserOption::kPromptMissing) && somethingMissing) {
        const int answer = PromptForArgument(missing);
        if (answer == 1 || answer == 2) {
            incomplete = answer == 2;
            usageDue = false;
        } else {
            incomplete = true;
        }
    } else if (somethingMissing) {
        incomplete = true;
    }
    if (usageDue) {
        size_t notAccessibleAt = std::string::npos;
        bool anyLive = false;
        for (const CandidateRecord& record : records) {
            if (record.flags.Has(RecordFlag::kRejected)) continue;
            anyLive = true;
            AppendUsage(record, notAccessibleAt);
        }
        if (!anyLive) {
            incomplete = true;
            std::string lastReported;
            bool reportedWord = false;
            for (const CandidateRecord& record : records) {
                if (record.failure < text.size()) {
                    const std::string_view word = WordAt(std::string_view(text).substr(record.failure));
                    if (lastReported.empty() || !TextHasNameAt(word, lastReported)) {
                        messages += "Sorry, the following is not valid: ";
                        messages += word;
                        messages += '\n';
                        lastReported = word;
                        reportedWord = true;
                    }
                }
                AppendUsage(record, notAccessibleAt);
            }
            if (!reportedWord && !text.empty()) {
                messages += "Unrecognized or inaccessible verb: ";
                messages += WordAt(text);
                messages += '\n';
            }
        }
        RemoveDuplicateLines(messages);
    }
    if (!options.Has(ParserOption::kPrintMessages)) return;
    if (!messages.empty()) FrontEndPuts(messages);
    if (!incomplete || !options.Has(ParserOption::kPromptMissing)) return;
    const bool onlyPrompt = records.size() == 1 && records.front().candidate.kind == CidKind::kInputPrompt;
    if (onlyPrompt && client.console.State() != PromptState::kQuestion) {
        client.console.RefreshPrompt(true);
    } else if (!client.commands.Event().HasSource()) {
        if (ZalkClient* front = FrontEnd()) front->SetInputText_CIO(defaultAnswer);
    }
}

// The parsers of the client.

void CommandParsers::Start(std::string_view text, Cid candidate, ParserOptions options, CmdParser::Mode mode) {
    Begin(std::make_unique<CmdParser>(client, text, candidate, options, mode));
}

void CommandParsers::Expand(std::string_view text, bool fullExpand, bool skipBuiltins) {
    ParserOptions options;
    if (completionDepth > 0) options.Set(ParserOption::kNestedCompletion);
    if (fullExpand) options.Set(ParserOption::kFullExpand);
    if (skipBuiltins) options.Set(ParserOption::kSkipBuiltins);
    Start(text, Cid::Null(), options, CmdParser::Mode::kComplete);
}

void CommandParsers::ExpandPrompt(std::string_view text, uint32_t promptId) {
    ParserOptions options;
    if (completionDepth > 0) options.Set(ParserOption::kNestedCompletion);
    Start(text, {CidKind::kInputPrompt, promptId}, options, CmdParser::Mode::kComplete);
}

void CommandParsers::Begin(std::unique_ptr<CmdParser> parser) {
    if (waiting) {
        queued.push_back(std::move(parser));
        return;
    }
    if (parser->Run() == CmdParser::Outcome::kWaiting) waiting = std::move(parser);
}

bool CommandParsers::AnswerLookup(Cid object, uint32_t position) {
    if (!waiting) return false;
    std::unique_ptr<CmdParser> parser = std::move(waiting);
    if (parser->ResumeWithObject(object, position) == CmdParser::Outcome::kWaiting) {
        waiting = std::move(parser);
        return true;
    }
    RunQueued();
    return true;
}

bool CommandParsers::AnswerCompletion(std::span<const std::string_view> names) {
    if (!waiting) return false;
    std::unique_ptr<CmdParser> parser = std::move(waiting);
    if (parser->ResumeWithList(names) == CmdParser::Outcome::kWaiting) {
        waiting = std::move(parser);
        return true;
    }
    RunQueued();
    return true;
}

void CommandParsers::RunQueued() {
    while (!waiting && !queued.empty()) {
        std::unique_ptr<CmdParser> parser = std::move(queued.front());
        queued.pop_front();
        if (parser->Run() == CmdParser::Outcome::kWaiting) waiting = std::move(parser);
    }
}

void CommandParsers::Reset() {
    waiting.reset();
    queued.clear();
}

}  // namespace orvak::client
