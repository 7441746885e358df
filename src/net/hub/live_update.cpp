// The live update: lines from the hub that say who of the user's friends is online and where, which worlds and games
// are live, and whom the user has made a friend or a foe. Foes are kept banned from the worlds that the user hosts.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "net/hub/hub_link.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kBanSet = ConfigSetEnum::kKeyBan;
constexpr char kPagerBanReason[] = "reason=pager+ban";
constexpr char kBanRemoved[] = "Removed '%s' from the list of users banned from logging in to games you host.\n";

/// Walks the lines of a text. A line is known with or without its line break.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text(text) { Measure(0); }

    bool AtEnd() const { return start >= text.size(); }
    /// Moves past the prefix when the line begins with it.
    bool Match(std::string_view prefix) {
        if (!Line().starts_with(prefix)) return false;
        start += prefix.size();
        return true;
    }
    bool StartsWith(std::string_view prefix) const { return Line().starts_with(prefix); }
    /// From the cursor to the end of the line.
    std::string Rest() const { return std::string(Line()); }
    /// Whether the rest of the line is exactly `word` and the line has its break.
    bool RestIsWordAndBreak(std::string_view word) const { return Line() == word && end < text.size(); }
    void Next() { Measure(end < text.size() ? end + 1 : end); }
    std::string_view WholeLine() const { return text.substr(lineStart, end - lineStart); }

private:
    std::string_view Line() const { return text.substr(start, end - start); }
    void Measure(size_t from) {
        start = lineStart = from;
        end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
    }

    std::string_view text;
    size_t lineStart = 0;
    size_t start = 0;
    size_t end = 0;
};

uint32_t Decimal(const std::string& text) {
    return static_cast<uint32_t>(ParseInt64(text).value);
}

uint32_t Hexadecimal(const std::string& text) {
    return ParseU32(text, 16).value;
}

/// A sub-line of a block and what it fills.
struct SubLine {
    std::string_view prefix;
    std::function<void(LiveEntry&, LineCursor&)> fill;
};

std::function<void(LiveEntry&, LineCursor&)> Text(std::string LiveEntry::*field) {
    return [field](LiveEntry& entry, LineCursor& cursor) { entry.*field = cursor.Rest(); };
}

std::function<void(LiveEntry&, LineCursor&)> Number(uint32_t LiveEntry::*field) {
    return [field](LiveEntry& entry, LineCursor& cursor) { entry.*field = Decimal(cursor.Rest()); };
}

void FillWorldId(LiveEntry& entry, LineCursor& cursor) {
    entry.worldId = Hexadecimal(cursor.Rest());
}

void FillSharedId(LiveEntry& entry, LineCursor& cursor) {
    entry.worldId = entry.id = Hexadecimal(cursor.Rest());
}

void FillDownload(LiveEntry& entry, LineCursor& cursor) {
    if (cursor.RestIsWordAndBreak("yes")) entry.flags |= LiveEntry::kDownload;
}

void FillWaiting(LiveEntry& entry, LineCursor& cursor) {
    if (cursor.RestIsWordAndBreak("yes")) entry.flags |= LiveEntry::kWaiting;
    if (cursor.RestIsWordAndBreak("only")) entry.flags |= LiveEntry::kWaiting | LiveEntry::kWaitingOnly;
}

const std::vector<SubLine>& PersonLines() {
    static const std::vector<SubLine> lines = {
        {"at: ", Text(&LiveEntry::at)},           {"world: ", Text(&LiveEntry::world)},
        {"status: ", Text(&LiveEntry::status)},   {"id: ", Number(&LiveEntry::id)},
        {"desc: ", Text(&LiveEntry::desc)},       {"world id: ", FillWorldId},
        {"world host: ", Text(&LiveEntry::host)},
    };
    return lines;
}

const std::vector<SubLine>& GameLines() {
    static const std::vector<SubLine> lines = {
        {"game id: ", FillSharedId},
        {"game name: ", Text(&LiveEntry::world)},
        {"watchers: ", Number(&LiveEntry::watchers)},
        {"waiters: ", Number(&LiveEntry::waiters)},
        {"download: ", FillDownload},
        {"play: ", Text(&LiveEntry::play)},
        {"waiting: ", FillWaiting},
    };
    return lines;
}

