/*
 * Checks which settings files are believed while this process hosts a world. The table of setting
 * sources drives the first test: every row's key is written at all three levels with a value
 * naming its level, so a look-up tells which file answered. The other tests use chosen keys to
 * cover walks over a set, worlds that run inside the user's own folder, and what may be written
 * meanwhile. HostWorld switches the process-wide store into this state and FreeConfig takes it out
 * again.
 */
#include "utils/settings/setting_sources.h"

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "support/fresh_user.h"
#include "utils/scheduling/time_lib.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::string_view kUnnamedKey = "unnamed-key";

// A row without a key stands for the keys of its set that have no row of their own, so it is
// looked up by a key that no row names.
std::string KeyOf(const SettingSource& source) {
    return source.key.empty() ? std::string(kUnnamedKey) : std::string(source.key);
}

/// The working folder, and so its "cfg", is the world's; "home" is its "-home"; the user's folder is under "data".
struct HostedSettings : testing::Test {
    void WriteEveryRow() {
        // Several rows can share a set and so a file. Their lines are gathered by path first and
        // each file is written once, with all of its keys.
        std::map<std::string, std::string> files;
        for (const SettingSource& source : SettingSources()) {
            const std::string name = StrCat(ConfigSetName(source.set), ".txt");
            const std::string key = KeyOf(source);
            files[StrCat("data/ORVAK/cfg/", name)] += StrCat(key, " user\n");
            files[StrCat("home/cfg/", name)] += StrCat(key, " home\n");
            files[StrCat("cfg/", name)] += StrCat(key, " world\n");
        }
        for (const auto& [path, text] : files) user.Write(path, text);
        Config::Instance().SetCustomFolder(user.Path("home"));
    }

    /// What a look-up at any level gives while a world is hosted: the value of the highest level of the row that gives
    /// it, and for the host's word the user's.
    static std::string Hosted(const SettingSource& source) {
        // The word is tested before the levels, so a host's row expects "user" whatever levels it
        // lists. Of the other rows, one with relative and custom expects "world", and one with
        // custom alone "home".
        if (source.word == SettingWord::kHost) return "user";
        if (source.levels.Has(ConfigLevelBit::kRelative)) return "world";
        return source.levels.Has(ConfigLevelBit::kCustom) ? "home" : "user";
    }

    // Asks one level alone, so no record means that this level gives nothing for the key, even if
    // another level does.
    static std::optional<std::string> At(const SettingSource& source, ConfigLevel level) {
        const ConfigRecordPtr record = Config::Instance().Get(KeyOf(source), source.set, level);
        return record ? std::optional(record->value) : std::nullopt;
    }

    test::FreshUser user;
};

TEST_F(HostedSettings, EachRowIsGivenByItsOwnLevelsAndTheHostsWordByNoneThatTheWorldWrites) {
    WriteEveryRow();
    for (const SettingSource& source : SettingSources()) {
        // Before a world is hosted every level counts, and relative is the highest.
        EXPECT_EQ(FindConfig(KeyOf(source), source.set), "world") << KeyOf(source);
    }

    Config::Instance().HostWorld({user.Path("home")});
    for (const SettingSource& source : SettingSources()) {
        const std::string row = StrCat(ConfigSetName(source.set), " ", KeyOf(source));
        EXPECT_EQ(FindConfig(KeyOf(source), source.set), Hosted(source)) << row;
        // The user's own value stays readable at its level for every row, also where a higher
        // level wins the plain look-up.
        EXPECT_EQ(At(source, ConfigLevel::kUser), "user") << row;
        EXPECT_EQ(At(source, ConfigLevel::kCustom).has_value(), source.levels.Has(ConfigLevelBit::kCustom)) << row;
        EXPECT_EQ(At(source, ConfigLevel::kRelative).has_value(), source.levels.Has(ConfigLevelBit::kRelative)) << row;
    }
}

TEST_F(HostedSettings, AWalkOverASetPassesOverWhatTheWorldWrote) {
    user.Write("data/ORVAK/cfg/sauth.txt", "hosts-own cert=1\n");
    user.Write("cfg/sauth.txt", "planted cert=2\nhosts-own cert=3\n");
    EXPECT_THAT(EnumConfigOptions(ConfigSetEnum::kServerAuth), ElementsAre("hosts-own", "planted"));

    // An empty list of folders still counts as hosting: "planted" disappears from the walk, and
    // "hosts-own" falls back from the world's cert=3 to the user's cert=1.
    Config::Instance().HostWorld({});
    EXPECT_THAT(EnumConfigOptions(ConfigSetEnum::kServerAuth), ElementsAre("hosts-own"));
    EXPECT_EQ(GetConfig("hosts-own", "", ConfigSetEnum::kServerAuth), "cert=1");
    EXPECT_EQ(GetNextConfig("hosts-own", ConfigSetEnum::kServerAuth), std::nullopt);
}

