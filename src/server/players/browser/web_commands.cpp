/*
 * Cuts a browser's text into lines and carries each from its first word to a running verb or a
 * question to the player. RunWebCommandText gives each line a WebCommand on the stack;
 * RunWebCommand has StartWebCommand list the candidates for the first word, then
 * AdvanceWebCommandWord moves the cursor on word by word while ParseWebCandidates fits arguments.
 * When the words run out, ResolveWebCommand runs the candidate that ChooseCandidate picks, or goes
 * to the prompt stage when none fits. Records being read are chained from newestCommand, so they
 * must end in the reverse order of their beginning. Clients are looked up through tickets, as
 * running a line may drop them.
 */
#include "server/players/browser/web_commands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/every_kind/value_walk.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/locations.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/model/world/turfs.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/browser/web_command.h"
#include "server/players/commands/client_values.h"
#include "server/procs/proc_lookup.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak::server {
namespace {

constexpr std::string_view kLineEnds = "\r\n";
// How many calls of AdvanceWebCommandWord one record gets before the next call forces its cursor
// to the end of the line.
constexpr int kDeepestParse = 50;
// Both the cap on a pixel gap and the distance of a source that cannot be measured, so sources 200
// and 500 pixels away tie and are told apart by list order.
constexpr int kFarthest = 127;

/// The browser lines being read, the newest first. Each lives on the stack of the call that reads it.
WebCommand* newestCommand = nullptr;

/// The step words, by the index that a step candidate carries. Those from 10 on are offered as words, but step nowhere.
constexpr std::array<std::string_view, 19> kStepWords = {
    ".center", ".north", ".south", ".east", ".west",     ".northeast", ".northwest", ".southeast", ".southwest", "",
    "north",   "south",  "east",   "west",  "northeast", "northwest",  "southeast",  "southwest",  "center",
};

// Empty when the id has no record; FindVerbCandidates passes over verbs without a name.
std::string_view ProcName(ProcId verb) {
    const Proc* record = GetProcRecord(verb);
    return record ? StringText(record->name) : std::string_view();
}

// Keeps the order in which sources are added and drops repeats, so a verb shared by many objects
// becomes one candidate. Which object supplies it is settled later.
void AddVerbsOf(Value source, std::vector<ProcId>& verbs) {
    if (!CanHaveProcs(source)) return;
    for (const uint32_t verb : IdArrayItems(OwnVerbs(source))) {
        if (std::ranges::find(verbs, verb) == verbs.end()) verbs.push_back(verb);
    }
}

Value MobLocation(const ServerClient& client) {
    const Mob* mob = client.GetMobRecord();
    return mob ? mob->loc : kNullValue;
}

// Goes through the mob's turf rather than its loc, so a mob inside a container still has an area.
// Null when no turf is found.
Value MobArea(const ServerClient& client) {
    const Value turf = GetValueTurf(client.mob.Get());
    return turf.Is(ValueTag::kTurf) ? GetValueLoc(turf) : kNullValue;
}

/// Every verb that something the player has, or is shown, offers: the verbs that a line may name.
std::vector<ProcId> ReachableVerbs(ServerClient& client) {
    std::vector<ProcId> verbs;
    AddVerbsOf(client.AsValue(), verbs);
    AddVerbsOf(client.mob.Get(), verbs);
    // A turf that the mob stands on is not one of the player's own sources, here or in
    // OwnVerbSource. Its verbs come in only if ShownObjects lists it.
    if (!MobLocation(client).Is(ValueTag::kTurf)) AddVerbsOf(MobLocation(client), verbs);
    AddVerbsOf(MobArea(client), verbs);
    for (const Value object : ShownObjects(client)) AddVerbsOf(object, verbs);
    return verbs;
}

/// The client's own verbs, then its mob's, then those of where the mob is.
Value OwnVerbSource(const ServerClient& client, ProcId verb) {
    const Value location = MobLocation(client);
    for (const Value source :
         {client.AsValue(), client.mob.Get(), location.Is(ValueTag::kTurf) ? kNullValue : location, MobArea(client)}) {
        // The first source in the list that offers the verb wins, so the client's verb hides the
        // same verb on the mob, its holder or its area.
        if (CanHaveProcs(source) && OffersVerb(source, verb)) return source;
    }
    return kNullValue;
}

// Tells whether GetVerbSource may pick a shown object by itself. Without the flag, a verb that is
// not the player's own needs its object named on the line.
bool AllowsSourceInView(ProcId verb) {
    const Proc* record = GetProcRecord(verb);
    return record && record->flags.Has(ProcFlag::kSrcAssigned);
}

bool HasVerbSource(ServerClient& client, ProcId verb) {
    return !GetVerbSource(client, verb).IsNull();
}

// Wider than GetVerbSource: a verb also counts when some shown object could be its source, even
// one that the player must still name. One match settles it, hence the limit of 1.
bool CandidateHasSource(ServerClient& client, const WebCandidate& candidate) {
    if (candidate.kind != CandidateKind::kVerb) return true;
    if (HasVerbSource(client, candidate.verb)) return true;
    std::vector<WebArg> found;
    FindVerbSources(client, NameMatcher::kPartial, "", 0, candidate.verb, found, 1);
    return !found.empty();
}

void FindVerbCandidates(ServerClient& client, NameMatcher matcher, std::string_view typed,
                        std::vector<WebCandidate>& out) {
    const bool typesDot = typed.starts_with('.');
    const Mob* mob = client.GetMobRecord();
    // A client without a mob record sees as a mob with sight 0, which leaves it verbs of
    // invisibility 0 or below.
    const int seesInvisible = mob ? mob->seeInvisible : 0;
    for (const ProcId verb : ReachableVerbs(client)) {
        const Proc* record = GetProcRecord(verb);
        const std::string_view name = ProcName(verb);
        // Names that begin with a dot stay out of the matches until the player types the dot.
        if (!record || name.empty() || (name.starts_with('.') && !typesDot)) continue;
        // A verb that is set invisible is the player's only when the mob sees that far.
        if (record->invisibility > seesInvisible) continue;
        // A hidden verb must be typed whole.
        const NameMatcher used = record->flags.Has(ProcFlag::kHidden) ? NameMatcher::kWhole : matcher;
        if (MatchesName(used, typed, name)) out.push_back({.kind = CandidateKind::kVerb, .verb = verb});
    }
    // A step word is taken only when it is typed whole, so that a word being completed is never a step.
    for (uint32_t index = 0; index < kStepWords.size(); ++index) {
        // The blank entry at index 9 is skipped; it only keeps the later words at their indexes.
        const std::string_view word = kStepWords[index];
        if (!word.empty() && MatchesName(NameMatcher::kWhole, typed, word)) {
            out.push_back({.kind = CandidateKind::kStep, .step = index});
        }
    }
    // Free text is the last resort, taken when neither a verb nor a step matched and the world has
    // the flag. It relies on `out` being empty on entry, as it is when StartWebCommand calls.
    if (out.empty() && world.header.flags.Has(WorldFlag::kUsesCommand))
        out.push_back({.kind = CandidateKind::kFreeText});
}

// Choosing among the candidates that fit.

/// The place of the value in a list of values, or none.
std::optional<size_t> PlaceIn(const std::vector<Value>& values, Value value) {
    const auto found = std::ranges::find(values, value);
    return found == values.end() ? std::nullopt : std::optional(static_cast<size_t>(found - values.begin()));
}

/// One box's gap to another along one axis; below 0 where they overlap.
int GapBetween(int start, int length, int otherStart, int otherLength) {
    return std::max(otherStart - (start + length), start - (otherStart + otherLength));
}

/// How far the source is from the player's mob: the wider of the two gaps between their boxes, in pixels, from 0 for
/// boxes that touch or overlap; -1 for what the mob carries.
int SourceDistance(ServerClient& client, Value source) {
    // Example: a source at x 96 and a mob at x 32, both 32 wide and on the same row, have an x gap
    // of max(32 - 128, 96 - 64) = 32 and a y gap of -32, so the distance is 32.
    const Value mob = client.mob.Get();
    // The mob itself and the client also count as -1, which sends them to the branch of
    // CompareVerbSources for the player's own things.
    if (source == mob || IsInside(mob, source) || source.Is(ValueTag::kClient)) return -1;
    const std::optional<MapPixelRect> box = GetAtomAbsPixelPos(source);
    const std::optional<MapPixelRect> mobBox = GetAtomAbsPixelPos(mob);
    if (box && mobBox) {
        if (box->z != mobBox->z) return kFarthest;
        const int gap = std::max(GapBetween(box->x, box->width, mobBox->x, mobBox->width),
                                 GapBetween(box->y, box->height, mobBox->y, mobBox->height));
        return std::clamp(gap, 0, kFarthest);
    }
    // Without a box on both sides there is no gap to measure: what holds the mob, or is shown to
    // the player, counts as touching, and the rest as farthest.
    return source == MobLocation(client) || PlaceIn(ShownObjects(client), source).has_value() ? 0 : kFarthest;
}

std::vector<Value> ContentsList(Value container) {
    std::vector<Value> items;
    ForEachInContents(GetContentsHeads(container), [&](const Movable& movable) { items.push_back(movable.self); });
    return items;
}

/// 1 when the first is earlier, -1 when the second is, 0 when neither is listed or both at once.
int CompareOrder(const std::vector<Value>& order, Value a, Value b) {
    const std::optional<size_t> placeA = PlaceIn(order, a);
    const std::optional<size_t> placeB = PlaceIn(order, b);
    if (!placeA || !placeB || *placeA == *placeB) return 0;
    return *placeA < *placeB ? 1 : -1;
}

int CompareVerbSources(ServerClient& client, Value a, Value b) {
    const int distanceA = SourceDistance(client, a);
    const int distanceB = SourceDistance(client, b);
    // Nearer wins, so what the player carries at -1 beats an object that touches the mob at 0.
    if (distanceA != distanceB) return distanceA < distanceB ? 1 : -1;
    const Value mob = client.mob.Get();
    if (distanceA >= 0) {
        // A 0 from CompareOrder means that this list cannot tell the two apart, so the contents of
        // the mob's turf are tried next. The order in which ShownObjects builds its list therefore
        // decides ties.
        if (const int order = CompareOrder(ShownObjects(client), a, b)) return order;
        const Value turf = MobLocation(client);
        return turf.Is(ValueTag::kTurf) ? CompareOrder(ContentsList(turf), a, b) : 0;
    }
    // Both are the player's own: the client yields to all, and the mob to what it carries.
    for (const Value last : {client.AsValue(), mob}) {
        if (a == last && b != last) return -1;
        if (b == last && a != last) return 1;
    }
    return CompareOrder(ContentsList(mob), a, b);
}

/// 1 takes the newer candidate `a`, -1 keeps the best so far, `b`.
int CompareWebCandidates(ServerClient& client, const WebCandidate& a, const WebCandidate& b) {
    // A candidate of another name never displaces the best so far, so among different names the
    // earliest that fits stays chosen.
    if (CandidateName(a) != CandidateName(b)) return -1;
    const bool isVerbA = a.kind == CandidateKind::kVerb;
    const bool isVerbB = b.kind == CandidateKind::kVerb;
    if (isVerbA != isVerbB) return isVerbA ? 1 : -1;
    // The flags are read in opposite senses. A source without kSourceFound wins first, as
    // StartWebCommand and ChooseCandidate both set that flag on sources they find themselves. When
    // both have it, kSourceFixed wins, so the player's own verb beats one found on a shown object.
    for (const CandidateFlag flag : {CandidateFlag::kSourceFound, CandidateFlag::kSourceFixed}) {
        const bool hasA = a.flags.Has(flag);
        const bool hasB = b.flags.Has(flag);
        if (hasA != hasB) return flag == CandidateFlag::kSourceFound ? (hasA ? -1 : 1) : (hasA ? 1 : -1);
    }
    // Sources that nothing tells apart leave the earlier candidate chosen: the line still runs.
    return CompareVerbSources(client, a.source.Get(), b.source.Get()) > 0 ? 1 : -1;
}

// The fitted arguments cover the first entries, so the check begins after them. With three entries
// and one fitted, the second and third must both be optional; with all fitted, the loop does not
// run.
bool ArgumentsAreComplete(const WebCandidate& candidate) {
    const std::vector<ArgEntry> entries = CandidateArgEntries(candidate);
    for (size_t index = candidate.fitted.size(); index < entries.size(); ++index) {
        if (!entries[index].IsOptional()) return false;
    }
    return true;
}

// Free text has no arguments to check, and a step needs no source but must still have its
// arguments.
bool CandidateFits(const WebCandidate& candidate) {
    if (candidate.kind == CandidateKind::kFreeText) return true;
    const bool hasSource = candidate.flags.Has({CandidateFlag::kSourceFixed, CandidateFlag::kSourceFound});
    if (candidate.kind == CandidateKind::kVerb && !hasSource) return false;
    return ArgumentsAreComplete(candidate);
}

/// The best of the candidates that fit, or none when none fits.
const WebCandidate* ChooseCandidate(ServerClient& client, WebCommand& command) {
    // Holds the name of the latest candidate found unfit. A later candidate that fits under
    // another name is rejected, while earlier ones are left alone: with A fitting, B unfit and C
    // fitting, in that order, C is rejected and A is chosen.
    std::optional<std::string> referenceName;
    for (WebCandidate& candidate : command.candidates) {
        if (candidate.flags.Has(CandidateFlag::kRejected)) continue;
        // A fixed source is kept as it stands. For other verbs the source is looked up now, after
        // the words have been read, and the flag must be set before CandidateFits, which turns
        // down a verb without a source.
        if (candidate.kind == CandidateKind::kVerb && !candidate.flags.Has(CandidateFlag::kSourceFixed)) {
            candidate.source = OwnedValue(GetVerbSource(client, candidate.verb));
            if (!candidate.source->IsNull()) candidate.flags.Set(CandidateFlag::kSourceFound);
        }
        if (!CandidateFits(candidate)) {
            candidate.flags.Set(CandidateFlag::kUnfit);
            referenceName = CandidateName(candidate);
        } else if (referenceName && CandidateName(candidate) != *referenceName) {
            candidate.flags.Set(CandidateFlag::kRejected);
        }
    }
    const WebCandidate* best = nullptr;
    for (const WebCandidate& candidate : command.candidates) {
        // Unfit candidates stay in the list with their flag; when nothing is left to choose,
        // ResolveWebCommand passes the whole record to the prompt stage.
        if (candidate.flags.Has({CandidateFlag::kUnfit, CandidateFlag::kRejected})) continue;
        if (!best || CompareWebCandidates(client, candidate, *best) > 0) best = &candidate;
    }
    return best;
}

}  // namespace

