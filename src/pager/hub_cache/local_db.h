#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pager/hub_cache/shared_connection.h"

namespace orvak::pager {

/// The user's own cache of what the hub reports: hub entries (games, demos, libraries) with their pictures and a
/// full-text index, the live games and the servers that run them, and keys with their relation to the logged-in key.
/// It is the SQLite database "localhub.db" in the user's configuration folder, in write-ahead-logging mode.
///
/// Code that needs the cache makes a `LocalDB` on the stack, uses it and lets it go. All of a process's objects share
/// one connection, which the first opens and the last closes. Filling the cache belongs inside a transaction:
///
///     LocalDB db;
///     const bool began = db.BeginTransaction();
///     db.FillHubTable(std::nullopt, replyText, true, false);
///     if (began) db.EndTransaction();
///
/// Nothing here reports a failure but `EndTransaction`. When the file cannot be opened, or a statement fails, fillers
/// store nothing and queries give none, false or 0. A statement within a transaction that meets a failing disk or file
/// rolls the transaction back, and nothing more is stored until it ends, so that a transaction stores all that it was
/// given or nothing. A file of another schema version is deleted when the first object is made, so the
/// cache starts empty; the tables are then made by `Create`, which a pager front end calls once at start-up (the
/// constructor does not make them).
///
/// Queries hand back object literals in the front ends' script notation: `{id:7,hubpath:'a.b',title:'My Game'}`, keys
/// bare, texts between single quotes and escaped, lists between brackets. No lock is taken: one thread at a time.
class LocalDB {
public:
    LocalDB();
    ~LocalDB();
    LocalDB(const LocalDB&) = delete;
    LocalDB& operator=(const LocalDB&) = delete;

    // The database.

    /// Makes the tables and indexes that are missing, and turns on write-ahead logging.
    void Create();
    /// Opens the file again for this object, after `Close`; an open transaction is begun again.
    void Open();
    /// Closes the shared connection for every holder, committing an open transaction first.
    void Close();
    /// Adds the ranking functions to the connection (see `RegisterHubCacheFunctions`).
    void Init();
    /// Deletes the database files. While this process has the cache open they stay, as they cannot go.
    static void Purge();

    /// True when this call began the transaction. A holder that gets false must leave the open one to its owner.
    bool BeginTransaction();
    /// False when it was not committed: the commit failed, or a statement within it met a failing disk, which rolled
    /// back all that it had stored.
    bool EndTransaction();
    bool InTransaction() const;

    /// Called while the fillers work through long texts, with the idle message.
    static void SetIdleCallback(HubCacheIdleCallback callback);
    static const HubCacheIdleCallback& GetIdleCallback();
    static void SetIdleCallbackMsg(std::optional<std::string_view> message);
    static std::optional<std::string_view> GetIdleCallbackMsg();

    /// The number of lines of a record text that are not empty.
    static int CountLines(std::string_view text);

    // Hub entries. A record text holds one record per line: "id=7;hubpath=Some.Game;title=..." and so on.

    /// Stores every record of the text. A record without hubpath gets `defaultPath`. Without `overwrite`, a known
    /// entry changes only its local flags, version and latest version. With `full` the record is a complete
    /// description: a missing flags field counts as 0 and the entry's pictures are replaced. Every line but the last
    /// is stored without `overwrite` and `full`.
    void FillHubTable(std::optional<std::string_view> defaultPath, std::string_view text, bool overwrite, bool full);
    /// Picture items separated by "&" or ";", each a URL-encoded record of image (or url), thumb, width and height;
    /// an empty text says that the entry has no pictures.
    void FillHubPicTable(uint32_t hubId, std::string_view items);
    void ClearHubPics(uint32_t hubId);
    /// Clears the local flags of `mask` on every entry; 1 marks none as installed any more.
    void ResetLocalFlag(uint32_t mask);

    /// Hub objects of a kind ("games", "demos", "libs", "resources"; anything else is all), for options of a
    /// parameter text: exclude_id, id_only, any_match, order, limit, skip, search, name, tags and author. Unless
    /// any_match is set, only entries that can be downloaded, are installed, or (games) are running are listed. None
    /// when the statement fails.
    std::optional<std::string> HubsListed(std::string_view kind, std::string_view options);
    /// The installed entries of a kind ("demo", "lib", "resource"; anything else is games), for the options search,
    /// name, tags and author.
    std::optional<std::string> MyHubs(std::string_view kind, std::string_view options);
    /// The hub objects of the entries named, a list unless there is one and `asList` is not set. With `missing` it
    /// receives the number not found, and the entries are reordered: those found first, in the result's order.
    std::optional<std::string> HubsToJS(std::span<uint32_t> ids, int* missing, bool asList);
    std::optional<std::string> HubsToJS(std::span<std::string> paths, int* missing, bool asList);
    /// One object, or an empty text when the entry is not known.
    std::optional<std::string> HubToJS(uint32_t id);
    std::optional<std::string> HubToJS(std::string_view path);
    /// The pictures as a list of objects; "[]" for an entry known to have none, and none when nothing is known.
    std::optional<std::string> HubPics(uint32_t hubId);
    std::optional<std::string> HubPics(std::string_view path);