const std::vector<SubLine>& WorldLines() {
    static const std::vector<SubLine> lines = {
        {"at: ", Text(&LiveEntry::at)},
        {"world id: ", FillSharedId},
        {"world: ", Text(&LiveEntry::world)},
        {"status: ", Text(&LiveEntry::status)},
        {"players: ", Number(&LiveEntry::players)},
        {"host: ", Text(&LiveEntry::host)},
        {"world_flags: ", Number(&LiveEntry::worldFlags)},
        {"download: ", FillDownload},
    };
    return lines;
}

/// Reads the block after an opening line; the cursor ends on the first line that is not the block's.
LiveEntry ReadBlock(LineCursor& cursor, const std::vector<SubLine>& subLines) {
    LiveEntry entry;
    entry.name = cursor.Rest();
    cursor.Next();
    while (!cursor.AtEnd()) {
        const SubLine* found = nullptr;
        for (const SubLine& line : subLines) {
            if (cursor.StartsWith(line.prefix)) {
                found = &line;
                break;
            }
        }
        if (!found) break;
        cursor.Match(found->prefix);
        found->fill(entry, cursor);
        cursor.Next();
    }
    return entry;
}

/// Reads an optional line with a number after a removal line.
uint32_t OptionalNumber(LineCursor& cursor, std::string_view prefix, bool hexadecimal) {
    if (cursor.AtEnd() || !cursor.Match(prefix)) return 0;
    const std::string text = cursor.Rest();
    cursor.Next();
    return hexadecimal ? Hexadecimal(text) : Decimal(text);
}

std::string LiveAlert(const std::vector<std::string>& names) {
    std::string text;
    for (size_t index = 0; index < names.size(); ++index) {
        if (index > 0) text += index + 1 == names.size() ? ", and " : ", ";
        text += names[index];
    }
    return text + (names.size() == 1 ? " is live!" : " are live!");
}

}  // namespace

void WendaxClient::ClearWorldLists() {
    worldList.Clear();
    gameList.Clear();
}

void WendaxClient::ClearLiveLists(bool keep) {
    keepLookups = keep;
    listsValid = false;
    ClearWorldLists();
    peopleList.Clear();
    if (!keep) lookupList.Clear();
    friendSet.Clear();
    cofriendSet.Clear();
    foeSet.Clear();
}

void WendaxClient::RemoveBan(std::string_view name) {
    if (!DelUserConfig(ToCkeyPreserveCase(name), kBanSet)) return;
    Puts(StrFormat(kBanRemoved, std::string(name).c_str()));
    banListChanged = true;
}

bool WendaxClient::MarkFriend(std::string_view name, bool cofriend) {
    bool changed = friendSet.Set(name, true);
    changed |= cofriend ? cofriendSet.Set(name, true) : cofriendSet.Remove(name);
    changed |= foeSet.Remove(name);
    RemoveBan(name);
    return changed;
}

bool WendaxClient::MarkFoe(std::string_view name) {
    bool changed = friendSet.Remove(name);
    changed |= cofriendSet.Remove(name);
    changed |= foeSet.Set(name, true);
    const std::string key = ToCkeyPreserveCase(name);
    if (!FindConfig(key, kBanSet)) {
        SetUserConfig(key, kPagerBanReason, kBanSet);
        banListChanged = true;
    }
    return changed;
}

bool WendaxClient::UnmarkFoe(std::string_view name) {
    const bool changed = foeSet.Remove(name);
    RemoveBan(name);
    return changed;
}

bool WendaxClient::UnmarkFriend(std::string_view name) {
    return friendSet.Remove(name);
}