void ResolveWebCommand(WebCommand& command) {
    ServerClient* client = command.ticket.Find();
    if (!client) return;
    if (const WebCandidate* best = ChooseCandidate(*client, command)) {
        // `best` points into the record's own list, so the candidate is copied out and does not
        // depend on that list while it runs.
        const WebCandidate chosen = *best;
        return RunWebCandidate(*client, command.text, chosen);
    }
    // Set before the prompt stage, which receives the same record.
    command.isResolved = true;
    WebPromptStage(command);
}

namespace {

/// A line that has been read as far as it goes: resolved when someone waits for its outcome.
void FinishWebCommand(WebCommand& command) {
    // A completion that runs out of words ends here without running a verb or asking anything.
    if (!command.isCompletion) ResolveWebCommand(command);
}

/// The candidates that the first word may be, with the sources that need no naming.
void StartWebCommand(ServerClient& client, WebCommand& command) {
    // The first word is matched in part only when it is itself the word being completed. For "say
    // hel" the last word starts at 4 and the cursor is at 0, so "say" must match whole.
    const NameMatcher matcher = command.AtLastWord() ? NameMatcher::kPartial : NameMatcher::kWhole;
    FindVerbCandidates(client, matcher, command.Rest(), command.candidates);
    if (command.AtLastWord()) {
        // Keeps a completion from offering verbs that nothing within the player's reach could
        // supply.
        std::erase_if(command.candidates, [&](const WebCandidate& c) { return !CandidateHasSource(client, c); });
    }
    for (WebCandidate& candidate : command.candidates) {
        // For a completion the verbs and steps are themselves what the word may be, so they go
        // into args, which SendWebCompletion reads before AdvanceWebCommandWord clears them.
        if (command.isCompletion) {
            const ArgKind kind = candidate.kind == CandidateKind::kStep ? ArgKind::kStep : ArgKind::kVerb;
            command.args.push_back({.kind = kind, .text = CandidateName(candidate), .number = candidate.step});
        }
        if (candidate.kind != CandidateKind::kVerb) continue;
        // Looks at the player's own sources alone. A verb that only shown objects offer is left
        // without a source, so that a word of the line may name it or ChooseCandidate may find it.
        const Value source = OwnVerbSource(client, candidate.verb);
        if (!source.IsNull()) {
            candidate.source = OwnedValue(source);
            candidate.flags.Set({CandidateFlag::kSourceFixed, CandidateFlag::kSourceFound});
        }
    }
}

}  // namespace

