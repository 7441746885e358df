#pragma once

#include <string_view>

namespace orvak::pager {

/// The version of the tables below. A cache file of any other version is deleted.
inline constexpr int kHubCacheSchemaVersion = 11;

/// Every value is written as a quoted literal, so the declared types give only the columns' affinities: "UNSIGNED
/// INTEGER", "INTEGER", "TINYINT" and "DATETIME" columns keep numbers as integers, "REAL" as floats, and the rest text.
/// The tables medal and user_medal are kept for others; nothing here uses them.
inline constexpr std::string_view kHubCacheSchema[] = {
    "CREATE TABLE IF NOT EXISTS hub (id UNSIGNED INTEGER PRIMARY KEY, path VARCHAR(111), cpath VARCHAR(111), "
    "name VARCHAR(80), author VARCHAR(30), cauthor VARCHAR(30), description VARCHAR(255), long_description TEXT, "
    "zip_len UNSIGNED INTEGER NOT NULL DEFAULT 0, hubtype VARCHAR(10), date DATETIME, playtime DATETIME, "
    "rtime DATETIME, flags UNSIGNED INTEGER NOT NULL DEFAULT 0, local_flags UNSIGNED INTEGER NOT NULL DEFAULT 0, "
    "icon VARCHAR(20), small_icon VARCHAR(20), banner VARCHAR(20), list VARCHAR(20), tags VARCHAR(255), "
    "fans UNSIGNED INTEGER, score REAL, version INTEGER, latest_version INTEGER, has_benefits INTEGER, "
    "benefits TEXT)",
    "CREATE INDEX IF NOT EXISTS hub_author ON hub (cauthor)",
    "CREATE INDEX IF NOT EXISTS hub_date ON hub (date)",
    "CREATE INDEX IF NOT EXISTS hub_path ON hub (cpath)",
    "CREATE INDEX IF NOT EXISTS hub_fans ON hub (fans)",
    "CREATE INDEX IF NOT EXISTS hub_score ON hub (score)",
    "CREATE INDEX IF NOT EXISTS hub_rtime ON hub (rtime)",
    "CREATE VIRTUAL TABLE IF NOT EXISTS hub_text USING fts4 (name, description, tags)",
    "CREATE TABLE IF NOT EXISTS user (ckey VARCHAR(30) PRIMARY KEY, key_name, gender VARCHAR(10), "
    "friend_flags UNSIGNED INTEGER, member TINYINT, icon VARCHAR(20), open_date DATETIME, description TEXT, "
    "home_page TEXT, rtime DATETIME)",
    "CREATE TABLE IF NOT EXISTS live (hub UNSIGNED INTEGER, world_name TEXT, worlds UNSIGNED INTEGER, "
    "players UNSIGNED INTEGER, rtime DATETIME, PRIMARY KEY (hub, world_name))",
    "CREATE INDEX IF NOT EXISTS live_popular ON live (players, worlds)",
    "CREATE TABLE IF NOT EXISTS server (world_id UNSIGNED INTEGER, hub UNSIGNED INTEGER, world_name TEXT, "
    "world_url_id UNSIGNED INTEGER, status TEXT, host VARCHAR(30), players UNSIGNED INTEGER, "
    "guests UNSIGNED INTEGER, keys TEXT, rtime DATETIME, PRIMARY KEY (world_id, world_url_id, hub, world_name))",
    "CREATE INDEX IF NOT EXISTS server_hub ON server (hub, world_name)",
    "CREATE INDEX IF NOT EXISTS server_url ON server (world_url_id)",
    "CREATE TABLE IF NOT EXISTS hub_pic (hub UNSIGNED INTEGER, pic UNSIGNED INTEGER, url VARCHAR(30), "
    "thumb VARCHAR(30), width UNSIGNED INTEGER, height UNSIGNED INTEGER, PRIMARY KEY (hub, pic))",
    "CREATE TABLE IF NOT EXISTS medal (hub UNSIGNED INTEGER, name VARCHAR(50), icon VARCHAR(20), "
    "description VARCHAR(255), flags UNSIGNED INTEGER NOT NULL DEFAULT 0, "
    "position UNSIGNED INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (hub, name))",
    "CREATE TABLE IF NOT EXISTS user_medal (ckey VARCHAR(30), hub UNSIGNED INTEGER, name VARCHAR(50), "
    "date DATETIME, PRIMARY KEY (hub, ckey, name))",
    "PRAGMA journal_mode = WAL",
};

}  // namespace orvak::pager