    bool HasHubs();
    bool HubFound(uint32_t id);
    bool HubFound(std::string_view path);
    /// 0 when the path is not known.
    uint32_t HubID(std::string_view path);
    /// Empty when the entry has no path; none when it is not known.
    std::optional<std::string> HubPath(uint32_t id);
    /// One column of an entry, by its column name or the hub's key for it ("title" reads the name). 0, or none,
    /// for a name that is neither, an unknown entry or a NULL value.
    double HubColumnFloat(uint32_t id, std::string_view key);
    int32_t HubColumnLong(uint32_t id, std::string_view key);
    uint32_t HubColumnULong(uint32_t id, std::string_view key);
    std::optional<std::string> HubColumnStr(uint32_t id, std::string_view key);

    // Live games and servers. A world that has no hub entry is kept under hub 0 and its name.

    /// Records of id (the hub entry, or 0 with world_name), no_hub, rtime and worlds: servers separated by "&", each a
    /// record of id, url, hubid, status, host, players, guests and keys. With `full` a record lists all the servers of
    /// its entry; without, it updates those that it names. Servers older than 15 minutes go.
    void FillHubLiveInfo(std::string_view text, bool full);
    /// Records of id, world_name, worlds and players.
    void FillLiveTable(std::string_view text);
    void ClearLiveTable();
    /// Adds a server unless a recent one has the world address.
    void AddServerRecord(uint32_t worldUrlId, uint32_t worldId, uint32_t hub, std::optional<std::string_view> worldName,
                         std::optional<std::string_view> status, uint32_t receivedAt);
    /// The hub of a recent server at the world address; -1 when there is none, 0 for address 0 or a failure.
    int32_t ServerByUrlToHub(uint32_t worldUrlId, uint32_t worldId, uint32_t now);
    /// Live objects, for the options search (words that begin the names of worlds without hub entry) and limit.
    std::optional<std::string> LiveHubs(std::string_view options);
    /// The live rows of listed entries.
    uint32_t LiveGamesCount();
    /// hub, world_name, worlds or players of an entry's live row; 0 for anything else.
    uint32_t HubLiveColumnULong(uint32_t hub, std::string_view column);
    /// Whether servers of the entry are known, seen in the last 5 minutes unless `now` is 0, with keys if asked.
    /// True for hub 0 and for an unknown path.
    bool HasServerInfo(uint32_t hub, std::optional<std::string_view> worldName, uint32_t now, bool withKeys);
    bool HasServerInfo(std::string_view path, uint32_t now, bool withKeys);
    /// `{hubpath:..,servers:..,players:..,worlds:[...]}` of an entry, or of a world without one (hub 0 and its
    /// name).
    std::optional<std::string> ServersToJS(uint32_t hub, std::optional<std::string_view> worldName);
    std::optional<std::string> ServersToJS(std::string_view path);

    // Keys.

    /// Records of key (or name, or ckey), desc, joined, home, gender, member, icon, rtime and friend_flags, and the
    /// relation words friend, watcher, banned, banned_you and stranger. With `stamp`, a record without rtime gets the
    /// present time.
    void FillUserTable(std::string_view text, bool stamp);
    /// Commits an open transaction before reading, and begins it again after, as `HubsToJS` otherwise.
    std::optional<std::string> UsersToJS(std::span<std::string> keys, int* missing, bool asList);
    std::optional<std::string> UserToJS(std::string_view key);
    bool UserFound(std::string_view key);
    /// The stored keys that begin with the prefix, joined by ","; none when the prefix has no letter or digit.
    std::optional<std::string> UserMatches(std::string_view prefix);
    /// The number of keys with no record newer than `since`, which are moved to the end.
    int ExpiredOrMissingUsers(std::span<std::string> keys, int32_t since);

private:
    /// Opens the file as the shared connection; this object holds it on success.
    void OpenFile();

    /// The connection that this object holds, by its generation; 0 for none.
    uint32_t heldGeneration = 0;
};

}  // namespace orvak::pager
