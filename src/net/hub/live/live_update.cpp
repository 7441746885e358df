// The live update: lines from the hub that say who of the user's friends is online and where, which worlds and games
// are live, and whom the user has made a friend or a foe. Each kind of line is a row of one table.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "net/hub/live/live_lists.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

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

}  // namespace

/// Reads one update. A row names the start of a kind of line, what it does with the lookup mark, and its action.
class LiveLists::UpdateReader {
public:
    UpdateReader(LiveLists& lists, const LiveListEvents& events, std::string_view text)
        : lists(lists), events(events), cursor(text) {}

    LiveUpdateOutcome ReadAll();

private:
    /// What a line does with the mark that sends the "online:" blocks after it to the lookup list.
    enum class Lookup : uint8_t { kKeeps, kEnds, kBegins };
    /// Where an action leaves the cursor: on its own line, or already past its block.
    enum class Moves : uint8_t { kToNextLine, kItself };

    struct Row {
        std::string_view prefix;
        Lookup lookup;
        Moves moves;
        void (UpdateReader::*read)();
    };
    static const Row kRows[];

    void ReadLine();
    void Clear();
    void ClearWorlds() { lists.ClearWorlds(); }
    void Nothing() {}
    void Guild();
    void Friend() { AddFriend(false); }
    void Cofriend() { AddFriend(true); }
    void AddFriend(bool cofriend);
    void Unfriend() { outcome.setsChanged |= lists.UnmarkFriend(cursor.Rest()); }
    void Foe() { outcome.setsChanged |= lists.MarkFoe(cursor.Rest()); }
    void Unfoe() { outcome.setsChanged |= lists.UnmarkFoe(cursor.Rest(), events.notice); }
    void Offline();
    void Online();
    void Game();
    void Ungame();
    void WorldOffline();
    void WorldOnline() { lists.worlds.Insert(ReadBlock(cursor, WorldLines())); }
    void DeletedFile() { cursor.Next(); }
    void HubFile();
    /// Keeps a friend's places, which a clearing marked stale.
    void KeepFriend(const std::string& name);
    void CollectNewlyOnline();

    LiveLists& lists;
    const LiveListEvents& events;
    LineCursor cursor;
    bool clearing = false;
    bool lookup = false;
    LiveUpdateOutcome outcome;
};

const LiveLists::UpdateReader::Row LiveLists::UpdateReader::kRows[] = {
    {"clear:", Lookup::kKeeps, Moves::kToNextLine, &UpdateReader::Clear},
    {"clear worlds:", Lookup::kKeeps, Moves::kToNextLine, &UpdateReader::ClearWorlds},
    {"clear guild: ", Lookup::kKeeps, Moves::kToNextLine, &UpdateReader::Nothing},
    {"guild: ", Lookup::kKeeps, Moves::kToNextLine, &UpdateReader::Guild},
    {"friend: ", Lookup::kEnds, Moves::kToNextLine, &UpdateReader::Friend},
    {"cofriend: ", Lookup::kEnds, Moves::kToNextLine, &UpdateReader::Cofriend},
    {"unfriend: ", Lookup::kEnds, Moves::kToNextLine, &UpdateReader::Unfriend},
    {"foe: ", Lookup::kEnds, Moves::kToNextLine, &UpdateReader::Foe},
    {"unfoe: ", Lookup::kEnds, Moves::kToNextLine, &UpdateReader::Unfoe},
    {"lookup:", Lookup::kBegins, Moves::kToNextLine, &UpdateReader::Nothing},
    {"offline: ", Lookup::kKeeps, Moves::kItself, &UpdateReader::Offline},
    {"online: ", Lookup::kKeeps, Moves::kItself, &UpdateReader::Online},
    {"game: ", Lookup::kEnds, Moves::kItself, &UpdateReader::Game},
    {"ungame: ", Lookup::kEnds, Moves::kItself, &UpdateReader::Ungame},
    {"world offline: ", Lookup::kEnds, Moves::kItself, &UpdateReader::WorldOffline},
    {"world online: ", Lookup::kEnds, Moves::kItself, &UpdateReader::WorldOnline},
    {"delfile: ", Lookup::kEnds, Moves::kToNextLine, &UpdateReader::DeletedFile},
    {"hubfile: ", Lookup::kEnds, Moves::kItself, &UpdateReader::HubFile},
};

