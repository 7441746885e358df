// What a client's record holds of an object that is deleted: the reference goes with the object, so that the next
// object to take its id keeps all of its own.

#include "net/keys/key_coding.h"
#include "net/protocol/to_client.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/players/browser/web_commands.h"
#include "server/players/clients/server_client.h"
#include "server/players/commands/client_values.h"
#include "server/players/hosted_world.h"

namespace orvak::test {
namespace {

using namespace testing;

/// A browser's stat panels are gathered once in this many passes of the map.
constexpr int kStatRhythm = 8;

constexpr std::string_view kWorld = R"(
/world/maxx = 10
/world/maxy = 10
/turf/icon_state = "floor"
/obj/thing/icon_state = "thing"
/obj/thing/var/label = "the first"
/mob/var/obj/thing/watched
/mob/Login()
	..()
	loc = locate(5, 5, 1)
/mob/Stat()
	if(watched) stat("Held", watched)

var/global/obj/thing/held
var/global/obj/thing/successor
var/global/heldRef
var/global/rendered = "not asked"

/proc/Render(client/C, object)
	set waitfor = 0
	rendered = "waiting"
	var/picture = C.RenderIcon(object)
	rendered = isnull(picture) ? "no picture" : "a picture"

/proc/Hold()
	held = new /obj/thing(locate(9, 9, 1))
	heldRef = "\ref[held]"

/proc/Replace()
	del held
	successor = new /obj/thing(locate(1, 1, 1))
	successor.label = "the second"

// Its text proc deletes it the second time that it is asked, while a browser's line holds it as what a word names.
var/global/askings = 0
/obj/thing/nameless/proc/operator""()
	askings += 1
	if(askings == 2)
		Replace()
	return "nameless"

/proc/Things()
	return list(held)

/proc/Vanishing()
	Replace()
	return list("x")

/mob/verb/poke(obj/target in Things())
	set src = usr
	usr << "poked [target]"

/mob/verb/prod(obj/target as obj in view(), word in Vanishing())
	set src = usr
	usr << "prodded [target]"

/mob/verb/smash(obj/thing/target as obj in view())
	set src = usr
	held = target
	Replace()
	usr << "smashed"

/client/Command(line)
	switch(line)
		// Far from the mob, so that the request waits for the update that describes the object.
		if("render")
			Hold()
			Render(src, held)
		if("render and delete")
			Hold()
			Render(src, held)
			Replace()
		if("screen")
			Hold()
			held.screen_loc = "1,1"
			screen += held
		if("stat")
			Hold()
			mob:watched = held
		if("near")
			held = new /obj/thing(locate(6, 5, 1))
			held.tag = "near"
			heldRef = "\ref[held]"
		if("nameless")
			held = new /obj/thing/nameless(locate(6, 5, 1))
			heldRef = "\ref[held]"
		if("delete")
			Replace()
		if("check")
			src << "[heldRef == "\ref[successor]" ? "same id" : "another id"], [successor ? successor.label : "gone"], [rendered]"
)";

class HeldObjects : public HostedWorld {
protected:
    void SetUp() override { Begin(false); }

    /// A fresh world, with Ann's program a browser or not.
    void Begin(bool isBrowser) {
        ann.reset();
        host.CloseServer();
        host.Start(kWorld);
        ann.emplace().LogIn("Ann");
        ann->Client().kindBits.Set(server::ConnectionKind::kWeb, isBrowser);
        Tick(2);
        ann->TakeText();
        ann->messages.clear();
    }

    /// The successor is checked once its id has been through a few updates.
    std::string Check() {
        Tick(3);
        ann->Type("check");
        return ann->TakeText();
    }

    size_t CountOf(MessageType type) const { return std::ranges::count(ann->messages, type, &Message::type); }

    std::optional<StandInPlayer> ann;
};

TEST_F(HeldObjects, APictureAskedForADeletedObjectIsNoneAndTheNextObjectKeepsItsId) {
    // Deleted by the proc that asked, which does not wait, and by another proc while the asking one waits.
    for (const auto& lines : {std::vector<std::string_view>{"render and delete"}, {"render", "delete"}}) {
        SCOPED_TRACE(lines.front());
        Begin(false);
        for (const std::string_view line : lines) ann->Type(line);
        EXPECT_EQ(Check(), "same id, the second, no picture\n");
        EXPECT_EQ(CountOf(MessageType::kRender), 0u);
        EXPECT_THAT(TakeLog(), Not(AnyOf(HasSubstr("BUG"), HasSubstr("runtime error"))));
    }
}

TEST_F(HeldObjects, ObjectsShownOnTheScreenOrInAStatPanelLeaveNoReferenceBehind) {
    for (const bool isBrowser : {false, true}) {
        for (const std::string_view line : {"screen", "stat"}) {
            SCOPED_TRACE(testing::Message() << line << (isBrowser ? " in a browser" : ""));
            Begin(isBrowser);
            ann->Type(line);
            Tick(kStatRhythm + 1);
            if (line == "stat") {
                EXPECT_GT(CountOf(isBrowser ? MessageType::kWebStatPanels : MessageType::kStats), 0u);
            }
            ann->Type("delete");
            EXPECT_EQ(Check(), "same id, the second, not asked\n");
            EXPECT_THAT(TakeLog(), Not(HasSubstr("BUG")));
        }
    }
}

TEST_F(HeldObjects, AVerbThatDeletesItsArgumentLeavesNoReferenceBehind) {
    ann->Type("near");
    Tick(2);
    const Value held = server::FindTaggedValue("near");
    const ProcId smash = server::TypePathToValue(server::FindStringId("/mob/verb/smash")).datum;
    ann->Say(to_server::Command{.verb = smash,
                                .source = server::EncodeObjectCode(ann->Client().mob.Get()),
                                .arguments = {{.object = server::EncodeObjectCode(held)}}});
    EXPECT_EQ(ann->TakeText(), "smashed\n");
    EXPECT_EQ(Check(), "same id, the second, not asked\n");
    EXPECT_THAT(TakeLog(), Not(HasSubstr("BUG")));
}

TEST_F(HeldObjects, ABrowsersLineThatAsksTheWorldLeavesNoReferenceBehind) {
    // Deleted by its text proc while the line holds it as what a word names, and by the proc that lists the choices of
    // a later word while the line holds it as an earlier argument.
    for (const std::string_view line : {"poke nameless", "prod nameless x"}) {
        SCOPED_TRACE(line);
        Begin(true);
        ann->Type("nameless");
        Tick(2);
        server::RunWebCommandText(ann->Client(), line);
        EXPECT_EQ(Check(), "same id, the second, not asked\n");
        EXPECT_THAT(TakeLog(), Not(HasSubstr("BUG")));
    }
}

}  // namespace
}  // namespace orvak::test
