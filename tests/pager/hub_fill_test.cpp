#include <gmock/gmock.h>

#include "pager/hub_cache/hub_flags.h"
#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache/shared_connection.h"
#include "pager/hub_cache_fixture.h"
#include "utils/addresses/query_params.h"

namespace orvak::pager {
namespace {

using testing::ElementsAre;

struct HubEntries : test::HubCache {
    void Fill(std::string_view text, bool overwrite = true, bool full = false) {
        db->FillHubTable(std::nullopt, text, overwrite, full);
    }
    static std::string Entry(uint32_t id, std::string_view columns) {
        return Row("SELECT " + std::string(columns) + " FROM hub WHERE id = " + std::to_string(id));
    }
    static std::string Indexed(uint32_t id) {
        return Row("SELECT name, description, tags FROM hub_text WHERE rowid = " + std::to_string(id));
    }
    /// The value of pics: items joined by "&", each URL-encoded, and all of it encoded again for the record.
    static std::string PictureItems(std::initializer_list<std::string_view> items) {
        std::string joined;
        for (const std::string_view item : items) joined += (joined.empty() ? "" : "&") + GetUrlEncodedStr(item);
        return GetUrlEncodedStr(joined);
    }
    static std::vector<std::string> Pictures(uint32_t id) {
        return Rows("SELECT pic, url, thumb FROM hub_pic WHERE hub = " + std::to_string(id) + " ORDER BY pic");
    }
};

TEST_F(HubEntries, AreStoredWithTheirCanonicalFormsAndIndex) {
    Fill("id=7;hubpath=Some Author.My Game;title=My Game;author=Some Author;desc=A <b>caf\xC3\xA9</b>;tags=rpg");
    EXPECT_EQ(Entry(7, "path, cpath, name, cauthor, typeof(id), flags"),
              "Some Author.My Game|someauthor.mygame|My Game|someauthor|integer|0");
    EXPECT_EQ(Indexed(7), "My Game|A cafe |rpg");
    // Nothing but the id: a row, and nothing to search.
    Fill("id=8;nosuchcolumn=1");
    EXPECT_EQ(Entry(8, "id, path"), "8|NULL");
    EXPECT_EQ(Indexed(8), "none");
    Fill("hubpath=No.Id;title=x");
    EXPECT_EQ(Row("SELECT COUNT(*) FROM hub"), "2");
}

TEST_F(HubEntries, ChangeOnlyTheirLocalFieldsUnlessOverwritten) {
    Fill("id=7;hubpath=A.Game;title=Old;version=1;fans=5");
    Fill("id=7;title=New;version=2;latest_version=3;local_flags=1;fans=9", false);
    EXPECT_EQ(Entry(7, "name, version, latest_version, local_flags, fans"), "Old|2|3|1|5");
    EXPECT_EQ(Indexed(7), "Old|NULL|NULL");
    Fill("id=7;title=New");
    EXPECT_EQ(Entry(7, "name, path"), "New|A.Game");
    EXPECT_EQ(Indexed(7), "New|NULL|NULL");
}

TEST_F(HubEntries, MarkWhatTheHubDeletedHidOrWeInstalled) {
    Fill("id=1;tags=x;fans=4;deleted=1");
    Fill("id=2;flags=1;hidden=1");
    Fill("id=3;installed=TRUE;local_flags=6");
    Fill("id=4;installed=0;local_flags=7");
    Fill("id=5;installed=maybe;local_flags=1");
    EXPECT_EQ(Entry(1, "flags, tags, fans"), "8||0");
    EXPECT_EQ(Entry(2, "flags"), "5");
    EXPECT_EQ(Entry(3, "local_flags"), "7");
    EXPECT_EQ(Entry(4, "local_flags"), "6");
    EXPECT_EQ(Entry(5, "local_flags"), "0");
    // Without flags of its own, the record keeps those stored.
    Fill("id=6;local_flags=6");
    Fill("id=6;installed=1");
    EXPECT_EQ(Entry(6, "local_flags"), "7");
    Fill("id=6;installed=0");
    EXPECT_EQ(Entry(6, "local_flags"), "6");
    db->ResetLocalFlag(ToUnderlying(LocalHubFlag::kInstalled));
    EXPECT_EQ(Row("SELECT group_concat(local_flags) FROM hub WHERE id IN (3, 4)"), "6,6");
}

TEST_F(HubEntries, KeepTheirPicturesUntilAFullRecordReplacesThem) {
    Fill("id=7;pics=" + PictureItems({"url=12/shot3.png;thumb=t3", "image=12/shot1.png", "thumb=lost"}));
    EXPECT_THAT(Pictures(7), ElementsAre("1|12/shot1.png|NULL", "3|12/shot3.png|t3"));
    // Not full: only new numbers are added.
    Fill("id=7;pics=" + PictureItems({"url=9/shot3.png;thumb=other", "url=9/shot4.png"}));
    EXPECT_THAT(Pictures(7), ElementsAre("1|12/shot1.png|NULL", "3|12/shot3.png|t3", "4|9/shot4.png|NULL"));
    Fill("id=7;title=x", true, true);
    EXPECT_THAT(Pictures(7), ElementsAre());
    EXPECT_EQ(Entry(7, "flags"), "0");
    Fill("id=7;pics=", true, true);
    EXPECT_THAT(Pictures(7), ElementsAre("0|NULL|NULL"));
}

TEST_F(HubEntries, StoreEarlierLinesPlainlyAndTheLastAsAsked) {
    Fill("id=1;hubpath=A.One;title=Old\nid=2;hubpath=A.Two;title=Old\nid=3;title=Old;installed=1");
    db->FillHubTable("A.Three", "id=1;title=New\nid=2;title=New\nid=3;title=New;flags=2", true, true);
    EXPECT_THAT(Rows("SELECT id, path, name, flags FROM hub ORDER BY id"),
                ElementsAre("1|A.One|Old|0", "2|A.Two|Old|0", "3|A.Three|New|2"));
    EXPECT_EQ(Entry(3, "cpath, local_flags"), "a.three|1");
}

TEST_F(HubEntries, KeepQuotesAndMarkupAsData) {
    const std::string hostile = "x'); DELETE FROM hub; --";
    Fill("id=1;title=Keep");
    Fill("id=2;title=" + GetUrlEncodedStr(hostile) + ";desc=" + GetUrlEncodedStr("It's \"quoted\"") +
         ";author=" + GetUrlEncodedStr("O'Brien"));
    EXPECT_EQ(Entry(2, "name, description, cauthor"), hostile + "|It's \"quoted\"|obrien");
    EXPECT_EQ(Entry(1, "name"), "Keep");
    EXPECT_EQ(Indexed(2), "x' DELETE FROM hub --|It's quoted |NULL");
}

}  // namespace
}  // namespace orvak::pager