void WendaxClient::ParseLiveUpdate(std::string_view text) {
    TraceCheckpoint();
    const RefPtr keepAlive(this);
    LiveUpdate(text);
    bool clearing = false;
    bool lookup = false;
    bool setsChanged = false;

    const auto keepFriend = [&](const std::string& name) {
        lookupList.MoveNamed(name, peopleList, clearing);
        for (LiveEntry& entry : peopleList.Items()) {
            if (entry.name == name && entry.mark == LiveEntry::Mark::kStale) entry.mark = LiveEntry::Mark::kNone;
        }
    };

    LineCursor cursor(text);
    while (!cursor.AtEnd()) {
        if (cursor.Match("clear:")) {
            clearing = true;
            ClearWorldLists();
            friendSet.Clear();
            cofriendSet.Clear();
            foeSet.Clear();
            keepLookups = true;
            peopleList.MarkAll(LiveEntry::Mark::kStale);
        } else if (cursor.Match("clear worlds:")) {
            ClearWorldLists();
        } else if (cursor.Match("clear guild: ")) {
        } else if (cursor.Match("guild: ")) {
            if (std::atoi(cursor.Rest().c_str()) == 1) ListsChanged();
        } else if (cursor.Match("friend: ")) {
            lookup = false;
            const std::string name = cursor.Rest();
            keepFriend(name);
            setsChanged |= MarkFriend(name, false);
        } else if (cursor.Match("cofriend: ")) {
            lookup = false;
            const std::string name = cursor.Rest();
            keepFriend(name);
            setsChanged |= MarkFriend(name, true);
        } else if (cursor.Match("unfriend: ")) {
            lookup = false;
            setsChanged |= UnmarkFriend(cursor.Rest());
        } else if (cursor.Match("foe: ")) {
            lookup = false;
            setsChanged |= MarkFoe(cursor.Rest());
        } else if (cursor.Match("unfoe: ")) {
            lookup = false;
            setsChanged |= UnmarkFoe(cursor.Rest());
        } else if (cursor.Match("lookup:")) {
            lookup = true;
        } else if (cursor.Match("offline: ")) {
            const std::string name = cursor.Rest();
            cursor.Next();
            const uint32_t id = OptionalNumber(cursor, "id: ", false);
            lookupList.RemoveAll(name, 0);
            peopleList.RemoveAll(name, id);
            continue;
        } else if (cursor.Match("online: ")) {
            LiveEntry entry = ReadBlock(cursor, PersonLines());
            entry.key = ToCkey(entry.name);
            if (lookup) {
                lookupList.Insert(std::move(entry));
            } else {
                lookupList.MoveNamed(entry.name, peopleList, clearing);
                const std::string name = entry.name;
                const uint32_t id = entry.id;
                const bool known = peopleList.Insert(std::move(entry));
                if (!known) {
                    for (LiveEntry& inserted : peopleList.Items()) {
                        if (inserted.name == name && inserted.id == id) inserted.mark = LiveEntry::Mark::kNew;
                    }
                }
            }
            continue;
        } else if (cursor.Match("game: ")) {
            lookup = false;
            LiveEntry entry = ReadBlock(cursor, GameLines());
            if (entry.worldId != 0 && !entry.world.empty()) gameList.Insert(std::move(entry));
            continue;
        } else if (cursor.Match("ungame: ")) {
            lookup = false;
            const std::string name = cursor.Rest();
            cursor.Next();
            gameList.Remove(name, OptionalNumber(cursor, "game id: ", true));
            continue;
        } else if (cursor.Match("world offline: ")) {
            lookup = false;
            const std::string name = cursor.Rest();
            cursor.Next();
            worldList.RemoveAll(name, OptionalNumber(cursor, "world id: ", false));
            continue;
        } else if (cursor.Match("world online: ")) {
            lookup = false;
            worldList.Insert(ReadBlock(cursor, WorldLines()));
            continue;
        } else if (cursor.Match("delfile: ")) {
            lookup = false;
            cursor.Next();
        } else if (cursor.Match("hubfile: ")) {
            lookup = false;
            cursor.Next();
            while (!cursor.AtEnd() && (cursor.StartsWith("title: ") || cursor.StartsWith("desc: ") ||
                                       cursor.StartsWith("status: ") || cursor.StartsWith("url: "))) {
                cursor.Next();
            }
            continue;
        } else {
            InternalBugPrinter("Unexpected live update info: %s\n", std::string(cursor.WholeLine()).c_str());
        }
        cursor.Next();
    }

    peopleList.RemoveMarked(LiveEntry::Mark::kStale);
    std::vector<std::string> newNames;
    for (LiveEntry& entry : peopleList.Items()) {
        if (entry.mark != LiveEntry::Mark::kNew) continue;
        entry.mark = LiveEntry::Mark::kNone;
        newNames.push_back(entry.name);
    }
    if (!newNames.empty()) PagerAlert(LiveAlert(newNames), static_cast<int32_t>(newNames.size()));
    LoginStateChanged(setsChanged ? 1 : 0);
    if (banListChanged) {
        banListChanged = false;
        WriteConfig();
    }
}

}  // namespace orvak
