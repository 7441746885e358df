/*
 * Checks how pages made from markup are stored, found again, dropped and prepared for a browser.
 * The first group registers pages in the table shared through WebPages() and takes the id back
 * from the returned name. The tests of HtmlPageTable build tables of their own with set bounds and
 * follow which holder loses a page when a bound is passed. The last test covers the search for
 * tags.
 */
#include "server/links/web/html_pages.h"

#include <gmock/gmock.h>

#include "server/model/hosting/hosting_state.h"
#include "support/test_world.h"

namespace orvak::server {
namespace {

using testing::HasSubstr;

class HtmlPages : public testing::Test {
protected:
    HtmlPages() { hosting.port = 4000; }

    // Takes a text the whole way: it is registered, found by the number its name begins with, and
    // finished for a browser at `address`. The conversion stops at the dot, so the ending does no
    // harm. A page that is not found gives an empty string, which fails the comparison.
    static std::string Served(std::string_view text, std::string_view address = "host", std::string_view head = "") {
        const std::string name = RegisterHtmlPage(text, ".html");
        HtmlPage* page = WebPages().FindById(std::stoul(name));
        return page ? PageForBrowser(*page, address, head) : "";
    }

    test::TestWorld world;
};

TEST_F(HtmlPages, AreGivenABaseAndTheBrowsersHeadWhereverTheirHeadIs) {
    // Missing parts are added round the text, while a doctype that is there is kept as written.
    // The page's own base gives way to the world's. A script with code inside is wrapped in a
    // function, and one that only names a source is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"hello", "<!DOCTYPE html>\n<html><head><base href=\"http://host:4000/\" />HEAD</head>hello</html>"},
        {"<html><body>x</body></html>",
         "<!DOCTYPE html>\n<html><head><base href=\"http://host:4000/\" />HEAD</head><body>x</body></html>"},
        {"<!doctype html><html><head><title>t</title><base href='elsewhere'></head>x</html>",
         "<!doctype html><html><head><base href=\"http://host:4000/\" />HEAD<title>t</title></head>x</html>"},
        {"<html>y</html>", "<!DOCTYPE html>\n<html><head><base href=\"http://host:4000/\" />HEAD</head>y</html>"},
        {"<script>f()</script><script src=\"a.js\"></script>",
         "<!DOCTYPE html>\n<html><head><base href=\"http://host:4000/\" />HEAD</head>"
         "<script>orvak.fixjs(function(){\nf()\n});</script><script src=\"a.js\"></script></html>"},
    };
    for (const auto& [text, page] : cases) EXPECT_EQ(Served(text, "host", "HEAD"), page) << text;
    // The address goes into an attribute, so a quote or bracket in it has to be escaped or it
    // would end the tag early.
    EXPECT_THAT(Served("x", "a\"b<c"), HasSubstr("<base href=\"http://a&quot;b&lt;c:4000/\" />"));
}

TEST_F(HtmlPages, AreFoundAgainOnlyByTheirOwnText) {
    const std::string first = RegisterHtmlPage("same", ".html");
    EXPECT_EQ(RegisterHtmlPage("same", ".html"), first);
    // The same text gives the same page, not a second one. The exact count needs the table to be
    // empty when the test begins.
    EXPECT_EQ(WebPages().Count(), 1u);
    // A text that shares the CRC of another is a page of its own.
    const std::string other = RegisterHtmlPage("other", ".html", WebPages().FindById(std::stoul(first))->crc);
    EXPECT_NE(other, first);
    EXPECT_THAT(WebPages().FindById(std::stoul(other))->text, HasSubstr("other"));

    // A whole file without html or body tags stays as it is.
    const std::string plain = RegisterHtmlPage("plain text", ".txt", kNoCrc, true);
    EXPECT_EQ(WebPages().FindById(std::stoul(plain))->text, "plain text");
    EXPECT_THAT(plain, testing::EndsWith(".txt"));
}

TEST_F(HtmlPages, ExpireAnHourAfterTheirLastUse) {
    HtmlPage& page = *WebPages().FindById(std::stoul(RegisterHtmlPage("old", ".html")));
    // Copied out, because `page` refers into the table and is gone after the second call below.
    // Working from the page's own time keeps the clock out of the test.
    const std::time_t now = page.lastUse;
    // An age of exactly the lifetime is still kept; one second more is too old.
    WebPages().ExpireUnusedSince(now + kPageLifetime, kPageLifetime);
    EXPECT_EQ(WebPages().Count(), 1u);
    WebPages().ExpireUnusedSince(now + kPageLifetime + 1, kPageLifetime);
    EXPECT_EQ(WebPages().Count(), 0u);
}

TEST(HtmlPageTable, KeepsToItsShareOfEachHolderAndInAllDropsFirstFromStrangersAndFromWhoeverHoldsTheMost) {
    // Each page of four bytes holds eight: its text and what it was made of.
    HtmlPageTable table({.mostPages = 4, .mostBytes = 56, .mostPagesOfHolder = 3, .mostBytesOfHolder = 24});
    const auto add = [&](std::string_view text, std::string_view holder, std::time_t lastUse) {
        HtmlPage& page = table.Insert(0, text, std::string(text), HtmlPage::kNoHead, ".html", holder);
        // Set after the insertion, so a page gets its chosen age only once any dropping that its
        // own arrival caused is over.
        page.lastUse = lastUse;
        return page.id;
    };
    const uint32_t a1 = add("aaa1", "key a", 10);
    const uint32_t a2 = add("aaa2", "key a", 5);
    add("aaa3", "key a", 20);
    add("aaa4", "key a", 30);
    // The fourth page would make 4 pages and 32 bytes against shares of 3 and 24. Dropping the one
    // last used at 5 leaves 3 pages and 24 bytes.
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.FindById(a2), nullptr) << "the least recently used goes";
    EXPECT_NE(table.FindById(a1), nullptr);

