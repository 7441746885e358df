/*
 * Holds the lines of the current stat panel, the panel names and the verb lists, and tells the
 * front end when they change. Lines are edited by index, and `RecalcStatValue` derives what each
 * shows from its object; edits mostly set change flags, and `Notify` passes the news on. A choice
 * of panel goes the other way: `SetCurStatPanel` drops the lines, steps `panelSerial` and sends
 * both index and serial, after which `StartStatUpdate` turns away updates with another serial. The
 * index one past the last panel name stands for the verb panel.
 */
#include "client/stat_panels.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "api/zalk_client.h"
#include "client/commands/cmd_parser.h"
#include "client/commands/command_questions.h"
#include "client/commands/command_queue.h"
#include "client/front_end.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/format.h"

namespace orvak::client {

namespace {

/// Out-of-range notices of lines that are added or removed, at most this many of each in the process.
constexpr int kMostRangeNotices = 10;
int addRangeNotices = 0;
int deleteRangeNotices = 0;

// Doubles as the bound on the number of lines: with at most 65535 of them the highest index is
// 65534, so this value never names a real line.
constexpr uint16_t kNoLine = 0xFFFF;
/// A line of this kind links to another panel: removing it changes the panels.
constexpr auto kPanelLinkKind = static_cast<CidKind>(19);
/// Icons are shown in the panels when this bit of the display effects is set.
constexpr uint8_t kPanelIconsBit = 0x4;

bool IsPlayingState(PromptState state) {
    return state == PromptState::kPlaying || state == PromptState::kTelnet || state == PromptState::kIrc;
}

ObjectCode ToObjectCode(Cid cid) {
    return {static_cast<ObjectCodeKind>(CidToServerRefType(cid.kind)), CidToServerRefId(cid)};
}

/// Whether the text reads completely as exactly that number.
bool TextIsNumber(std::string_view text, float number) {
    float parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    return error == std::errc() && end == text.data() + text.size() && parsed == number;
}

// Assigns only when the value differs and says whether it did, so that callers mark a change only
// for a real one. Both arguments must have exactly the same type, hence the explicit
// `uint32_t{...}` and `std::optional<...>` at the calls.
template <typename T>
bool Replace(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

}  // namespace

KWStat::KWStat(ZalkClientCore& client) : client(client) {
    Init();
}

// Clears the change flags along with the data, whereas the `Free` methods that drop lines and
// panel names set them.
void KWStat::Init() {
    lines.clear();
    statObject = Cid::Null();
    panelNames.clear();
    currentPanel = 0;
    panelsChanged = false;
    linesChanged = false;
    statObjectSet = false;
    verbNames.clear();
    verbCategories.clear();
    updateRunning = false;
    frontEndShowsStats = true;
    frontEndShowsVerbs = true;
    panelSerial = 0;
    verbsExist = false;
    showVerbPanel = false;
}

// Empties the contents only: the serial, the visibility flags and the verb settings stay as they
// are, unlike in `Init`.
void KWStat::FreeStats() {
    FreeCurrentPanel();
    FreeStatPanels();
    FreeVerbPanel();
    statObject = Cid::Null();
    client.world.lists.panels.clear();
}

uint16_t KWStat::AddGetStat(std::string_view name, uint16_t index) {
    if (index < lines.size() && lines[index].name == name) return index;
    const size_t oldCount = lines.size();
    if (oldCount >= kNoLine) {
        FrontEndPuts("Out of memory!\n");
        lines.clear();
        return kNoLine;
    }
    KWStatLine line{.name = std::string(name)};
    if (index < oldCount) {
        lines.insert(lines.begin() + index, std::move(line));
    } else {
        lines.push_back(std::move(line));
        // A line just past the end is the next one; only one further out is out of range.
        if (index > oldCount && addRangeNotices < kMostRangeNotices) {
            ++addRangeNotices;
            ClientPrintf("AddStat(%hu) out of bounds (%hu)\n", index, static_cast<uint16_t>(lines.size()));
        }
        index = static_cast<uint16_t>(lines.size() - 1);
    }
    SetStatLinesChanged();
    return index;
}

void KWStat::AddStat(std::string_view name, std::optional<std::string_view> value, Cid object, uint16_t index) {
    const uint16_t at = AddGetStat(name, index);
    if (at == kNoLine) return;
    KWStatLine& line = lines[at];
    line.value = value ? std::optional<std::string>(*value) : std::nullopt;
    line.object = object;
    SetStatLinesChanged();
    // Comes last because it works from the object and value just stored; for an object other than
    // a literal text or a number, its name replaces the value given.
    RecalcStatValue(line);
}

void KWStat::DelStat(uint16_t index) {
    if (index >= lines.size()) {
        if (deleteRangeNotices < kMostRangeNotices) {
            ++deleteRangeNotices;
            ClientPrintf("DelStat(%hu) out of bounds (%hu)\n", index, static_cast<uint16_t>(lines.size()));
        }
        return;
    }
    if (lines[index].object.kind == kPanelLinkKind) panelsChanged = true;
    lines.erase(lines.begin() + index);
    SetStatLinesChanged();
}

// Brings value, suffix and icon in line with the object. A literal text keeps its value, a number
// keeps a text that already reads as that number, and anything else takes the object's name.
void KWStat::RecalcStatValue(KWStatLine& line) {
    ClientWorld& world = client.world;
    const auto noSuffixOrIcon = [&] {
        if (line.suffix) {
            line.suffix.reset();
            SetStatLinesChanged();
        }
        if (Replace(line.icon, uint32_t{Cid::kNoIndex})) SetStatLinesChanged();
    };
    switch (line.object.kind) {
        case CidKind::kLiteralText: return noSuffixOrIcon();
        case CidKind::kNumber: {
            float number = 0;
            // The index carries the bits of a float, so they are copied rather than converted:
            // 0x3F800000 is 1, not 1065353216.
            std::memcpy(&number, &line.object.index, sizeof number);
            // For the number 5 a value of "5.0" stays as it was given, while "5 " or "five"
            // becomes "5".
            if (!line.value || line.value->empty() || !TextIsNumber(*line.value, number)) {
                line.value = StrFormat("%.6g", static_cast<double>(number));
                SetStatLinesChanged();
            }
            return noSuffixOrIcon();
        }
        default: break;
    }
    if (Replace(line.value, std::optional<std::string>(ClientGetCidName(world, line.object)))) SetStatLinesChanged();
    // The suffix goes with the name: of the look that names the object, which may be its fallback or an image.
    std::optional<std::string> suffix = GetCidSuffix(world, line.object);
    // An empty suffix is stored as none, so that the comparison sees no change between the two.
    if (suffix->empty()) suffix.reset();
    if (Replace(line.suffix, std::move(suffix))) SetStatLinesChanged();
    const ClientAppearance* look = world.Appearances().Get(GetCidAppearance(world, line.object));
    if (client.effects.Effective() & kPanelIconsBit) {
        if (Replace(line.icon, look ? look->icon : uint32_t{Cid::kNoIndex})) SetStatLinesChanged();
    }
}

// After a panel change has moved `panelSerial` from 4 to 5, an update numbered 4 is refused and
// leaves `updateRunning` alone. Serial 0 is accepted at any time and starts the count again at 1.
bool KWStat::StartStatUpdate(uint8_t serial) {
    if (serial != 0 && panelSerial != 0 && serial != panelSerial) return false;
    if (serial == 0) panelSerial = 1;
    updateRunning = true;
    return true;
}

void KWStat::AddStatPanel(std::string_view name, uint16_t index, uint16_t count) {
    // Names come one at a time with the total. A different total means a new list: going from two
    // panels to three drops both names, the button lines and the current panel, then makes three
    // empty names to be filled by index.
    if (count != panelNames.size()) {
        FreeStatPanels();
        panelNames.assign(count, std::string());
    }
    if (index < panelNames.size()) panelNames[index] = name;
    panelsChanged = true;
}

// Takes over a panel without sending anything; the old lines go first, as they belong to the panel
// before.
void KWStat::CurStatPanelIs(uint16_t index) {
    FreeCurrentPanel();
    currentPanel = index;
    panelsChanged = true;
}

void KWStat::FreeStatPanels() {
    objectLine = {};
    locationLine = {};
    playerLine = {};
    if (!panelNames.empty()) {
        panelNames.clear();
        panelsChanged = true;
    }
    currentPanel = 0;
}

void KWStat::FreeCurrentPanel() {
    if (lines.empty()) return;
    lines.clear();
    SetStatLinesChanged();
}

void KWStat::FreeVerbPanel() {
    verbNames.clear();
    verbCategories.clear();
}

void KWStat::StatCidIs(Cid object) {
    statObject = object;
    statObjectSet = true;
}

// Counterpart of `GetCurrentPanelName`, which gives no name for the verb panel. No name thus
// selects the index past the last panel, wherever that now is: 3 among three panels, 4 among four.
// A name that is gone selects the first panel.
void KWStat::RestoreCurrentPanel(const std::optional<std::string>& name) {
    if (!name) {
        currentPanel = static_cast<int32_t>(panelNames.size());
        return;
    }
    const auto found = std::ranges::find(panelNames, *name);
    currentPanel = found == panelNames.end() ? 0 : static_cast<int32_t>(found - panelNames.begin());
}

std::optional<std::string> KWStat::GetCurrentPanelName() const {
    if (currentPanel < 0 || static_cast<size_t>(currentPanel) >= panelNames.size()) return std::nullopt;
    return panelNames[static_cast<size_t>(currentPanel)];
}

Cid KWStat::GetPlayerCid() const {
    const uint32_t mob = client.world.playerMob;
    return mob == kNoClientId ? Cid::Null() : MakeMobCid(mob);
}

void KWStat::SetCurStatPanel(uint16_t index) {
    if (!IsPlayingState(client.console.State())) return;
    if (updateRunning) {
        InternalBugPrinter("SetCurStatPanel() called during stat update.\n");
        return;
    }
    FreeCurrentPanel();
    // Steps before the message is built, so that it carries the new serial. 255 goes to 1, since
    // `StartStatUpdate` treats 0 as matching everything.
    panelSerial = panelSerial == 255 ? 1 : static_cast<uint8_t>(panelSerial + 1);
    currentPanel = index;
    const std::optional<std::string> name = GetCurrentPanelName();
    client.connection.Send(to_server::StatPanel{index, panelSerial, name ? std::string_view(*name) : ""});
    if (index == panelNames.size()) {
        frontEndShowsVerbs = true;
        // Set by hand, because `RefreshVerbPanel` sets it only when the lists differ from those
        // stored.
        verbPanelChanged = true;
        RefreshVerbPanel();
    } else {
        frontEndShowsStats = true;
    }
}

void KWStat::SetCurStatCid(Cid object) {
    switch (object.kind) {
        case CidKind::kNone:
        case CidKind::kNullReference: return;
        case CidKind::kMob:
        case CidKind::kObj:
        case CidKind::kArea:
            // A mob, object or area without an index is dropped in silence; the turf kinds below
            // are sent without this test.
            if (object.index == Cid::kNoIndex) return;
            [[fallthrough]];
        case CidKind::kTurf:
        case CidKind::kTurfIndex: client.connection.Send(to_server::StatObject{ToObjectCode(object)}); return;
        default: ClientPrintf("Unexpected type (%hu) in SetCurStatCid()\n", static_cast<uint16_t>(object.kind)); return;
    }
}

void KWStat::RefreshStatButtons() {
    objectLine.object = statObject;
    playerLine.object = GetPlayerCid();
    // The location line keeps the object it has; only its text and icon are worked out again here.
    for (KWStatLine* line : {&objectLine, &locationLine, &playerLine}) RecalcStatValue(*line);
}

void KWStat::RefreshStatCids() {
    RefreshStatButtons();
    for (KWStatLine& line : lines) RecalcStatValue(line);
    if (linesChanged) Notify();
}

void KWStat::RefreshStats() {
    Sweep();
    Notify();
}

void KWStat::Notify() {
    client.owner.RefreshStatPanels_CIO();
}

void KWStat::StatRegisterNewIcon(uint32_t resource) {
    const auto shows = [resource](const KWStatLine& line) { return line.icon == resource; };
    // The resource number in the line stays the same when its icon arrives, so `RecalcStatValue`
    // would see no difference and the change is marked here.
    if (std::ranges::any_of(lines, shows) || shows(objectLine) || shows(locationLine) || shows(playerLine)) {
        SetStatLinesChanged();
    }
}

// Rebuilds the world's list of objects that the panels refer to from scratch, so an object whose
// line has gone drops out at the next call.
void KWStat::Sweep() {
    std::vector<Cid>& roots = client.world.lists.panels;
    roots = {statObject, objectLine.object, locationLine.object, playerLine.object};
    for (const KWStatLine& line : lines) roots.push_back(line.object);
    std::erase_if(roots, [](Cid cid) { return cid.IsNull(); });
}

// Lists the verbs afresh and compares them by text with those stored, so an unchanged list costs
// no notice. A hidden verb panel gives empty lists, which clears what was shown. Name and category
// of a verb share one index in the two lists.
void KWStat::RefreshVerbPanel() {
    if (!frontEndShowsVerbs) return;
    std::vector<std::string> names;
    std::vector<std::string> categories;
    if (showVerbPanel) {
        for (NamedCommand& verb : ListCidNames(client, ListPlayerVerbs(client))) {
            names.push_back(std::move(verb.name));
            categories.push_back(std::move(verb.category));
        }
    }
    const auto same = [](const std::vector<std::shared_ptr<const std::string>>& stored,
                         const std::vector<std::string>& listed) {
        return std::ranges::equal(stored, listed, {}, [](const auto& text) { return *text; });
    };
    if (same(verbNames, names) && same(verbCategories, categories)) return;
    FreeVerbPanel();
    for (std::string& name : names) verbNames.push_back(std::make_shared<const std::string>(std::move(name)));
    for (std::string& category : categories) {
        verbCategories.push_back(std::make_shared<const std::string>(std::move(category)));
    }
    verbPanelChanged = true;
    Notify();
}

void KWStat::ServerSet_show_verb_panel(bool show) {
    if (!Replace(showVerbPanel, show)) return;
    // Set ahead of the refresh, which may notify the front end at once.
    panelsChanged = true;
    RefreshVerbPanel();
}

void KWStat::VerbsExist(bool exist) {
    if (!Replace(verbsExist, exist)) return;
    panelsChanged = true;
    RefreshVerbPanel();
}

void KWStat::SetFrontendVerbsAreVisible(bool visible) {
    const bool turnsOn = visible && !frontEndShowsVerbs;
    // Stored before the refresh, which returns early while this flag is false. Changes missed
    // while the panel was hidden are picked up then.
    frontEndShowsVerbs = visible;
    if (turnsOn) RefreshVerbPanel();
}

void KWStat::SetFrontendStatsAreVisible(bool visible) {
    const bool turnsOn = visible && !frontEndShowsStats;
    frontEndShowsStats = visible;
    if (!turnsOn) return;
    panelsChanged = true;
    SetStatLinesChanged();
    Notify();
}

void KWStat::InitFrontEnd() {
    panelsChanged = true;
    SetStatLinesChanged();
    // Emptying the stored lists makes the refresh find a difference whenever there are verbs to
    // show, so they are announced again even if they are the same.
    FreeVerbPanel();
    RefreshVerbPanel();
}

}  // namespace orvak::client
