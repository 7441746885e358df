#include "server/links/browser/web_message_conversion.h"

#include <gmock/gmock.h>

#include "server/players/hosted_world.h"

namespace orvak::test {
namespace {

using namespace std::string_literals;

class WebMessageConversion : public HostedWorld {
protected:
    void SetUp() override {
        // The conversion depends on this mark: without it not even a ping is converted.
        host.Start("");
        browser.Client().kindBits.Set(server::ConnectionKind::kWeb);
    }

    /// The browser's form of the message, or nothing when none goes to it.
    std::optional<std::string> Converted(MessageType type, std::string_view body) {
        NetMsg out(type, AsBytes(body));
        if (!server::ConvertWebMessage(&browser.Client(), {type, AsBytes(body)}, out)) return std::nullopt;
        return std::string(AsText(out.Body()));
    }

    StandInPlayer browser;
};

TEST_F(WebMessageConversion, RewritesTheMessagesThatABrowserReadsInItsOwnForm) {
    // Text that ended in a zero byte gets a two-byte length, low byte first, and lists get a
    // count: "\12\0" is octal for 10, the length of "is-visible". A window query's four-byte id
    // moves from the end to the front, and a 1 after the id makes it ask for the type instead.
    const std::pair<MessageType, std::pair<std::string, std::string>> cases[] = {
        {MessageType::kWindowSet,
         {"map\0is-visible=false;text=hi\0"s, "\1\0\3\0map\2\0\12\0is-visible\5\0false\4\0text\2\0hi"s}},
        {MessageType::kWindowShow, {"out\0\1"s, "\1\0\3\0out\1\0\12\0is-visible\4\0true"s}},
        {MessageType::kWindowClone, {"a\0b\0"s, "\1\0a\1\0b"s}},
        {MessageType::kWindowQuery, {"bar\0size;pos\0\7\0\0\0"s, "\7\0\0\0\3\0bar\2\0\4\0size\3\0pos"s}},
        {MessageType::kWindowQuery, {"bar\0size\0\7\0\0\0\1"s, "\7\0\0\0\3\0bar\1\0\4\0type"s}},
        {MessageType::kClientAppearance, {"\5\0\0\0rest"s, "\5\0"s}},
        {MessageType::kPing, {"", "\0"s}},
        // A sound without a resource still plays its other sounds; its CRC is none and it has no extension.
        {MessageType::kSound, {"\xFF\xFF\0\0\1\2\3\4\0\0"s, "\xFF\xFF\xFF\xFF\0\1\2\3\0\4\0"s}},
    };
    for (const auto& [type, forms] : cases) {
        EXPECT_EQ(Converted(type, forms.first), forms.second) << static_cast<int>(type);
    }
    // The first two bytes name resource 7 here, not FF FF for none, and the message is dropped.
    EXPECT_FALSE(Converted(MessageType::kSound, "\x07\0\0\0\1\2\3\4\0\0"s));
    // Messages that a browser has no use for never reach it.
    EXPECT_FALSE(Converted(MessageType::kMapUpdate, "x"));
    EXPECT_TRUE(server::PassesToBrowserUnchanged(MessageType::kKey));
    EXPECT_FALSE(server::PassesToBrowserUnchanged(MessageType::kText));
}

TEST_F(WebMessageConversion, AResourceListOfTextFilesIsEmptyAndSettingsKeepTheirSecondFlagWord) {
    EXPECT_EQ(Converted(MessageType::kResourceList, ""), "\0\0\0\0\0\0"s);
    // The two flag words stand at bytes 12 and 16 of the server's form and move to the front of
    // the browser's.
    std::string settings(12, '\0');
    settings += "\0\0\0\x80"s + "\x44\x33\x22\x11"s + std::string(4, '\0') + "\1\0"s + "address\0category\0"s;
    const std::optional<std::string> converted = Converted(MessageType::kClientSettings, settings);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->substr(0, 8), "\0\0\0\x80\x44\x33\x22\x11"s);
    // The category now has its length, 8, before it, and the address is left out.
    EXPECT_EQ(converted->substr(9), "\1\x08\0category"s);
}

TEST_F(WebMessageConversion, NothingGoesToAClientThatIsNoBrowser) {
    browser.Client().kindBits = {};
    EXPECT_FALSE(Converted(MessageType::kPing, ""));
}

}  // namespace
}  // namespace orvak::test
