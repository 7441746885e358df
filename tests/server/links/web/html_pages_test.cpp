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

    static std::string Served(std::string_view text, std::string_view address = "host", std::string_view head = "") {
        const std::string name = RegisterHtmlPage(text, ".html");
        HtmlPage* page = WebPages().FindById(std::stoul(name));
        return page ? PageForBrowser(*page, address, head) : "";
    }

    test::TestWorld world;
};

TEST_F(HtmlPages, AreGivenABaseAndTheBrowsersHeadWhereverTheirHeadIs) {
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
    EXPECT_THAT(Served("x", "a\"b<c"), HasSubstr("<base href=\"http://a&quot;b&lt;c:4000/\" />"));
}

TEST_F(HtmlPages, AreFoundAgainOnlyByTheirOwnText) {
    const std::string first = RegisterHtmlPage("same", ".html");
    EXPECT_EQ(RegisterHtmlPage("same", ".html"), first);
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
    const std::time_t now = page.lastUse;
    WebPages().ExpireUnusedSince(now + kPageLifetime, kPageLifetime);
    EXPECT_EQ(WebPages().Count(), 1u);
    WebPages().ExpireUnusedSince(now + kPageLifetime + 1, kPageLifetime);
    EXPECT_EQ(WebPages().Count(), 0u);
}

TEST(HtmlPageTable, KeepsToItsShareOfEachHolderAndInAllByDroppingTheLeastRecentlyUsed) {
    // Each page of four bytes holds eight: its text and what it was made of.
    HtmlPageTable table({.mostPages = 4, .mostBytes = 56, .mostPagesOfHolder = 3, .mostBytesOfHolder = 24});
    const auto add = [&](std::string_view text, std::string_view holder, std::time_t lastUse) {
        HtmlPage& page = table.Insert(0, text, std::string(text), HtmlPage::kNoHead, ".html", holder);
        page.lastUse = lastUse;
        return page.id;
    };
    const uint32_t a1 = add("aaa1", "a", 10);
    const uint32_t a2 = add("aaa2", "a", 5);
    add("aaa3", "a", 20);
    add("aaa4", "a", 30);
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.FindById(a2), nullptr) << "the least recently used goes";
    EXPECT_NE(table.FindById(a1), nullptr);

    // Bytes count as pages do; the page just made stays even when it is over the share alone.
    add("a-very-long-page", "a", 40);
    EXPECT_EQ(table.BytesOf("a"), 32u);
    EXPECT_EQ(table.Count(), 1u);

    // In all, pages and bytes: the oldest of any holder goes.
    add("bbb1", "b", 1);
    add("ccc1", "c", 2);
    add("ddd1", "d", 3);
    EXPECT_EQ(table.Count(), 4u);
    add("eee1", "e", 50);
    EXPECT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.BytesOf("b"), 0u);
    add("ffffffff", "f", 60);
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Bytes(), 56u);
    EXPECT_EQ(table.BytesOf("c") + table.BytesOf("d"), 0u);
}

TEST(FindHtmlTag, SkipsQuotesAndOtherNames) {
    const std::string_view text = "<header><head a=\">\" >x</head>";
    const std::optional<TagPlace> head = FindHtmlTag(text, "head");
    ASSERT_TRUE(head);
    EXPECT_EQ(text.substr(head->start, head->end - head->start), "<head a=\">\" >");
    EXPECT_EQ(FindHtmlTag(text, "/head")->start, text.find("</head>"));
    EXPECT_FALSE(FindHtmlTag(text, "body"));
}

}  // namespace
}  // namespace orvak::server
