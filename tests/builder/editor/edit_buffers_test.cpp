/*
 * Compiles a small project, opens an edit buffer on one pop and checks what its vars show, take
 * and refuse. The fixture is also the project, so tests call the builder directly, and each test
 * starts from a new compile and a new buffer. An edit names a var in the buffer and answers with
 * null or a refusal message. CompileMapPopEditBuf then turns the whole buffer into a pop id, which
 * is a new pop, the pop it came from or the scratch pop, depending on its flags.
 */
#include <gmock/gmock.h>

#include "builder/test_project.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

using testing::ElementsAre;

// Each var tries one kind of limit: mood takes one of two texts, power a whole number from 1 to 9,
// kind is constant and flicker is tmp. The brass lamp sets power again, so that its value and its
// declaration come from different types.
constexpr const char* kGame = R"(
/obj/lamp
	var/mood = "calm" in list("calm", "wild")
	var/power = 3 in 1 to 9
	var/const/kind = 2
	var/tmp/flicker = 0
	var/list/wires
	icon_state = "lit"
/obj/lamp/brass
	power = 5
	overlays = list(/obj/lamp)
/turf/floor
)";

class EditBuffers : public testing::Test, public test::TestProject {
protected:
    // The compile has to come first, because the pop's text is looked up among the compiled types.
    // Only name is set on the pop itself; other values come from the types.
    EditBuffers() {
        MustCompile(kGame);
        buffer = GetMapPopEditBuf(StrToMapPop("/obj/lamp/brass{name = \"old\"}"));
    }

    VarEditBuf& Var(const char* name) {
        VarEditBuf* var = buffer->Find(name);
        EXPECT_NE(var, nullptr) << name;
        static VarEditBuf missing;
        return var ? *var : missing;
    }

    /// The answer to an edit: empty when it was taken.
    std::string Edit(const char* name, const char* value) {
        const char* refusal = EditMapPopVar(buffer.get(), name, value);
        // A taken edit answers null, from which a std::string must not be built.
        return refusal ? refusal : "";
    }

    std::unique_ptr<MapPopEditBuf> buffer;
};

TEST_F(EditBuffers, ListTheVarsOfThePopWithTheirValues) {
    ASSERT_NE(buffer, nullptr);
    EXPECT_THAT(buffer->ancestors,
                ElementsAre("/datum", "/atom", "/atom/movable", "/obj", "/obj/lamp", "/obj/lamp/brass"));
    EXPECT_EQ(Var("name").val, "\"old\"");
    EXPECT_TRUE(Var("name").IsModified());
    EXPECT_EQ(Var("icon_state").val, "\"lit\"");
    EXPECT_EQ(Var("dir").val, "SOUTH");
    EXPECT_EQ(Var("power").val, "5");
    // The level is an index into ancestors: counting from 0 at /datum, 4 is /obj/lamp, where power
    // is declared, even though the value 5 is set one level further down.
    EXPECT_EQ(Var("power").level, 4);
    // The 5 is the brass type's own value. Only what the pop itself sets counts as modified, as
    // name does above.
    EXPECT_FALSE(Var("power").IsModified());
    EXPECT_EQ(Var("mood").choices, std::vector<std::string>({"\"calm\"", "\"wild\""}));
    EXPECT_TRUE(Var("kind").flags.Has(VarEditFlag::kReadOnly));
    EXPECT_TRUE(Var("flicker").flags.Has(VarEditFlag::kTmp));
    EXPECT_EQ(Var("gender").val, "\"neuter\"");
    EXPECT_EQ(Var("appearance_flags").val, "0");
    // A list with a single type is shown without its list() wrapping.
    EXPECT_EQ(Var("overlays").val, "/obj/lamp");
    EXPECT_FALSE(Var("overlays").IsModified());
    EXPECT_NE(buffer->Find("step_size"), nullptr);
    // An /obj pop has step_size but not see_in_dark, and an id that stands for no pop gives a null
    // buffer rather than an empty one.
    EXPECT_EQ(buffer->Find("see_in_dark"), nullptr);
    EXPECT_EQ(GetMapPopEditBuf(kNoId), nullptr);
}

