#include "server/players/output/appearance_definitions.h"
#include "net/protocol/appearance_message.h"
#include "net/protocol/handshake.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/hosted_world.h"
#include "server/players/output/client_sending.h"

namespace orvak::test {
namespace {

using namespace testing;
using namespace server;
using to_client::AppearanceDefinition;
using enum MessageType;

// The lamp has one entry or more in each list that a definition carries. `high` is added before
// `low` so that sorting by layer shows, `low` is both overlay and underlay, and two of the three
// verbs are named "light".
constexpr std::string_view kWorld = R"(
/world/maxx = 5
/world/maxy = 5
/world/New()
	var/obj/lamp/lamp = new(locate(1, 1, 1))
	lamp.tag = "lamp"
	lamp.overlays += /obj/high
	lamp.overlays += /obj/low
	lamp.underlays += /obj/low
	lamp.verbs += /obj/torch/verb/light
	lamp.verbs += /obj/candle/verb/light
	lamp.verbs += /obj/candle/verb/snuff
	lamp.filters += filter(type = "blur", size = 2)
/obj/lamp
	layer = -5
	mouse_drag_pointer = 3
/obj/high/layer = 5
/obj/low/layer = 2
/obj/torch/verb/light()
/obj/candle/verb/light()
/obj/candle/verb/snuff()
)";

class AppearanceDefinitionsTest : public HostedWorld {
protected:
    void SetUp() override {
        host.Start(kWorld);
        ann.emplace().LogIn("Ann");
        // `Definitions` hands this build to the decoder, so it is set before any definition that
        // the tests read.
        ann->Client().clientBuild = kProtocolBuild;
        lamp = FindTaggedValue("lamp");
        lampLook = GetValueAppearanceId(lamp);
        // Discards what the login sent. The cursor then stands at the end of the log, which is
        // where `firstDefinition` starts.
        TakeTypes();
        firstDefinition = seen;
    }

    /// The messages that bear on definitions since the last call.
    std::vector<MessageType> TakeTypes() {
        std::vector<MessageType> types;
        // The cursor also passes messages of other types, so each message is looked at once,
        // whether or not it is reported.
        for (; seen < ann->messages.size(); ++seen) {
            const MessageType type = ann->messages[seen].type;
            if (std::ranges::count(kWatched, type) > 0) types.push_back(type);
        }
        return types;
    }

    /// Those since `firstDefinition`, read for the client's present version. Their texts last as long as the player.
    std::vector<AppearanceDefinition> Definitions() const {
        std::vector<AppearanceDefinition> found;
        const AppearanceDefinition prototype{.peer = {ann->Client().clientVersion, ann->Client().clientBuild}};
        for (size_t index = firstDefinition; index < ann->messages.size(); ++index) {
            const Message& message = ann->messages[index];
            if (message.type == kAppearanceDefinition) {
                found.push_back(DecodeMessage(message.body, WorldWireFormat(), prototype).value());
            }
        }
        return found;
    }

    // Other traffic is left out, so the tests can demand exact lists.
    static constexpr MessageType kWatched[] = {kVerbDefinition, kAppearanceDefinition, kObjAppearance, kLookChanged};