// Puts the record at the head of the chain. A line that begins while another is being read, as in
// SendWebCompletion, stacks on top of it.
WebCommand::WebCommand(const ServerClient& client, std::string_view line)
    : ticket(client), text(WithoutTerminalControls(line)), older(std::exchange(newestCommand, this)) {}

// Takes the head off the chain, which is right only when records end newest first. Stack lifetime
// gives that order, and the deleted copy keeps a second record from unlinking the same entry.
WebCommand::~WebCommand() {
    newestCommand = older;
}

// Walks the whole chain, as an outer line still holds its values while an inner one is read. The
// visitor gets the slots themselves. A new field of WebCommand that holds a value must be added
// here, or the walk will miss it.
void VisitWebCommandValues(ValueVisitor& visitor) {
    const auto visitArgs = [&](std::vector<WebArg>& args) {
        for (WebArg& arg : args) visitor(arg.value.Slot());
    };
    for (WebCommand* command = newestCommand; command; command = command->older) {
        for (WebCandidate& candidate : command->candidates) {
            visitor(candidate.source.Slot());
            visitArgs(candidate.fitted);
        }
        visitArgs(command->args);
    }
}

// For a whole match `typed` may be the entire rest of the line, as StartWebCommand passes it.
bool MatchesName(NameMatcher matcher, std::string_view typed, std::string_view name) {
    return matcher == NameMatcher::kPartial ? TextContainsName(typed, name) : TextHasNameAt(typed, name);
}