TEST_F(HostedSettings, TheUsersFilesAreTheWorldsWhereTheWorldRunsInTheUsersFolderButForTheBansThatTheyKeep) {
    user.Write("data/ORVAK/cfg/tolvane.txt", "trusted-world /\nverbose on\n");
    user.Write("data/ORVAK/cfg/orvak.txt", "hub-host hub.example.org\nports 2000\nhub-address2 10.9.8.7:6000\n");
    user.Write("data/ORVAK/cfg/ban.txt", "Eve:a.b message=out\n");
    // This folder does not hold the user's files, so they keep their say and nothing is set aside.
    Config::Instance().HostWorld({user.Path("elsewhere")});
    EXPECT_EQ(FindConfig("trusted-world", ConfigSetEnum::kTolvane), "/");
    EXPECT_THAT(Config::Instance().HostSettingsSetAside(), IsEmpty());

    // Now the user's files lie inside the world's folder, where the world could have written them.
    // Keys that only the host may give are set aside, while bans still hold.
    Config::Instance().HostWorld({user.Path("data")});
    EXPECT_EQ(FindConfig("trusted-world", ConfigSetEnum::kTolvane), std::nullopt);
    EXPECT_EQ(FindConfig("Eve:a.b", ConfigSetEnum::kBan), "message=out");
    // Collected in a map, so that the order in which the files are reported does not matter.
    // "ports" and "verbose" are missing from the expected keys because they are not set aside.
    std::map<std::string, std::vector<std::string>> setAside;
    for (const Config::SetAside& file : Config::Instance().HostSettingsSetAside()) setAside[file.file] = file.keys;
    EXPECT_EQ(setAside, (std::map<std::string, std::vector<std::string>>{
                            {user.Path("data/ORVAK/cfg/orvak.txt"), {"hub-host", "hub-address2"}},
                            {user.Path("data/ORVAK/cfg/tolvane.txt"), {"trusted-world"}},
                        }));
    FreeConfig();
    EXPECT_EQ(FindConfig("trusted-world", ConfigSetEnum::kTolvane), "/");
}

TEST_F(HostedSettings, TheHostsSettingsThatAreSetAsideAreNeitherChangedNorDroppedByTheProcessThatSetsThemAside) {
    // The time is the present one, so the last hub address would count as recent if these entries
    // were in force.
    const std::string hosts =
        StrCat("hub-address2 10.9.8.7:6000\nhub-address-time ", std::to_string(TimeLib::Now().seconds),
               "\nhub-address-known 10.9.8.7%3A6000&10.9.8.6%3A6000\nguest-prefix Visitor\n");
    user.Write("data/ORVAK/cfg/orvak.txt", hosts);
    Config::Instance().HostWorld({user.Path("data")});

    // The hub's last address seems to have no time, and the known ones to be none, where they are set aside.
    Config& config = Config::Instance();
    // Resolving and dropping an address can rewrite the hub entries, as they do when no world is
    // hosted. Here neither may touch the host's lines.
    config.ResolveHubAddress();
    config.DropHubAddress();
    // Changing and deleting are refused outright, whereas MarkDeleted returns nothing that is
    // checked; for that one the file's text after the write is the proof.
    EXPECT_FALSE(config.SetValue("guest-prefix", "Intruder", ConfigSetEnum::kOrvak, ConfigLevel::kUser));
    EXPECT_FALSE(config.Delete("guest-prefix", ConfigSetEnum::kOrvak, ConfigLevel::kUser));
    config.MarkDeleted(config.Get("hub-address-known", ConfigSetEnum::kOrvak, ConfigLevel::kUser));
    for (const ConfigRecordPtr& record : config.Records(ConfigSetEnum::kOrvak)) config.MarkDeleted(record);
    // A change to another set gives WriteConfig something to do, so the unchanged file is not
    // merely the result of a write that had no work.
    ASSERT_TRUE(config.SetValue("ann", "role=root", ConfigSetEnum::kAdmin, ConfigLevel::kRelative));
    ASSERT_TRUE(WriteConfig());
    EXPECT_EQ(user.Read("data/ORVAK/cfg/orvak.txt"), hosts);

    // What is not set aside still changes.
    FreeConfig();
    EXPECT_TRUE(config.Delete("guest-prefix", ConfigSetEnum::kOrvak, ConfigLevel::kUser));
}

TEST_F(HostedSettings, WhatTheWorldWritesOfItsOwnReadsBack) {
    Config::Instance().HostWorld({});
    ASSERT_TRUE(Config::Instance().SetValue("ann", "role=root", ConfigSetEnum::kAdmin, ConfigLevel::kRelative));
    // The store accepts this value but does not give it out: the look-up finds nothing and the
    // set's records stay empty. An admin entry set at the same level reads back and reaches
    // cfg/admin.txt.
    ASSERT_TRUE(Config::Instance().SetValue("trusted-world", "/", ConfigSetEnum::kTolvane, ConfigLevel::kRelative));
    EXPECT_EQ(FindConfig("ann", ConfigSetEnum::kAdmin), "role=root");
    EXPECT_EQ(FindConfig("trusted-world", ConfigSetEnum::kTolvane), std::nullopt);
    ASSERT_TRUE(WriteConfig());
    EXPECT_EQ(user.Read("cfg/admin.txt"), "ann role=root\n");
    EXPECT_THAT(Config::Instance().Records(ConfigSetEnum::kTolvane), IsEmpty());
}

}  // namespace
}  // namespace orvak