    std::optional<StandInPlayer> ann;
    size_t seen = 0;
    // Stays where SetUp put it unless a test moves it, as the one with the older client does.
    size_t firstDefinition = 0;
    Value lamp;
    AppearanceId lampLook = kNoId;
};

TEST_F(AppearanceDefinitionsTest, WhatADefinitionNamesGoesFirstAndEachGoesOnce) {
    ann->Say(to_server::ObjRequest{lamp.datum});
    // Two verbs, the two overlays (one of which is the underlay too), the lamp, and the obj's message.
    EXPECT_THAT(TakeTypes(), ElementsAre(kVerbDefinition, kVerbDefinition, kAppearanceDefinition, kAppearanceDefinition,
                                         kAppearanceDefinition, kObjAppearance));
    // The client now knows all the parts, so the same request brings the obj's message alone.
    ann->Say(to_server::ObjRequest{lamp.datum});
    EXPECT_THAT(TakeTypes(), ElementsAre(kObjAppearance));

    const std::vector<AppearanceDefinition> definitions = Definitions();
    const AppearanceDefinition& low = definitions.at(0);
    const AppearanceDefinition& high = definitions.at(1);
    const AppearanceDefinition& own = definitions.at(2);
    // The lamp's layer of -5 is sent as -1, while 2 and 5 go out unchanged.
    EXPECT_EQ(std::tuple(own.id, low.layer, high.layer, own.layer), std::tuple(lampLook, 2, 5, -1));
    // The overlays come in layer order, 2 before 5, though the world added them the other way
    // round.
    EXPECT_THAT(own.overlays, ElementsAre(low.id, high.id));
    EXPECT_THAT(own.underlays, ElementsAre(low.id));
    // Of two verbs with one name, the one that comes first.
    const std::span<const uint32_t> listed = IdArrayItems(GetAppearance(lampLook)->verbs);
    ASSERT_THAT(listed, SizeIs(3));
    const auto name = [](uint32_t verb) { return StringText(GetProcRecord(verb)->name); };
    // Whichever two share the name, the second of them is the one left out.
    const size_t repeated = name(listed[0]) == name(listed[1]) ? 1 : 2;
    std::vector<VerbNumber> kept;
    for (size_t index = 0; index < listed.size(); ++index) {
        if (index != repeated) kept.push_back({listed[index]});
    }
    EXPECT_EQ(own.verbs, kept);
    EXPECT_EQ(own.pointers[1], (to_client::AppearancePointer{3}));
    ASSERT_TRUE(own.filters);
    ASSERT_THAT(*own.filters, SizeIs(1));
    EXPECT_EQ(std::tuple(own.filters->at(0).type, own.filters->at(0).size), std::tuple(FilterKind::kBlur, 2));
}

TEST_F(AppearanceDefinitionsTest, AResendRepeatsOnlyTheDefinitionUnlessPartsWereForgotten) {
    ann->Say(to_server::ObjRequest{lamp.datum});
    TakeTypes();
    ann->Say(to_server::AppearanceRequest{lampLook});
    // An explicit request repeats the lamp's definition even though the client has it, but not its
    // overlays or verbs.
    EXPECT_THAT(TakeTypes(), ElementsAre(kAppearanceDefinition));

    const AppearanceId low = Definitions().at(0).id;
    ann->Say(to_server::AppearanceRelease{{low}});
    EXPECT_THAT(TakeTypes(), IsEmpty());
    // Three definitions answer two ids: `low`, which was released, then the lamp, then the lamp
    // again for the repeated id. The verbs were not released and stay unsent.
    ann->Say(to_server::AppearancesRequest{{lampLook, lampLook}});
    EXPECT_THAT(TakeTypes(), ElementsAre(kAppearanceDefinition, kAppearanceDefinition, kAppearanceDefinition));
    EXPECT_EQ(Definitions().back().id, lampLook);
    EXPECT_EQ(Definitions().at(Definitions().size() - 3).id, low);
}

TEST_F(AppearanceDefinitionsTest, AnIdThatNamesNothingIsReportedGone) {
    ann->Say(to_server::AppearanceRequest{99999});
    EXPECT_THAT(TakeTypes(), ElementsAre(kLookChanged));
    EXPECT_EQ(ann->Last<to_client::AppearanceGone>().id, 99999u);
    EXPECT_TRUE(ann->IsConnected());
}

TEST_F(AppearanceDefinitionsTest, AnOlderClientGetsNoFieldsThatItCannotRead) {
    ann->Client().clientVersion = 500;
    // `Definitions` decodes with the client's present version, so it must not reach back to
    // anything sent before the change.
    firstDefinition = ann->messages.size();
    ann->Say(to_server::AppearanceRequest{lampLook});
    const AppearanceDefinition own = Definitions().back();
    EXPECT_EQ(own.id, lampLook);
    EXPECT_FALSE(own.filters);
    EXPECT_THAT(own.overlays, SizeIs(2));
}

TEST_F(AppearanceDefinitionsTest, AnIdThatIsGivenToAnotherAppearanceIsDefinedAfresh) {
    const auto make = [](std::string_view name) {
        Appearance appearance;
        appearance.name = InternString(name);
        const AppearanceId id = AddUniqueAppearance(std::move(appearance));
        // This reference keeps the id in use until the matching `AppearanceDecRef` in the test.
        AppearanceIncRef(id);
        return id;
    };
    const AppearanceId first = make("first");
    SendAppearance(ann->Client().index, first);
    ForgetAppearance(ann->Client(), first);
    AppearanceDecRef(first);
    // Shows that the last reference is gone. Otherwise the pool could not give the id out again.
    ASSERT_EQ(GetAppearance(first), nullptr);
    const AppearanceId second = make("second");
    // Without the same id twice, the test would say nothing about reuse.
    ASSERT_EQ(second, first) << "the pool is to give the freed id again";
    SendAppearance(ann->Client().index, second);
    const std::vector<AppearanceDefinition> definitions = Definitions();
    ASSERT_THAT(definitions, SizeIs(2));
    EXPECT_EQ(std::tuple(definitions[0].name, definitions[1].name), std::tuple("first", "second"));
    AppearanceDecRef(second);
}

// An id that names no appearance divides the list, and each side is sorted by itself. In the last
// case high, low before 99999 becomes low, high, and so does the pair after it, but nothing
// crosses over.
TEST(SortIdsByLayer, AnIdWithoutAnAppearanceHoldsItsPlace) {
    TestServer host;
    host.Start("/obj/high/layer = 5\n/obj/low/layer = 2\n/world/New()\n\tnew /obj/high\n\tnew /obj/low\n");
    const AppearanceId high = GetTypeAppearance(TypePathToValue(FindStringId("/obj/high")).datum);
    const AppearanceId low = GetTypeAppearance(TypePathToValue(FindStringId("/obj/low")).datum);
    const struct {
        std::vector<uint32_t> ids;
        std::vector<uint32_t> sorted;
    } kCases[] = {
        {{high, low}, {low, high}},
        {{high, high, low}, {low, high, high}},
        {{high, 99999, low}, {high, 99999, low}},
        {{high, low, 99999, high, low}, {low, high, 99999, low, high}},
    };
    // Takes a copy of each case, because the sort works in place and the table is const.
    for (auto test : kCases) {
        SortIdsByLayer(test.ids);
        EXPECT_EQ(test.ids, test.sorted);
    }
    host.CloseServer();
}

}  // namespace
}  // namespace orvak::test
