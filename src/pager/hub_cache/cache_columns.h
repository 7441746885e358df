#pragma once

#include <algorithm>
#include <span>
#include <string_view>

#include "pager/hub_cache/hub_record.h"

/// The columns of the hub cache's tables, in the order that statements name them, and the hub's names for some of
/// them. A statement's columns are always a table's own order, so a query's result column i is its i-th name.
namespace orvak::pager {

using ColumnTable = std::span<const std::string_view>;

inline constexpr std::string_view kHubColumns[] = {
    "id",      "path", "cpath",    "name",  "author",  "cauthor",        "description",  "long_description", "zip_len",
    "hubtype", "date", "playtime", "rtime", "flags",   "local_flags",    "icon",         "small_icon",       "banner",
    "list",    "tags", "fans",     "score", "version", "latest_version", "has_benefits", "benefits",
};
inline constexpr std::string_view kPicColumns[] = {"hub", "pic", "url", "thumb", "width", "height"};
inline constexpr std::string_view kLiveColumns[] = {"hub", "world_name", "worlds", "players"};
inline constexpr std::string_view kServerColumns[] = {"world_id", "world_url_id", "hub",    "world_name", "status",
                                                      "host",     "players",      "guests", "keys",       "rtime"};
inline constexpr std::string_view kUserColumns[] = {"ckey",      "key_name",    "friend_flags", "member", "icon",
                                                    "open_date", "description", "home_page",    "gender", "rtime"};

inline constexpr size_t kHubColumnCount = std::size(kHubColumns);

/// What an update may change: all but the key columns.
inline constexpr ColumnTable kHubUpdateColumns = ColumnTable(kHubColumns).subspan(1);
inline constexpr ColumnTable kPicOutputColumns = ColumnTable(kPicColumns).subspan(1);
inline constexpr ColumnTable kLiveUpdateColumns = ColumnTable(kLiveColumns).subspan(1);
inline constexpr ColumnTable kServerUpdateColumns = ColumnTable(kServerColumns).subspan(2);
inline constexpr ColumnTable kUserUpdateColumns = ColumnTable(kUserColumns).subspan(2);

inline constexpr KeyRename kHubKeyRenames[] = {
    {"hubpath", "path"}, {"title", "name"},     {"desc", "description"}, {"longdesc", "long_description"},
    {"type", "hubtype"}, {"ziplen", "zip_len"},
};
inline constexpr KeyRename kPicKeyRenames[] = {{"image", "url"}};
inline constexpr KeyRename kUserKeyRenames[] = {
    {"name", "key_name"}, {"desc", "description"}, {"joined", "open_date"}, {"home", "home_page"}};
inline constexpr KeyRename kServerKeyRenames[] = {{"id", "world_id"}, {"url", "world_url_id"}, {"hubid", "hub"}};

/// Whether the table has the column, by its exact name.
inline bool HasColumn(ColumnTable columns, std::string_view name) {
    return std::ranges::find(columns, name) != columns.end();
}

}  // namespace orvak::pager
