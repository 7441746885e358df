/*
 * Tests how addresses are split into pieces, classified and put together again. ExpectParse runs
 * Parse and compares the pieces as one line of text, along with the kind. The path tests create
 * real files in a temporary folder first, because Parse and ParseStrict look at the disk to find
 * where a path ends, and ParseStrictWithoutDisk must not.
 */
#include "utils/addresses/url_parts.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "support/temp_folder.h"

namespace orvak {
namespace {

/// The pieces between spaces, with "-" for an absent one.
std::string Listed(std::initializer_list<UrlParts::Piece> pieces) {
    std::string list;
    // An absent piece and an empty one thus compare as different.
    for (const UrlParts::Piece& piece : pieces) list += (list.empty() ? "" : " ") + piece.value_or("-");
    return list;
}

void ExpectParse(const std::string& text, const std::string& pieces, UrlKind kind) {
    UrlParts url;
    EXPECT_TRUE(url.Parse(text)) << text;
    EXPECT_EQ(Listed({url.scheme, url.host, url.port, url.rest}), pieces);
    EXPECT_EQ(url.kind, kind) << text;
}

TEST(UrlParts, TakesLinksApart) {
    // The scheme comes out in lower case, and the rest keeps everything from the first slash on.
    ExpectParse("ORVAK://h:5000/room?x=1##info", "orvak h 5000 /room?x=1##info", UrlKind::kWorldLink);
    ExpectParse("zalk://##hub", "orvak - - ##hub", UrlKind::kWorldLink);
    ExpectParse("pravik://a", "pravik a - -", UrlKind::kClientLink);
    ExpectParse("telnet:h:23", "telnet h 23 -", UrlKind::kTelnet);
    ExpectParse("irc://h/#c", "irc h - /#c", UrlKind::kIrc);
    // For these schemes all that follows lands in the host, port and path included; ParseHttp
    // below splits the same form of address properly into its pieces.
    ExpectParse("mailto:a://b", "mailto a://b - -", UrlKind::kOther);
    ExpectParse("http://h:80/a", "http h:80/a - -", UrlKind::kOther);
    // Digits alone are a port on localhost, with or without a colon before them.
    ExpectParse("5000", "orvak localhost 5000 -", UrlKind::kWorldLink);
    ExpectParse(":5000?x", "orvak localhost 5000 ?x", UrlKind::kWorldLink);
    ExpectParse("Author.Game", "orvak Author.Game - -", UrlKind::kWorldLink);

    UrlParts url;
    // `||` goes on only after a false, so this one check demands that all three calls fail.
    EXPECT_FALSE(url.ParseStrict("Author.Game") || url.Parse("") || url.ParseHttp("ftp://h"));
    EXPECT_TRUE(url.ParseHttp("HTTPS://h:80/a"));
    EXPECT_EQ(Listed({url.scheme, url.host, url.port, url.rest}), "https h 80 /a");
}

TEST(UrlParts, AsksTheDiskWhereAPathEnds) {
    const test::TempFolder folder;
    const std::string world = folder.Write("game.qxb", "");
    const std::string script = folder.Write("both.qxs", "");
    folder.Write("both.qxb", "");
    // No file is called "game", but "game.qxb" exists, so the path ends there and ":7?a" is left
    // for the port and the rest.
    ExpectParse(folder.Path("game:7?a"), "file " + world + " 7 ?a", UrlKind::kWorldFile);
    ExpectParse("file://" + world + "/extra", "file " + world + " - /extra", UrlKind::kWorldFile);
    // Both a script and a world of this name exist, and the script wins.
    ExpectParse(folder.Path("both"), "file " + script + " - -", UrlKind::kScriptFile);
    // Nothing exists here, so the extension ends the path, whatever its case.
    ExpectParse(folder.Path("new/x.RSC#f"), "file " + folder.Path("new/x.RSC") + " - #f", UrlKind::kResourceFile);
    ExpectParse("file:///no-such/x", "file /no-such/x - -", UrlKind::kFile);
}

TEST(UrlParts, CanReadAPathWithoutAskingTheDisk) {
    const test::TempFolder folder;
    const std::string addresses[] = {folder.Path("game:7?a"), "file://" + folder.Path("game.qxb/x"),
                                     folder.Path("both")};
    const auto parse = [](const std::string& text, bool (UrlParts::*read)(std::string_view)) {
        UrlParts url;
        const bool parsed = (url.*read)(text);
        return std::tuple(parsed, url.ToString(), url.kind);
    };
    std::vector<std::tuple<bool, std::string, UrlKind>> withoutFiles;
    // Read while the folder is still empty. Once the files exist, the same call must give the same
    // result, and ParseStrict must differ, which proves that the files matter to these addresses.
    for (const std::string& text : addresses) withoutFiles.push_back(parse(text, &UrlParts::ParseStrictWithoutDisk));
    folder.Write("game.qxb", "");
    folder.Write("both.qxs", "");
    for (size_t index = 0; index < std::size(addresses); ++index) {
        EXPECT_EQ(parse(addresses[index], &UrlParts::ParseStrictWithoutDisk), withoutFiles[index]) << addresses[index];
        EXPECT_NE(parse(addresses[index], &UrlParts::ParseStrict), withoutFiles[index]) << addresses[index];
    }
}

TEST(UrlParts, ASingleHashBeginsTheQuery) {
    // A hash after a query begins the fragment, as in "/p?q#f". Several hashes in a row leave the
    // query absent: "/p###f#g" has the fragment "f#g".
    const std::pair<const char*, const char*> cases[] = {
        {"/p#q", "p q -"}, {"/p?q#f", "p q f"}, {"/p###f#g", "p - f#g"}, {"?q", "- q -"}};
    for (const auto& [rest, pieces] : cases) {
        UrlParts url{.rest = rest};
        EXPECT_TRUE(url.SplitQuery());
        EXPECT_EQ(Listed({url.path, url.query, url.fragment}), pieces);
    }
}

TEST(UrlParts, PutsAddressesTogether) {
    const UrlParts url{.scheme = "orvak", .host = "h", .port = "1", .path = "p", .fragment = "f"};
    // The fragment gets two hashes though there is no query, since one alone would read back as a
    // query.
    EXPECT_EQ(url.ToString(), "orvak://h:1/p##f");
    EXPECT_EQ(UrlParts{.query = "q"}.BuildPath(), "/?q");
    // The paths are joined, but the first address's query replaces the second's query and
    // fragment. Below, a fragment alone leaves the second's path and query standing.
    EXPECT_EQ(MergeUrlRest("/a/?q=1", "/b?r##f"), "/a/b?q=1");
    EXPECT_EQ(MergeUrlRest("##f", "/b?r"), "/b?r##f");
}

}  // namespace
}  // namespace orvak