TEST_F(EditBuffers, RefuseWhatTheVarCannotHold) {
    // Several values miss by little: 128.5 is in range but not whole, 4096 is one above the limit,
    // and the icon is in double quotes, which makes it text and not a file.
    const std::pair<const char*, const char*> kRefusals[] = {
        {"alpha", "300"},
        {"alpha", "128.5"},
        {"appearance_flags", "4096"},
        {"mood", "\"sad\""},
        {"kind", "3"},
        {"layer", "\"high\""},
        {"name", "4"},
        {"icon", "\"lamp.qxi\""},
        {"transform", "list(1, 2)"},
        {"contents", "4"},
        {"nothing", "1"},
    };
    // Matched with kRefusals by index, so a new case needs an entry at the same place in both
    // arrays. The loop counts kRefusals only and would read past the end of a shorter list here.
    const char* kMessages[] = {
        "Variable alpha must be an integer between 0 and 255.\n",
        "Variable alpha must be an integer between 0 and 255.\n",
        "Variable appearance_flags must be a positive integer between 0 and 4095.\n",
        "Variable mood must be \"calm\" or \"wild\".\n",
        "Variable kind is read-only.\n",
        "Variable layer must be a number.\n",
        "Variable name must be text.\n",
        "Variable icon must be a file or null.\n",
        "Variable transform must be a matrix or null.\n",
        "Variable contents must be a type or list of types.\n",
        "Variable nothing not found.\n",
    };
    for (size_t i = 0; i < std::size(kRefusals); ++i) {
        const auto [name, value] = kRefusals[i];
        EXPECT_EQ(Edit(name, value), kMessages[i]) << name << " = " << value;
    }
    // Two refused edits of alpha have left its value and its modified state as they were.
    EXPECT_EQ(Var("alpha").val, "255");
    EXPECT_FALSE(Var("alpha").IsModified());
}

TEST_F(EditBuffers, ShowTakenValuesByTheirNames) {
    // Each row holds the edit and then the text shown for it. A dir of 5 has a name, while 3 has
    // none and stays a number. In appearance_flags, 3 is fully named, but 129 has the unnamed bit
    // 128, so the whole number follows the name; LONG_GLIDE is 1, and 1 | 129 is still 129. The
    // four colors become a matrix of five rows of four: "#f00" gives 1,0,0,0 and "#fff" gives
    // 1,1,1,1, with a last row of zeros.
    const std::pair<const char*, const char*> kShown[][2] = {
        {{"dir", "5"}, {"dir", "NORTHEAST"}},
        {{"dir", "3"}, {"dir", "3"}},
        {{"appearance_flags", "129"}, {"appearance_flags", "LONG_GLIDE | 129"}},
        {{"appearance_flags", "3"}, {"appearance_flags", "LONG_GLIDE | RESET_COLOR"}},
        {{"color", "\"#f00\""}, {"color", "\"#f00\""}},
        {{"color", "list(\"#f00\", \"#0f0\", \"#00f\", \"#fff\")"},
         {"color", "list(1,0,0,0,0,1,0,0,0,0,1,0,1,1,1,1,0,0,0,0)"}},
        {{"transform", "list(1, 0, 4, 0, 1, 2)"}, {"transform", "matrix(1,0,4,0,1,2)"}},
        {{"mood", "\"wild\""}, {"mood", "\"wild\""}},
        {{"power", "9"}, {"power", "9"}},
        {{"filters", "filter(type = \"blur\", size = 2)"}, {"filters", "filter(type=\"blur\", size=2)"}},
    };
    // The edits pile up in one buffer, so a later row for the same var also shows that a modified
    // value can be replaced.
    for (const auto& [edit, shown] : kShown) {
        EXPECT_EQ(Edit(edit.first, edit.second), "") << edit.first << " = " << edit.second;
        EXPECT_EQ(Var(shown.first).val, shown.second);
        EXPECT_TRUE(Var(shown.first).IsModified());
    }
}

TEST_F(EditBuffers, CompileIntoPops) {
    uint32_t pop = kNoId;
    const uint32_t plain = StrToMapPop("/obj/lamp");
    auto unchanged = GetMapPopEditBuf(plain);
    // A buffer without changes compiles to the id it was made from, not to a second pop with the
    // same content.
    EXPECT_EQ(CompileMapPopEditBuf(unchanged.get(), &pop, false, nullptr), nullptr);
    EXPECT_EQ(pop, plain);

    ASSERT_EQ(Edit("dir", "4"), "");
    ASSERT_EQ(Edit("transform", "matrix(2, 0, 0, 0, 2, 0)"), "");
    const uint32_t floor = StrToMapPop("/turf/floor");
    ASSERT_EQ(EditMapPopPopListVar(buffer.get(), "contents", &floor, 1), nullptr);
    ASSERT_EQ(CompileMapPopEditBuf(buffer.get(), &pop, false, nullptr), nullptr);
    // The vars come out in an order of their own: transform was edited before contents but is
    // written after it. The direction is a number here, not a name.
    EXPECT_EQ(GetMapPopTypeStr(pop, true),
              "/obj/lamp/brass{name=\"old\"; dir=4; contents=newlist(/turf/floor); transform=matrix(2,0,0,0,2,0)}");

    // Writing val directly goes around the checks of EditMapPopVar, which puts text in the buffer
    // that only the compile can reject.
    Var("name").val = "list(";
    // Starts at 1 so that the 0 found afterwards must have been written by the failed compile.
    int status = 1;
    EXPECT_STREQ(CompileMapPopEditBuf(buffer.get(), &pop, false, &status), "Bad expression: list(.\n");
    EXPECT_EQ(status, 0);
}

