#include "server/players/browser/web_definitions.h"

#include <bit>
#include <cstring>

#include "icons/formats/icon_files.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/tables/web_images.h"
#include "server/model/values/strings.h"
#include "server/players/browser/web_values.h"
#include "server/players/hosted_world.h"
#include "server/players/view/stat_panels.h"
#include "support/pictures.h"
#include "utils/resources/rsc_table.h"

namespace orvak::test {
namespace {

using server::ConnectionKind;
using server::OwnedValue;
using server::WebImageRecord;
using StatPanel = server::WebClientState::StatPanel;

class WebDefinitions : public HostedWorld {
protected:
    void SetUp() override {
        host.Start("/obj/thing\n\tname = \"thing\"\n");
        // The client counts as a browser only once its kind is set, so this comes before anything
        // is sent.
        browser.Client().kindBits.Set(ConnectionKind::kWeb);
    }

    size_t CountOf(MessageType type) const {
        return static_cast<size_t>(std::ranges::count(browser.messages, type, &Message::type));
    }

    StandInPlayer browser;
};

TEST_F(WebDefinitions, AnAppearanceIsDefinedOnceUntilTheStateIsCleared) {
    const Value type = server::TypePathToValue(server::FindStringId("/obj/thing"));
    const OwnedValue thing = server::NewObj(kNullValue, type.datum, kNullValue);
    const server::AppearanceId appearance = server::GetValueAppearanceId(thing.Get());
    ASSERT_TRUE(server::SendWebAppearance(browser.Client(), appearance));
    // A repeat succeeds without sending: true means that the browser has the appearance, not that
    // a message went out.
    ASSERT_TRUE(server::SendWebAppearance(browser.Client(), appearance));
    EXPECT_EQ(CountOf(MessageType::kWebAppearance), 1u);
    server::WebStateOf(browser.Client())->Clear();
    ASSERT_TRUE(server::SendWebAppearance(browser.Client(), appearance));
    EXPECT_EQ(CountOf(MessageType::kWebAppearance), 2u);
    // One that the browser lets go of is defined again when it is named next.
    server::ForgetWebAppearance(browser.Client(), appearance);
    ASSERT_TRUE(server::SendWebAppearance(browser.Client(), appearance));
    EXPECT_EQ(CountOf(MessageType::kWebAppearance), 3u);

    // A value that names the obj defines its appearance first, and then names it by the packed reference.
    NetMsg value(MessageType::kControlObject);
    server::WriteWebValue(browser.Client(), value, thing.Get());
    // The body starts with one byte for the kind of value, then four for the reference, whose top
    // 8 bits hold the value's tag.
    EXPECT_EQ(value.Body()[0], 2);
    uint32_t packed = 0;
    std::memcpy(&packed, value.Body().data() + 1, sizeof packed);
    EXPECT_EQ(packed >> 24, static_cast<uint32_t>(ValueTag::kObj));
}

class WebIconLayouts : public HostedWorld {};

TEST_F(WebIconLayouts, TheFramesSecondIndexesFollowOnlyWhenAFrameHasOne) {
    const std::optional<IconFileBytes> icon = writeIcon(IconType::kNative, IconOf({DrawState("walk", "R G B K", 2)}));
    // The icon must lie in the folder before the start, as the world's code names it and its
    // resource is looked up by that name afterwards.
    host.folder.Write("game/hero.qxi", AsText(ByteView(*icon)));
    host.Start("/obj/icon = 'hero.qxi'\n");
    const ResourceId hero = server::world.resources->FindIdByName("hero.qxi");
    StandInPlayer browser;
    browser.Client().kindBits.Set(ConnectionKind::kWeb);
    const auto layout = [&] {
        browser.messages.clear();
        EXPECT_TRUE(server::SendWebIcon(browser.Client(), hero, true));
        const auto found = std::ranges::find(browser.messages, MessageType::kWebIcon, &Message::type);
        return found == browser.messages.end() ? std::vector<uint8_t>() : found->body;
    };
    const std::vector<uint8_t> plain = layout();
    ASSERT_FALSE(plain.empty());

    // Four frames: the second of them is given a second index.
    WebImageRecord key;
    key.resource = hero;
    key.state = server::FindStringId("walk");
    key.frame = 1;
    // The image is looked up by its icon, state and frame and changed in the pool itself, which
    // the next layout reads.
    WebImageRecord* second = server::WebImages().Find(server::WebImages().FindKey(key).value());
    second->spare = 77;
    const std::vector<uint8_t> indexed = layout();
    // The table adds two bytes for each of the four frames, 8 in all, behind a first part that
    // stays the same.
    ASSERT_EQ(indexed.size(), plain.size() + 4 * 2);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), indexed.begin()));
    std::vector<uint16_t> table(4);
    std::memcpy(table.data(), indexed.data() + plain.size(), 4 * 2);
    // Entries stand in the order of the sheet, not of the frames, and 0xFFFF marks a frame that
    // has no second index.
    std::vector<uint16_t> expected(4, 0xFFFF);
    expected[second->sheetIndex] = 77;
    EXPECT_EQ(table, expected);
}

