#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <string>
#include <string_view>

namespace orvak {

/// One person, world or game that the hub says is live.
struct LiveEntry {
    enum class Mark : uint8_t { kNone = 0, kNew = 1, kStale = 2 };
    enum Flag : uint16_t { kDownload = 1 << 0, kWaiting = 1 << 1, kWaitingOnly = 1 << 2 };

    uint32_t id = 0;
    uint32_t worldId = 0;
    uint32_t players = 0;
    uint32_t watchers = 0;
    uint32_t waiters = 0;
    uint16_t flags = 0;
    uint32_t worldFlags = 0;
    uint32_t created = static_cast<uint32_t>(std::time(nullptr));
    std::string name;
    std::string key;  ///< People: the canonical form of the name.
    std::string desc;
    std::string at;
    std::string world;
    std::string status;
    std::string host;
    std::string play;
    Mark mark = Mark::kNone;
};

/// Live entries in ascending byte order of their names; entries of one name keep the newest first.
class LiveList {
public:
    using Entries = std::list<LiveEntry>;

    /// Replaces an entry of the same name and id. Whether an entry on either side has the same name.
    bool Insert(LiveEntry entry);
    /// The first entry with that name and id.
    bool Remove(std::string_view name, uint32_t id);
    /// Every entry with that name, and with that id unless it is 0.
    size_t RemoveAll(std::string_view name, uint32_t id);
    /// Moves every entry with that name into `to`, stale when `stale` is set.
    void MoveNamed(std::string_view name, LiveList& to, bool stale);
    void RemoveMarked(LiveEntry::Mark mark);
    void MarkAll(LiveEntry::Mark mark);

    bool Has(std::string_view name) const;
    void Clear() { entries.clear(); }
    bool IsEmpty() const { return entries.empty(); }
    size_t Size() const { return entries.size(); }
    const Entries& Items() const { return entries; }
    Entries& Items() { return entries; }

private:
    Entries::iterator FirstNotBefore(std::string_view name);

    Entries entries;
};

}  // namespace orvak