LiveUpdateOutcome LiveLists::UpdateReader::ReadAll() {
    while (!cursor.AtEnd()) ReadLine();
    lists.people.RemoveMarked(LiveEntry::Mark::kStale);
    CollectNewlyOnline();
    return std::move(outcome);
}

void LiveLists::UpdateReader::ReadLine() {
    for (const Row& row : kRows) {
        if (!cursor.Match(row.prefix)) continue;
        if (row.lookup != Lookup::kKeeps) lookup = row.lookup == Lookup::kBegins;
        (this->*row.read)();
        if (row.moves == Moves::kToNextLine) cursor.Next();
        return;
    }
    InternalBugPrinter("Unexpected live update info: %s\n", std::string(cursor.WholeLine()).c_str());
    cursor.Next();
}

void LiveLists::UpdateReader::Clear() {
    clearing = true;
    lists.ClearWorlds();
    lists.friends.Clear();
    lists.cofriends.Clear();
    lists.foes.Clear();
    lists.keepLookups = true;
    lists.people.MarkAll(LiveEntry::Mark::kStale);
}

void LiveLists::UpdateReader::Guild() {
    if (std::atoi(cursor.Rest().c_str()) == 1 && events.guildChanged) events.guildChanged();
}

void LiveLists::UpdateReader::KeepFriend(const std::string& name) {
    lists.lookups.MoveNamed(name, lists.people, clearing);
    for (LiveEntry& entry : lists.people.Items()) {
        if (entry.name == name && entry.mark == LiveEntry::Mark::kStale) entry.mark = LiveEntry::Mark::kNone;
    }
}

void LiveLists::UpdateReader::AddFriend(bool cofriend) {
    const std::string name = cursor.Rest();
    KeepFriend(name);
    outcome.setsChanged |= lists.MarkFriend(name, cofriend, events.notice);
}

void LiveLists::UpdateReader::Offline() {
    const std::string name = cursor.Rest();
    cursor.Next();
    const uint32_t id = OptionalNumber(cursor, "id: ", false);
    lists.lookups.RemoveAll(name, 0);
    lists.people.RemoveAll(name, id);
}

void LiveLists::UpdateReader::Online() {
    LiveEntry entry = ReadBlock(cursor, PersonLines());
    entry.key = ToCkey(entry.name);
    if (lookup) {
        lists.lookups.Insert(std::move(entry));
        return;
    }
    lists.lookups.MoveNamed(entry.name, lists.people, clearing);
    const std::string name = entry.name;
    const uint32_t id = entry.id;
    if (lists.people.Insert(std::move(entry))) return;
    for (LiveEntry& inserted : lists.people.Items()) {
        if (inserted.name == name && inserted.id == id) inserted.mark = LiveEntry::Mark::kNew;
    }
}

void LiveLists::UpdateReader::Game() {
    LiveEntry entry = ReadBlock(cursor, GameLines());
    if (entry.worldId != 0 && !entry.world.empty()) lists.games.Insert(std::move(entry));
}

void LiveLists::UpdateReader::Ungame() {
    const std::string name = cursor.Rest();
    cursor.Next();
    lists.games.Remove(name, OptionalNumber(cursor, "game id: ", true));
}

void LiveLists::UpdateReader::WorldOffline() {
    const std::string name = cursor.Rest();
    cursor.Next();
    lists.worlds.RemoveAll(name, OptionalNumber(cursor, "world id: ", false));
}

void LiveLists::UpdateReader::HubFile() {
    cursor.Next();
    while (!cursor.AtEnd() && (cursor.StartsWith("title: ") || cursor.StartsWith("desc: ") ||
                               cursor.StartsWith("status: ") || cursor.StartsWith("url: "))) {
        cursor.Next();
    }
}

void LiveLists::UpdateReader::CollectNewlyOnline() {
    for (LiveEntry& entry : lists.people.Items()) {
        if (entry.mark != LiveEntry::Mark::kNew) continue;
        entry.mark = LiveEntry::Mark::kNone;
        outcome.newlyOnline.push_back(entry.name);
    }
}

LiveUpdateOutcome LiveLists::Apply(std::string_view text, const LiveListEvents& events) {
    return UpdateReader(*this, events, text).ReadAll();
}

}  // namespace orvak