    // Bytes count as pages do; the page just made stays even when it is over the share alone.
    add("a-very-long-page", "key a", 40);
    // Sixteen letters count twice, 32 bytes, which is over the holder's 24 even when the three
    // older pages are gone.
    EXPECT_EQ(table.BytesOf("key a"), 32u);
    EXPECT_EQ(table.Count(), 1u);

    // In all, pages and bytes: a stranger's page goes before an older one of a player, and of holders alike the
    // one that holds the most loses its least recently used.
    add("bbb1", "key b", 1);
    add("ccc1", "address c", 2);
    add("ddd1", "address d", 3);
    // Now 32 + 8 + 8 + 8 = 56 bytes in 4 pages: both bounds are met exactly and nothing is
    // dropped.
    EXPECT_EQ(table.Count(), 4u);
    add("eee1", "key e", 50);
    EXPECT_EQ(table.Count(), 4u);
    // A fifth page is one too many. Of the two strangers the one used at 2 goes before the one
    // used at 3, and key b's page stays though it was used at 1.
    EXPECT_EQ(table.BytesOf("address c"), 0u);
    add("ffffffff", "key f", 60);
    // Sixteen more bytes make 72. The last stranger's page brings that to 64, still over 56, so
    // key a, with 32 the largest holder, loses its page too. Left are 8 + 8 + 16 = 32 bytes.
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.BytesOf("address d"), 0u);
    EXPECT_EQ(table.BytesOf("key a"), 0u) << "though key b's page is older";
    EXPECT_EQ(table.BytesOf("key b"), 8u);
}

TEST(HtmlPageTable, KeepsEachPlayersNewestPagesWhateverOthersAsk) {
    struct Case {
        const char* others;
        int holders;
        int pagesEach;
    };
    // Strangers who never log in, and players who each ask for far more than their share.
    const Case cases[] = {{"address ", 12, 16}, {"key ", 16, 1500}};
    for (const Case& c : cases) {
        HtmlPageTable table(kWebPageBounds);
        const std::string text(60'000, 'x');
        const auto add = [&](const std::string& holder, int index) {
            // Holder and index make each text different, so no two holders share a page. It is
            // handed over as text and as source, and so counts for about 120,000 bytes.
            const std::string source = holder + ":" + std::to_string(index) + text;
            return table.Insert(0, source, source, HtmlPage::kNoHead, ".html", holder).id;
        };
        std::vector<uint32_t> newest(c.holders);
        for (int page = 0; page < c.pagesEach; ++page) {
            for (int holder = 0; holder < c.holders; ++holder)
                newest[holder] = add(c.others + std::to_string(holder), page);
        }
        uint32_t playersNewest = 0;
        // The player's pages come between two rounds of the others, so the last of them has to
        // outlive a full round of newer pages.
        for (int page = 0; page < 64; ++page) playersNewest = add("key player", page);
        for (int page = 0; page < c.pagesEach; ++page) {
            for (int holder = 0; holder < c.holders; ++holder)
                newest[holder] = add(c.others + std::to_string(holder), page);
        }
        EXPECT_NE(table.FindById(playersNewest), nullptr) << c.others;
        // Only players are promised their newest page; strangers may lose theirs. The string_view
        // compares the letters and not the pointers.
        if (c.others == std::string_view("key ")) {
            for (const uint32_t id : newest) EXPECT_NE(table.FindById(id), nullptr);
        }
        EXPECT_LE(table.Bytes(), kWebPageBounds.mostBytes);
    }
}

TEST(FindHtmlTag, SkipsQuotesAndOtherNames) {
    // A tag's name must match as a whole, so "header" is passed over, and the bracket inside the
    // quotes does not end the tag. `end` lies just past the closing bracket, which makes end -
    // start the length.
    const std::string_view text = "<header><head a=\">\" >x</head>";
    const std::optional<TagPlace> head = FindHtmlTag(text, "head");
    ASSERT_TRUE(head);
    EXPECT_EQ(text.substr(head->start, head->end - head->start), "<head a=\">\" >");
    // An end tag is looked for by its name with the slash in front.
    EXPECT_EQ(FindHtmlTag(text, "/head")->start, text.find("</head>"));
    EXPECT_FALSE(FindHtmlTag(text, "body"));
}

}  // namespace
}  // namespace orvak::server
