/*
 * Compiles type definitions and checks the records made from them: family defaults, inherited and
 * replaced values, init procs, verbs, and the settings of the world. Values pass from parent to
 * child record, and what a compact field cannot hold is kept apart as an init value or left to an
 * init proc. Tests read the records after compiling; the last also saves, because saving changes
 * the hub password.
 */
#include <gmock/gmock.h>

#include "builder/maps/map_pops.h"
#include "builder/test_project.h"

namespace orvak::builder {
namespace {

using test::TestProject;
using testing::ElementsAre;
using enum AppearanceFlag;

TEST(TypeRecords, FamiliesGiveTheDefaults) {
    TestProject project;
    project.MustCompile(R"(
/obj/wooden_crate
/mob/player/MouseMove()
/mob/player/hero
/area/cave
/thing
/made/parent_type = /obj/wooden_crate
/made/deeper
)");
    const TypeRecord& crate = project.Type("/obj/wooden_crate");
    EXPECT_EQ(crate.flags, kVisible);
    EXPECT_EQ(crate.layer, 3);
    // The name comes from the last part of the path with underscores as spaces, and the text is
    // its first letter.
    EXPECT_EQ(project.Text(crate.name), "wooden crate");
    EXPECT_EQ(project.Text(crate.text), "w");
    // MouseMove is defined on the parent alone, yet the child carries the mouse flags,
    // kHasMouseWheel among them.
    EXPECT_EQ(project.Type("/mob/player/hero").flags,
              AppearanceFlags({kVisible, kDense, kHasMouseHandlers, kHasMouseMove, kHasMouseWheel}));
    EXPECT_EQ(project.Type("/area/cave").flags.Bits(), 12u);
    EXPECT_EQ(project.Type("/thing").flags.Bits(), 0u);
    // Gets its layer through /made, whose parent_type is the crate, although its own path has no
    // /obj in it.
    EXPECT_EQ(project.Type("/made/deeper").layer, 3);

    // A type without a parent, such as /datum, has no record to look up and gives "".
    const auto parentOf = [&](std::string_view path) {
        const TypeRecord* parent = project.Database().types.Get(project.Type(path).parent);
        return parent ? project.Text(parent->path) : "";
    };
    EXPECT_EQ(parentOf("/thing"), "/datum");
    EXPECT_EQ(parentOf("/made"), "/obj/wooden_crate");
    EXPECT_EQ(parentOf("/mob/player/hero"), "/mob/player");
    EXPECT_EQ(parentOf("/mob"), "/atom/movable");
    EXPECT_EQ(parentOf("/mutable_appearance"), "/image");
    EXPECT_EQ(parentOf("/datum"), "");
}

TEST(TypeRecords, ValuesAreInheritedAndThenReplaced) {
    TestProject project;
    project.MustCompile(R"(
/mob/guard
	name = "\proper Émile"
	luminosity = 2
	alpha = 51
	gender = FEMALE
	dir = 3
	sight = SEE_MOBS
	see_infrared = 1
	transform = matrix(1, 0, 0, 0, 1, 0)
	captain
		luminosity = 9
		maptext_x = -4
		color = list("#f00", "#0f08", 51)
		transform = list(2, 0, 0, 0, 2, 0)
)");
    const TypeRecord& guard = project.Type("/mob/guard");
    // The \proper marker is skipped, and the first letter is taken as a whole character, not as
    // one of its two bytes.
    EXPECT_EQ(project.Text(guard.text), "É");
    EXPECT_EQ(guard.dir, kSouth);
    // The matrix given is the identity, which is stored as no transform at all.
    EXPECT_FALSE(guard.transform);

    const TypeRecord& captain = project.Type("/mob/guard/captain");
    EXPECT_EQ(captain.name, guard.name);
    EXPECT_EQ(GetGender(captain.flags), Gender::kFemale);
    // The packed field stops at 7, so the real value 9 is kept as an init value, checked next.
    // Alpha fits its own field and needs none.
    EXPECT_EQ(GetField(captain.flags, kLuminosityField), 7u);
    EXPECT_EQ(FindTypeInitValue(project.Database(), captain, FixedName::kLuminosity), MakeNumberValue(9));
    EXPECT_EQ(captain.maptextX, -4);
    EXPECT_THAT(captain.transform.value(), ElementsAre(2, 0, 0, 0, 2, 0));
    // Rows of four: "#f00" is red; "#0f08" is green with alpha 0x88 = 136; the number 51 is
    // 0x000033, so blue is 51 / 255 = 0.2. The list has no alpha row, and the 0.2 there matches
    // the inherited alpha of 51.
    EXPECT_THAT(captain.colorMatrix.value(),
                ElementsAre(1, 0, 0, 0, 0, 1, 0, 136 / 255.0f, 0, 0, 0.2f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0));
    EXPECT_FALSE(FindTypeInitValue(project.Database(), captain, FixedName::kAlpha));
    EXPECT_EQ(project.Database().mobTypes[0].sight, SightFlags({SightFlag::kSeeMobs, SightFlag::kSeeInfraredVar}));
}

TEST(TypeRecords, OnlyValuesThatMustBeBuiltGetAnInitProc) {
    TestProject project;
    project.MustCompile(R"(
/obj/plain { var/a = 1; var/b[]; var/static/c = list(1) }
/obj/built { var/a = list(1) }
/obj/built/heir
/obj/sized { var/a[3] }
/obj/plain/overriding { a = new /obj }
/obj/settled { var/a = list(1); a = 2 }
/obj/dressed { overlays = list("x") }
)");
    // Constants and empty lists fit in the record, a static belongs to the world's init proc, an
    // heir adds nothing of its own, and in /obj/settled the final value 2 replaces the list.
    for (const char* path : {"/obj/plain", "/obj/built/heir", "/obj/settled"}) {
        EXPECT_EQ(project.Type(path).initProc, kNoId) << path;
    }
    // A new list or object has to be made for each instance, so these values need code that runs.
    for (const char* path : {"/obj/built", "/obj/sized", "/obj/plain/overriding", "/obj/dressed"}) {
        EXPECT_NE(project.Type(path).initProc, kNoId) << path;
    }
    EXPECT_NE(project.Database().settings.initProc, kNoId);
    project.ExpectSoundCode();
}

TEST(TypeRecords, OverridesStartFromTheSettingsOfWhatTheyOverride) {
    TestProject project;
    project.MustCompile(R"(
/mob/loud/say_hello()
/mob/verb/say_hello()
	set category = "Social"
/mob/proc/operator+=(x)
)");
    EXPECT_EQ(project.Text(project.Proc("/mob/loud/say_hello").name), "say hello");
    // The override stands before the verb in the source, so the settings must be taken over after
    // all definitions are known.
    EXPECT_EQ(project.Text(project.Proc("/mob/loud/say_hello").category), "Social");
    EXPECT_EQ(project.Text(project.Proc("/mob/proc/operator+=").name), "operator+=");
    EXPECT_EQ(project.Database().GetIdArray(project.Type("/mob/loud").verbs).size(), 1u);
    // Having started from a verb, the override is listed among the verbs and leaves the proc list
    // empty.
    EXPECT_EQ(project.Type("/mob/loud").procs, kNoId);
}

TEST(WorldSettings, ComeFromWorldClientAndSavefile) {
    TestProject project;
    project.MustCompile(R"(
/world
	fps = 40
	view = "15x11"
	icon_size = "16x0"
	map_format = SIDE_MAP | TILED_ICON_MAP
	movement_mode = PIXEL_MOVEMENT_MODE
	mob = /mob/hero
	turf = null
	maxx = 3
	sleep_offline = 1
	hub = "Team.Game"
	hub_password = "open sesame"
/mob/hero
/client
	preload_rsc = 2
	show_map = 0
	perspective = EYE_PERSPECTIVE
	command_text = "say "
/savefile/orvak_version = 514
)");
    const WorldDatabase& database = project.Database();
    const WorldSettings& settings = database.settings;
    EXPECT_EQ(project.Text(settings.name), "game");
    // 1000 ms / 40 fps = 25 ms.
    EXPECT_EQ(settings.tickMilliseconds, 25u);
    // The first number matches (15 - 1) / 2 = 7, the reach to either side across the width of 15.
    EXPECT_EQ(settings.view, (ViewSize{7, 15, 11}));
    EXPECT_EQ(settings.iconWidth, 16);
    // A height of 0 falls back to 32, while the width keeps its 16.
    EXPECT_EQ(settings.iconHeight, 32);
    EXPECT_EQ(settings.mapFormat.bits, 32770);
    EXPECT_EQ(GetMovementMode(database.secondFlags), MovementMode::kPixel);
    EXPECT_EQ(project.GetTypePathStr({ValueTag::kMobType, settings.mob}), "/mob/hero");
    EXPECT_EQ(settings.turf, kNoId);
    // Setting maxx alone still gives a map, with the other two sizes at 1.
    EXPECT_EQ(project.GetMapSize(), (MapSize{3, 1, 1}));
    EXPECT_EQ(project.Text(settings.hub), "Team.Game");
    EXPECT_EQ(project.Text(settings.commandText), "say ");
    EXPECT_EQ(settings.savefileVersion, 514);
    EXPECT_TRUE(database.flags.HasAll(
        {WorldFlag::kSleepOffline, WorldFlag::kPreloadAllRsc, WorldFlag::kNoMap, WorldFlag::kEyePerspective}));
    EXPECT_FALSE(database.flags.Has(WorldFlag::kDefaultView));
    EXPECT_EQ(database.format.minServerVersion, 515u);

    // Saving replaces the hub password with an X and 32 hex digits. `settings` refers to the
    // project's own record, so the change shows here, and the plain text must no longer be among
    // the written strings.
    ASSERT_TRUE(project.SaveDB(TestProject::kProjectFile));
    EXPECT_THAT(project.Text(settings.hubPassword), testing::MatchesRegex("X[0-9a-f]{32}"));
    EXPECT_EQ(database.strings.WrittenText(database.strings.Find("open sesame")), "");
}

}  // namespace
}  // namespace orvak::builder