// Lists map objects, then areas, then screen objects, then what the mob carries.
// CompareVerbSources breaks ties by this order, so changing it changes which object a verb runs
// on.
std::vector<Value> ShownObjects(ServerClient& client) {
    std::vector<Value> objects;
    if (WebClientState* state = WebStateOf(client)) {
        for (const WebMapObjs* records : {&state->objects, &state->areas}) {
            for (const WebMapObj& record : *records) objects.push_back(record.key);
        }
        for (const WebScreenObj& record : state->screens) objects.push_back(record.key);
    }
    for (const Value carried : ContentsList(client.mob.Get())) {
        if (std::ranges::find(objects, carried) == objects.end()) objects.push_back(carried);
    }
    // The browser's records can outlast their objects, so references that no longer exist are
    // dropped before a caller uses them.
    std::erase_if(objects, [](Value object) { return !ValueRefExists(object); });
    return objects;
}

Value ShownValueOf(ServerClient& client, uint32_t packed) {
    // The bits from kTagShift up are the value's tag and those below are its id. The number comes
    // from the browser, so the value is tested for existence before anything else is asked of it.
    constexpr uint32_t kIdMask = (1u << ObjectCode::kTagShift) - 1;
    const Value value{TagFromByte(static_cast<uint8_t>(packed >> ObjectCode::kTagShift)), packed & kIdMask};
    if (!ValueRefExists(value) || value.Is(ValueTag::kDeleted)) return kNullValue;
    // Tried first because it spares building the whole list of shown objects.
    if (WebClientKnowsObject(client.index, value)) return value;
    const std::vector<Value> shown = ShownObjects(client);
    return std::ranges::count(shown, value) > 0 ? value : kNullValue;
}