TEST_F(WebDefinitions, ValuesAreWrittenInTheBrowsersEncoding) {
    NetMsg number(MessageType::kControlObject);
    server::WriteWebValue(browser.Client(), number, MakeNumberValue(2.5f));
    ASSERT_EQ(number.Length(), 5u);
    EXPECT_EQ(number.Body()[0], 42);
    uint32_t bits = 0;
    std::memcpy(&bits, number.Body().data() + 1, sizeof bits);
    EXPECT_EQ(bits, std::bit_cast<uint32_t>(2.5f));

    // Lists go two deep; what lies deeper is null.
    const Value one[] = {MakeNumberValue(1)};
    const OwnedValue inner = server::NewList(one);
    const Value holdsInner[] = {inner.Get()};
    const OwnedValue middle = server::NewList(holdsInner);
    const Value holdsMiddle[] = {middle.Get()};
    const OwnedValue outer = server::NewList(holdsMiddle);
    NetMsg nested(MessageType::kControlObject);
    server::WriteWebValue(browser.Client(), nested, outer.Get());
    // Each list is the byte 15, a count in two bytes, low byte first, and its items. Outer and
    // middle take three bytes each, and the inner list becomes the single 0 of a null, so the
    // number in it is not written.
    const std::vector<uint8_t> expected{15, 1, 0, 15, 1, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(nested.Body().begin(), nested.Body().end()), expected);
}

TEST_F(WebDefinitions, StatPanelsGoInFullOnceAndThenAsTheRowsThatChanged) {
    const auto row = [](const char* text) {
        return std::array<OwnedValue, 3>{OwnedValue(server::InternStringValue(text)), OwnedValue(), OwnedValue()};
    };
    const auto panel = [&](const char* name, std::vector<const char*> rows) {
        StatPanel made{name, {}};
        for (const char* text : rows) made.rows.push_back(row(text));
        return made;
    };
    std::vector<StatPanel> first;
    first.push_back(panel("Stats", {"a", "b", "c"}));
    server::SendWebStatPanels(browser.Client(), std::move(first));
    std::vector<StatPanel> second;
    second.push_back(panel("Stats", {"a", "b", "C"}));
    server::SendWebStatPanels(browser.Client(), std::move(second));
    std::vector<StatPanel> third;
    // The same rows as in the second set: the comparison finds no change and sends nothing, which
    // leaves two messages for three calls.
    third.push_back(panel("Stats", {"a", "b", "C"}));
    server::SendWebStatPanels(browser.Client(), std::move(third));

    ASSERT_EQ(CountOf(MessageType::kWebStatPanels), 2u);
    const Message& full = browser.messages[browser.messages.size() - 2];
    // The first two bytes count the changes, low byte first; 0 marks a full set.
    EXPECT_EQ(full.body[0] | full.body[1] << 8, 0);
    const Message& change = browser.messages.back();
    // One entry: panel 0, from row 2, one row out and one in, and the row.
    const std::vector<uint8_t> head(change.body.begin(), change.body.begin() + 8);
    // The count of entries, the panel and the row take two bytes each; the numbers of rows out and
    // in take one each.
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 1, 1}));
}

TEST_F(WebDefinitions, ChoosingAPanelTellsTheBrowserWhichTabToShowEachTime) {
    const StringId gear = server::InternString("Gear");
    server::SetClientStatPanel(browser.Client(), gear);
    // Choosing the same panel again is not skipped as a repeat: two calls, two messages.
    server::SetClientStatPanel(browser.Client(), gear);
    ASSERT_EQ(CountOf(MessageType::kWebControlParameters), 2u);
    const Message& tab = browser.messages.back();
    NetMsg expected = server::WebControlParameter(":info", "current-tab", "Gear");
    EXPECT_EQ(std::vector<uint8_t>(tab.body.begin(), tab.body.end()),
              std::vector<uint8_t>(expected.Body().begin(), expected.Body().end()));
    // The comparison above rests on the server's own builder, so the first bytes are also checked
    // literally: 5, 0 is the length of ":info", low byte first.
    const std::vector<uint8_t> head(tab.body.begin(), tab.body.begin() + 9);
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 0, 5, 0, ':', 'i', 'n', 'f', 'o'}));
}

}  // namespace
}  // namespace orvak::test
