#include <gmock/gmock.h>

#include "pager/hub_cache/canonical_forms.h"
#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache/search_text.h"
#include "pager/hub_cache/sort_order.h"
#include "pager/hub_cache/sql_editor.h"

namespace orvak::pager {
namespace {

TEST(SqlEditor, QuotesEveryTextThatIsDataAndListsItsColumns) {
    SQLEditor sql;
    sql << "SELECT " << SQLManip::kQuote << "O'Brien" << SQLManip::kQuote;
    EXPECT_EQ(sql.Text(), "SELECT 'O''Brien'");
    sql << SQLManip::kReset << SQLManip::kListItem << "a" << SQLManip::kListItem << "b" << SQLManip::kListItem << "c"
        << SQLManip::kListEnd << SQLManip::kListEnd;
    EXPECT_EQ(sql.Text(), "(a,b,c)");

    // A record's value cannot close its literal, nor cut the statement short with a NUL.
    const HubRecord record = HubRecord::Parse("name=x%27)%3B DROP TABLE hub%3B--&id=7&tags=a%00b&other=1");
    sql << SQLManip::kReset;
    EXPECT_EQ(sql.AddColumnsAndValues(record, kHubColumns), 3);
    EXPECT_EQ(sql.Text(), "(id,name,tags) VALUES ('7','x''); DROP TABLE hub;--','a')");
    int count = 1;
    sql << SQLManip::kReset;
    EXPECT_EQ(sql.AddSetList(record, kHubUpdateColumns, &count, "hub."), 3);
    EXPECT_EQ(sql.Text(), ",hub.name='x''); DROP TABLE hub;--',hub.tags='a'");
    sql << SQLManip::kReset;
    EXPECT_EQ(sql.AddColumnsAndValues(HubRecord::Parse("other=1"), kHubColumns), 0);
    EXPECT_EQ(sql.Text(), "");
}

TEST(SqlEditor, ReducesSearchTextsToTheirWords) {
    struct Case {
        std::string_view text;
        std::string_view words;
    };
    const Case cases[] = {
        {"Space <b>Race</b> &amp; Caf\xE9!!", "Space Race Cafe "},      // Windows-1252 byte
        {"Space <b>Race</b> &amp; Caf\xC3\xA9!!", "Space Race Cafe "},  // UTF-8
        {"A&copy;B", "A c B"},
        {"\xE2\x82\xAC"
         "5 \xC3\x86ther \xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "E5 AEther od "},
        {"x < y <3 </i> rock'n-roll &bogus; &#233;t\xC3\xA9", "x y rock'n-roll bogus ete"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeSearchText(c.text), c.words) << c.text;
    EXPECT_EQ(SearchTransliteration(0x99), "(tm)");
    EXPECT_EQ(SearchTransliteration(0x81), "");

    SQLEditor sql;
    sql << SQLManip::kSearchQuote << "O'Brien&nbsp;<i>x</i>" << SQLManip::kQuote << " " << SQLManip::kQuote << "<i>"
        << SQLManip::kQuote;
    EXPECT_EQ(sql.Text(), "'O''Brien x ' '<i>'");
}

TEST(HubCacheForms, CanonicalPathsKeysAndRawWorlds) {
    EXPECT_EQ(CanonHubPath("Some Author.My Game!"), "someauthor.mygame");
    EXPECT_EQ(CanonHubPath("Some.Author/Game"), "some.authorgame");
    EXPECT_EQ(CanonHubPath("Lonely"), "lonely.");
    EXPECT_EQ(CanonKeyText("Mr. Ed"), "mred");
    EXPECT_TRUE(SameCkey("Mr. Ed", "mred"));
    EXPECT_FALSE(SameCkey("Mr. Ed", "mredd"));
    EXPECT_EQ(RawWorldHubPath("My Game"), "orvakraw.My_Game");
    EXPECT_EQ(RawWorldHubPath(" Dark!  Castle "), "orvakraw.Dark_Castle_");
    EXPECT_EQ(RawWorldHubPath("?!"), "orvakraw.0raw0");
}

TEST(HubCacheForms, CountsTheLinesThatAreNotEmpty) {
    EXPECT_EQ(LocalDB::CountLines("\r\n\r\nA\r\n\r\nB"), 2);
    EXPECT_EQ(LocalDB::CountLines(""), 0);
    EXPECT_EQ(LocalDB::CountLines("one\rtwo\n\nthree\n"), 3);
}

TEST(SortOrder, AcceptsSortListsOnly) {
    for (const std::string_view order : {
             "hub.fans DESC",
             "fans desc, hub.name COLLATE nocase ASC",
             "relevance(matchinfo(hub_text,'pcnalx'),1.5,0.5,1.0) DESC",
             "(live.players + 1) * log(hub.fans+1) / 2, matchcount(matchinfo(hub_text))",
             "players",
         }) {
        EXPECT_TRUE(IsAcceptedSortOrder(order)) << order;
    }
    for (const std::string_view order : {
             "",
             "fans; DROP TABLE hub",
             "hub.fans DESC LIMIT 1",
             "(SELECT 1)",
             "name = 'x'",
             "password",
             "hub.world_name",
             "upper(name)",
             "fans COLLATE no_case",
             "matchinfo(hub_text,'pc''x')",
             "fans DESC DESC",
             "((((((((((((((((((((fans))))))))))))))))))))",
         }) {
        EXPECT_FALSE(IsAcceptedSortOrder(order)) << order;
    }
}

}  // namespace
}  // namespace orvak::pager