std::string ObjectName(Value object) {
    const PooledAppearance* appearance = GetValueAppearance(object);
    if (appearance && appearance->name != kNoId) return std::string(StringText(appearance->name));
    return ValueNameText(object);
}

bool OffersVerb(Value object, ProcId verb) {
    if (!CanHaveProcs(object)) return false;
    return std::ranges::count(IdArrayItems(OwnVerbs(object)), verb) > 0;
}

// Free text has no name and gives an empty string.
std::string CandidateName(const WebCandidate& candidate) {
    switch (candidate.kind) {
        case CandidateKind::kStep: return std::string(kStepWords[candidate.step]);
        case CandidateKind::kVerb: return std::string(ProcName(candidate.verb));
        default: return {};
    }
}

// The player's own source comes first. Otherwise, for a verb that allows it, the first usable
// object in the order of ShownObjects is taken, not the nearest.
Value GetVerbSource(ServerClient& client, ProcId verb) {
    const Value own = OwnVerbSource(client, verb);
    if (!own.IsNull() || !AllowsSourceInView(verb)) return own;
    std::vector<WebArg> found;
    FindVerbSources(client, NameMatcher::kPartial, "", 0, verb, found, 1);
    return found.empty() ? kNullValue : found.front().value.Get();
}

void FindVerbSources(ServerClient& client, NameMatcher matcher, std::string_view typed, uint32_t suffix, ProcId verb,
                     std::vector<WebArg>& out, size_t limit) {
    const Proc* record = GetProcRecord(verb);
    if (!record) return;
    // The limit counts what `out` already holds, so callers that want one match pass an empty
    // vector.
    const size_t most = limit == 0 ? 65535 : limit;
    for (const Value object : ShownObjects(client)) {
        if (out.size() >= most) return;
        // A suffix N picks the object whose packed reference is N, which tells apart objects of
        // the same name; 0 means that none was typed.
        if (suffix != 0 && PackValue(object) != suffix) continue;
        if (!OffersVerb(object, verb) || !MatchesName(matcher, typed, ObjectName(object))) continue;
        if (!CanUseVerbSource(client, object, *record)) continue;
        out.push_back({.kind = ArgKind::kValue, .value = OwnedValue(object)});
    }
}

