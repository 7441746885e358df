#include "client/commands/cmd_parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "client/console/command_tables.h"
#include "client/front_end.h"
#include "client/messages/command_queue.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"
#include "world_format/input_type.h"
#include "world_format/proc_record.h"

namespace orvak::client {

namespace {

// Type bits of an argument.
constexpr uint32_t kMob = ToUnderlying(InputType::kMob);
constexpr uint32_t kObj = ToUnderlying(InputType::kObj);
constexpr uint32_t kText = ToUnderlying(InputType::kText);
constexpr uint32_t kNum = ToUnderlying(InputType::kNum);
constexpr uint32_t kFile = ToUnderlying(InputType::kFile);
constexpr uint32_t kTurf = ToUnderlying(InputType::kTurf);
constexpr uint32_t kKey = ToUnderlying(InputType::kKey);
constexpr uint32_t kOptional = ToUnderlying(InputType::kNull);
constexpr uint32_t kArea = ToUnderlying(InputType::kArea);
constexpr uint32_t kIcon = ToUnderlying(InputType::kIcon);
constexpr uint32_t kSound = ToUnderlying(InputType::kSound);
constexpr uint32_t kMessage = ToUnderlying(InputType::kMessage);
constexpr uint32_t kAnything = ToUnderlying(InputType::kAnything);
constexpr uint32_t kHiddenSeen = ToUnderlying(InputType::kFromClient);
constexpr uint32_t kPassword = ToUnderlying(InputType::kPassword);
constexpr uint32_t kCommand = ToUnderlying(InputType::kCommandText);
constexpr uint32_t kColor = ToUnderlying(InputType::kColor);
constexpr uint32_t kAtoms = kMob | kObj | kTurf | kArea;
constexpr uint32_t kFiles = kIcon | kSound | kFile;
constexpr uint32_t kFreeText = kText | kMessage | kPassword | kColor;

constexpr auto kSourceAnyAtom = static_cast<uint8_t>(SourceKind::kUsrClient);
constexpr auto kSourceWorld = static_cast<uint8_t>(SourceKind::kWorld);
constexpr auto kSourceList = static_cast<uint8_t>(SourceKind::kList);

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

bool IsPending(Cid cid) {
    return cid.kind == CidKind::kWorldList || cid.kind == CidKind::kServerList;
}

std::string_view WordAt(std::string_view text) {
    return FirstCommandWord(text).text;
}

/// A decimal number that the word spells and that ends at a space or at the end of the text.
std::optional<float> ParseNumberWord(std::string_view word) {
    float number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return number;
}

/// The text of a word without its opening and closing double quotes.
std::string_view QuotedSpan(std::string_view word) {
    if (!word.starts_with('"')) return word;
    word.remove_prefix(1);
    if (word.ends_with('"')) word.remove_suffix(1);
    return word;
}

}  // namespace

CmdParser::CmdParser(ZalkClientCore& client, std::string_view line, Cid candidate, ParserOptions options)
    : client(client), world(client.world), text(line), options(options) {
    nameIndex = ParseNameIndexSuffix(WordAt(text), 0);
    if (candidate.IsNull()) return;
    records.push_back({.candidate = candidate});
    if (candidate.kind != CidKind::kInputPrompt) AdvanceWord();
    ResolveOwnSource(records.back());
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
    if (candidate.kind == CidKind::kClientCommand) return BuiltinEntries(static_cast<BuiltinVerb>(candidate.index));
    std::vector<ArgumentEntry> entries;
    if (candidate.kind != CidKind::kVerb) return entries;
    if (const ClientVerb* verb = world.GetVerb(candidate.index)) {
        for (const ClientVerbArgument& argument : verb->arguments) {
            entries.push_back({argument.typeMask, argument.range, argument.source, &argument.choices});
        }
    }
    return entries;
}

std::string CmdParser::NameOf(Cid candidate) const {
    if (candidate.kind == CidKind::kClientCommand && candidate.index < std::size(kBuiltinVerbs)) {
        return std::string(kBuiltinVerbs[candidate.index].name);
    }
    if (candidate.kind == CidKind::kText && candidate.index < choiceTexts.size()) return choiceTexts[candidate.index];
    return ClientGetCidName(world, candidate);
}

void CmdParser::CollectVerbCandidates() {
    const std::string_view line = Rest();
    const int8_t seeInvisible = static_cast<int8_t>(world.view.seeInvisible);
    world.Verbs().ForEach([&](const ClientVerb& verb) {
        if (verb.name.empty() || static_cast<int8_t>(verb.level) > seeInvisible) return;
        if (verb.name.starts_with('.') && !line.starts_with('.')) return;
        if (TextHasNameAt(line, verb.name)) values.push_back({CidKind::kVerb, verb.id});
    });
    const PromptState state = client.console.State();
    const bool telnetLike = state == PromptState::kTelnet || state == PromptState::kIrc;
    if (!options.Has(ParserOption::kSkipBuiltins) && (state == PromptState::kPlaying || telnetLike)) {
        for (uint32_t code = 0; code < std::size(kBuiltinVerbs); ++code) {
            if (telnetLike && code < static_cast<uint32_t>(BuiltinVerb::kMouseOver)) continue;
            const std::string_view name = kBuiltinVerbs[code].name;
            if (name.starts_with('.') && !line.starts_with('.')) continue;
            if (TextHasNameAt(line, name)) values.push_back({CidKind::kClientCommand, code});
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
        PushRecords();
        AdvanceWord();
    }
    return ParseArguments();
}

CmdParser::Outcome CmdParser::ParseArguments() {
    const bool prompt = !records.empty() && records.front().candidate.kind == CidKind::kInputPrompt;
    while (!records.empty() && (prompt || !Rest().empty())) {
        values.clear();
        CollectArgumentCandidates();
        if (!FilterCandidates()) return Outcome::kWaiting;
        const size_t before = cursor;
        AcceptWord();
        if (Rest().empty() || cursor == before) break;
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
            for (Cid source : FindVerbSources(world, Rest(), false, record.candidate.index, 0)) {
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
            AddArgumentCandidates(entry, record.candidate);
            const bool added = values.size() > before;
            const bool last = at + 1 == entries.size();
            if (!values.empty() || !last || word.empty()) {
                // Something was offered, or more entries follow.
            } else if ((entry.typeMask & ~kOptional) != 0 && (entry.typeMask & ~kOptional & ~kFreeText) == 0) {
                values.push_back({CidKind::kLiteralText, 0});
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

void CmdParser::AddArgumentCandidates(const ArgumentEntry& entry, Cid verb) {
    static_cast<void>(verb);
    const std::string_view word = WordAt(Rest());
    const uint32_t mask = entry.typeMask;
    if (mask & kNum) {
        if (const std::optional<float> number = ParseNumberWord(word)) {
            uint32_t bits = 0;
            std::memcpy(&bits, &*number, sizeof bits);
            values.push_back({CidKind::kNumber, bits});
        }
    }
    if (mask & kFreeText) {
        if (word.starts_with('"')) values.push_back({CidKind::kLiteralText, 0});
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
            if (!TextHasNameAt(Rest(), choice)) continue;
            values.push_back({CidKind::kText, static_cast<uint32_t>(choiceTexts.size())});
            choiceTexts.push_back(choice);
        }
        return;
    }
    if (mask & (kAtoms | kAnything)) AddAtomCandidates(entry);
}

void CmdParser::AddAtomCandidates(const ArgumentEntry& entry) {
    const SourceSetting setting{entry.typeMask, entry.range, entry.source};
    const std::string_view rest = Rest();
    const uint32_t mask = entry.typeMask;
    auto offer = [&](Cid cid) {
        if (!TextHasNameAt(rest, ClientGetCidName(world, cid))) return;
        if (CidMatchesVerbSource(world, cid, setting)) values.push_back(cid);
    };
    if (const std::optional<Cid> reference = RefTextToCid(WordAt(rest))) {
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

bool CmdParser::FilterCandidates() {
    uint32_t atomsSeen = 0;
    const bool indexTyped = ParseNameIndexSuffix(WordAt(Rest()), UINT32_MAX) != UINT32_MAX;
    for (size_t at = 0; at < values.size();) {
        const Cid value = values[at];
        if (IsPending(value)) {
            RequestServerList(value);
            return false;
        }
        if (value.kind == CidKind::kNone) {
            values.erase(values.begin() + static_cast<ptrdiff_t>(at));
            for (CandidateRecord& record : records) {
                if (!record.flags.Has(RecordFlag::kRejected)) record.values.push_back(CommandValue::None());
            }
            continue;
        }
        if (value.kind == CidKind::kQuote) {
            ++at;
            continue;
        }
        if (!IsAtom(value)) break;
        if (atomsSeen++ == (indexTyped ? nameIndex : 0)) break;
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

}  // namespace

void CmdParser::RequestServerList(Cid pending) {
    const std::string word(WordAt(Rest()));
    const auto types = InputTypes::FromBits(pending.index & 0xFFFFFF);
    waitingFor = pending;
    if (pending.kind == CidKind::kWorldList) {
        client.connection.Send(to_server::WorldLookup{types, word});
        return;
    }
    const auto record = std::find_if(records.begin(), records.end(), [](const CandidateRecord& candidate) {
        return !candidate.flags.Has(RecordFlag::kRejected) && candidate.candidate.kind == CidKind::kVerb;
    });
    if (record == records.end()) return;
    to_server::ArgumentLookup lookup{
        .verb = record->candidate.index,
        .types = types,
        .source = {CidToServerRefType(record->source.kind), CidToServerRefId(record->source)},
        .text = word,
    };
    for (const CommandValue& value : record->values) lookup.arguments.push_back(ToLookupArgument(value));
    client.connection.Send(lookup);
}

void CmdParser::AcceptWord() {
    if (options.Has(ParserOption::kStopAfterOneWord) && SkipCommandWordAndSpace(Rest()).empty()) return;
    const std::string_view word = WordAt(Rest());
    bool removedPending = false;
    removedPending = std::erase_if(values, IsPending) > 0;
    Cid value;
    bool taken = false;
    for (size_t at = 0; at < values.size(); ++at) {
        const CidKind kind = values[at].kind;
        if (kind == CidKind::kNone || kind == CidKind::kWholeNumber || kind == CidKind::kLiteralText ||
            kind == CidKind::kFileName || kind == CidKind::kNumber || kind == CidKind::kBareWord ||
            kind == CidKind::kServerWord) {
            value = values[at];
            taken = true;
            break;
        }
        if (kind == CidKind::kCommandText) {
            value = at == 0 ? values[at] : values[0];
            taken = true;
            break;
        }
    }
    if (!taken) {
        SortCidsByName(world, word, values);
        if (nameIndex < values.size()) {
            value = values[nameIndex];
        } else if (word.empty()) {
            value = Cid::Null();
        } else {
            value = {removedPending ? CidKind::kServerWord : CidKind::kUnmatchedWord, Cid::kNoIndex};
        }
    }
    ApplyCandidate(value);
    const bool restOfLine = value.kind == CidKind::kLiteralText || value.kind == CidKind::kCommandText;
    if (restOfLine && !word.starts_with('"')) {
        cursor = text.size();
    } else {
        AdvanceWord();
    }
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
    if (value.kind == CidKind::kText && value.index < choiceTexts.size()) {
        out = CommandValue::Text(choiceTexts[value.index]);
        return true;
    }
    if (wordTaken && (value.kind == CidKind::kLiteralText || value.kind == CidKind::kBareWord ||
                      (value.kind == CidKind::kQuote && value.index == '"'))) {
        const bool quoted = word.starts_with('"');
        out = CommandValue::Text(std::string(quoted ? QuotedSpan(word) : ((mask & kFreeText) ? rest : word)));
        return true;
    }
    if ((mask & kNum) && (value.kind == CidKind::kWholeNumber || value.kind == CidKind::kNumber)) {
        float number = static_cast<float>(value.index);
        if (value.kind == CidKind::kNumber) std::memcpy(&number, &value.index, sizeof number);
        out = CommandValue::Number(number);
        return true;
    }
    if ((mask & kCommand) && value.kind == CidKind::kCommandText) {
        out = CommandValue::Text(std::string(rest));
        return true;
    }
    if (((mask & (kAtoms | kAnything)) || entry.source == kSourceList) &&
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
        const CommandRecord chosen{.candidate = best->candidate, .source = best->source, .values = best->values};
        client.console.ExecuteCommandRecord(text, &chosen, echo);
        return;
    }
    if (!text.empty() || (!records.empty() && records.back().candidate.kind == CidKind::kInputPrompt)) {
        options.Set(ParserOption::kPrintMessages);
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

void CmdParser::AppendUsage(const CandidateRecord& record) {
    if (record.candidate.kind == CidKind::kLiteralText) return;
    messages += "usage: ";
    messages += EscapeCommandWord(NameOf(record.candidate));
    if (record.candidate.kind == CidKind::kVerb && !IsVerbAccessible(world, record.candidate.index)) {
        if (!record.source.IsNull()) {
            messages += ' ';
            messages += EscapeCommandWord(ClientGetCidName(world, record.source));
        } else {
            const std::vector<Cid> sources = FindVerbSources(world, "", true, record.candidate.index, 0);
            if (sources.empty()) {
                messages += " is not accessible\n";
                return;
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
    std::string_view description;
    std::string_view names;
    if (record.candidate.kind == CidKind::kVerb) {
        if (const ClientVerb* verb = world.GetVerb(record.candidate.index)) description = verb->description;
    } else if (record.candidate.kind == CidKind::kClientCommand && record.candidate.index < std::size(kBuiltinVerbs)) {
        description = kBuiltinVerbs[record.candidate.index].help;
    }
    if (description.starts_with('(')) {
        int depth = 0;
        size_t close = 0;
        for (; close < description.size(); ++close) {
            if (description[close] == '(') ++depth;
            if (description[close] == ')' && --depth == 0) break;
        }
        names = description.substr(1, close > 0 ? close - 1 : 0);
        description = close < description.size() ? description.substr(close + 1) : std::string_view();
    }
    for (const ArgumentEntry& entry : EntriesOf(record.candidate)) {
        const size_t comma = names.find(',');
        const std::string_view name = TrimLeadingSpace(names.substr(0, comma));
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        if (!name.empty()) {
            messages += ' ';
            messages += name;
        } else {
            AppendArgumentHelp(entry);
        }
    }
    description = TrimLeadingSpace(description);
    if (!description.empty()) {
        messages += " (";
        messages += description;
        messages += ')';
    }
    messages += '\n';
}

void CmdParser::Validate() {
    bool incomplete = false;
    bool anyLive = false;
    for (const CandidateRecord& record : records) {
        if (record.flags.Has(RecordFlag::kRejected)) continue;
        anyLive = true;
        if (!IsRecordComplete(record)) incomplete = true;
        AppendUsage(record);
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
            AppendUsage(record);
        }
        if (!reportedWord && !text.empty()) {
            messages += "Unrecognized or inaccessible verb: ";
            messages += WordAt(text);
            messages += '\n';
        }
    }
    RemoveDuplicateLines(messages);
    if (options.Has(ParserOption::kPrintMessages) && !messages.empty()) FrontEndPuts(messages);
    static_cast<void>(incomplete);
}

void CommandParsers::Start(std::string_view text, Cid candidate, ParserOptions options) {
    auto parser = std::make_unique<CmdParser>(client, text, candidate, options);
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

CmdParser::Outcome CmdParser::ResumeWithObject(Cid object, uint32_t position) {
    static_cast<void>(position);
    waitingFor = Cid::Null();
    // The world has matched the word against its own list: its answer is the word's value.
    values = {object.IsNull() ? Cid{CidKind::kNullReference, 0} : object};
    nameIndex = 0;
    AcceptWord();
    return ParseArguments();
}

}  // namespace orvak::client