TEST_F(EditBuffers, SpreadBoundsOverTheirFourParts) {
    // The corners are counted from 1 and both belong to the box. For "3,5 to 20,30", x is 3 - 1 =
    // 2, y is 5 - 1 = 4, the width is 20 - 3 + 1 = 18 and the height 30 - 5 + 1 = 26. A single
    // number is the side of a square at 0,0.
    const std::pair<const char*, const char*> kBounds[] = {
        {"\"3,5 to 20,30\"", "/obj/lamp{bound_x=2; bound_y=4; bound_width=18; bound_height=26}"},
        {"\"12\"", "/obj/lamp{bound_x=0; bound_y=0; bound_width=12; bound_height=12}"},
        {"7", "/obj/lamp{bound_x=0; bound_y=0; bound_width=7; bound_height=7}"},
    };
    for (const auto& [bounds, expanded] : kBounds) {
        auto untouched = GetMapPopEditBuf(StrToMapPop(StrCat("/obj/lamp{bounds = ", bounds, "}").c_str()));
        ASSERT_NE(untouched, nullptr);
        // The buffer has no var called bounds, yet the compile of the untouched buffer still
        // writes out all four parts.
        EXPECT_EQ(untouched->Find("bounds"), nullptr);
        uint32_t pop = kNoId;
        ASSERT_EQ(CompileMapPopEditBuf(untouched.get(), &pop, false, nullptr), nullptr);
        EXPECT_EQ(GetMapPopTypeStr(pop, true), expanded) << bounds;
    }
}

TEST_F(EditBuffers, OverwriteAPopInPlaceOrTheScratchPop) {
    const uint32_t original = buffer->pop;
    ASSERT_EQ(Edit("name", "\"new\""), "");
    uint32_t pop = kNoId;
    ASSERT_EQ(CompileMapPopEditBuf(buffer.get(), &pop, true, nullptr), nullptr);
    // With the overwrite argument true, the pop keeps its id and takes the new content, so
    // whatever holds the id sees the edit.
    EXPECT_EQ(pop, original);
    EXPECT_EQ(GetMapPopName(original), "new");
    // The pop is found by what it holds now.
    EXPECT_EQ(StrToMapPop("/obj/lamp/brass{name = \"new\"}"), original);

    // From here the overwrite argument is false, and this flag alone sends the result to the
    // scratch pop.
    buffer->temporary = true;
    ASSERT_EQ(Edit("name", "\"scratch\""), "");
    ASSERT_EQ(CompileMapPopEditBuf(buffer.get(), &pop, false, nullptr), nullptr);
    EXPECT_EQ(pop, GetTempPop());
    // The buffer now belongs to the scratch pop, so the original keeps the name "new" from the
    // first half.
    EXPECT_EQ(buffer->pop, pop);
    EXPECT_EQ(GetMapPopName(original), "new");
    EXPECT_EQ(GetMapPopName(TempPopToPerm()), "scratch");
}

// Getting through is the test: every var takes or refuses every text.
TEST_F(EditBuffers, HostileTextsAreTakenOrRefused) {
    // 5000 lists opened and none closed, 25,000 characters in all: a parser that recursed without
    // a limit could run out of stack here.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "list(";
    const std::string kTexts[] = {"",
                                  "list(",
                                  "\"",
                                  "'",
                                  "/",
                                  "{",
                                  "1e40",
                                  "-",
                                  "newlist(/obj/lamp",
                                  "filter(type=",
                                  "matrix(1,2,3,4,5,6,7)",
                                  deep,
                                  "\x01\xff",
                                  "null null"};
    // This form of the call takes the var itself, so no name is looked up. Vars that took a text
    // keep it for the compile below, whose result may be either success or a message.
    for (VarEditBuf& var : buffer->vars) {
        for (const std::string& text : kTexts) (void)EditMapPopVar(&var, text.c_str());
    }
    uint32_t pop = kNoId;
    (void)CompileMapPopEditBuf(buffer.get(), &pop, false, nullptr);
}

TEST_F(EditBuffers, AFilePopHasOnlyItsIcon) {
    folder.Write("lamp.qxi", "");
    // The file is named in single quotes, as in source code, and is written to the folder first.
    const uint32_t file = IconMapPopFromFile("'lamp.qxi'");
    ASSERT_NE(file, kNoId);
    auto icon = GetMapPopEditBuf(file);
    ASSERT_EQ(icon->vars.size(), 1u);
    EXPECT_EQ(icon->vars[0].val, "'lamp.qxi'");
    uint32_t pop = kNoId;
    EXPECT_EQ(CompileMapPopEditBuf(icon.get(), &pop, false, nullptr), nullptr);
    EXPECT_EQ(pop, file);
}

}  // namespace
}  // namespace orvak::builder