void AdvanceWebCommandWord(WebCommand& command) {
    // Past the limit the cursor goes to the end, nothing is left to skip, and the test for an
    // unmoved cursor below finishes the line.
    if (++command.depth > kDeepestParse) command.cursor = command.text.size();
    // The answer must come before the cursor moves and args are cleared, since it is made from
    // both.
    if (command.isCompletion && command.AtLastWord() && SendWebCompletion(command)) return;
    command.previousCursor = command.cursor;
    command.cursor = command.text.size() - SkipCommandWordAndSpace(command.Rest()).size();
    ++command.wordIndex;
    command.indexSuffix = ParseNameIndexSuffix(FirstCommandWord(command.Rest()).text, 0);
    command.args.clear();
    // An unmoved cursor means that there was no word left to skip.
    if (command.cursor == command.previousCursor) return FinishWebCommand(command);
    // A completion may end in a space, so that its last word is empty. That word is still parsed,
    // to offer what could stand there; any other line finishes when nothing is left.
    const bool isLastWordOfCompletion = command.isCompletion && command.AtLastWord();
    if (command.Rest().empty() && !isLastWordOfCompletion) return FinishWebCommand(command);
    ParseWebCandidates(command);
}

void RunWebCommand(WebCommand& command) {
    ServerClient* client = command.ticket.Find();
    if (!client) return;
    if (command.candidates.empty()) StartWebCommand(*client, command);
    if (command.candidates.empty()) {
        // A line of no verb may still be the world's to read.
        if (!command.isCompletion) WebPromptStage(command);
        return;
    }
    AdvanceWebCommandWord(command);
}

void RunWebCommandText(ServerClient& client, std::string_view text) {
    const ClientTicket ticket(client);
    // Text after a NUL is ignored.
    text = text.substr(0, text.find('\0'));
    while (!text.empty()) {
        const size_t end = std::min(text.find_first_of(kLineEnds), text.size());
        const std::string line(text.substr(0, end));
        // Steps over the one character that ended the line, or to the end when there was none.
        // "north\r\nsay hi" gives "north", then an empty line between CR and LF that is skipped,
        // then "say hi".
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty()) continue;
        // Looked up again for each line, as the line before may have dropped the client; the
        // remaining lines are then given up.
        ServerClient* alive = ticket.Find();
        if (!alive) return;
        WebCommand command(*alive, line);
        RunWebCommand(command);
    }
}

}  // namespace orvak::server
