/*
 * Loads maps from text, then checks the cells, the text saved again or the errors reported. The
 * fixture compiles the types that the maps refer to, and each load goes through map.qxm in the
 * project's folder. Text coordinates and CellText count from 1, with row 1 at the bottom, while
 * SetMapCell counts from 0.
 */
#include <gmock/gmock.h>

#include "builder/maps/map_symbols.h"
#include "builder/test_project.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class MapFile : public testing::Test, public test::TestProject {
protected:
    // The images are there before any map names them, one with a quote in its name that must be
    // escaped. /thing is neither area, turf, obj nor mob, which the "unknown type" mistake needs.
    MapFile() {
        folder.Write("rug.png", "rug");
        folder.Write("it's.png", "other rug");
        MustCompile("/turf/grass\n/turf/wall\n/area/yard\n/obj/sign { var/words }\n/mob/cat\n/proc/Greet()\n/thing\n");
    }

    // The output is cleared so that it holds the messages of this load alone. Success needs both a
    // true result and no recorded error.
    bool Load(std::string_view text) {
        folder.Write("map.qxm", text);
        output.clear();
        return LoadQXP("map.qxm") && GetErrDB() == kNoErrors;
    }

    std::string Save(const char* name) {
        EXPECT_TRUE(SaveQXP(name));
        return folder.Read(name);
    }
};

TEST_F(MapFile, SavesWhatItLoaded) {
    // These are written exactly as the saver lays them out, since the comparison is by whole text.
    // In the third map the block at (2,3,2) is two columns by two rows, so it covers columns 2 to
    // 3 and rows 3 to 4; column 1 and rows 1 to 2 are empty and still have to survive the round
    // trip.
    const char* const kMaps[] = {
        R"("a" = (/turf/wall,/area/yard)
"b" = (/obj/sign{name = "Say \"hi\""; dir = 4; words = list(1,-2.5,null,/mob/cat)},/mob/cat,/turf/grass,/area/yard)
"c" = ('rug.png',/turf/grass{icon = 'it\'s.png'},/turf/wall,/area/yard)
"d" = /turf/grass

(1,1,1) = {"
abc
daa
"}

(1,1,2) = {"
ddd
aaa
"}
)",
        R"("a" = /obj/sign{words = list(x=1, "two words"=/obj/sign{dir = 8}, 5, 7=list(2=3, -1=4), "in"=6, "NORTH"=7, "null"=8, "new"=9)}
"b" = /obj/sign{words = new /obj/sign(1,"a")}
"c" = /obj/sign{transform = matrix(1,0,0,0,1,2); filters = filter(type="blur", size=2)}
"d" = /obj/sign{words = list(/proc/Greet,/list,/client,/savefile,1.#INF,-1.#INF,newlist(/mob/cat))}

(1,1,1) = {"
abcd
"}
)",
        // Empty levels below and above, an empty column to the left and empty rows at the bottom.
        R"("a" = ()
"b" = /turf/wall

(1,1,1, 3,4,1) = {""}

(2,3,2) = {"
ab
bb
"}

(1,1,3, 3,4,4) = {""}
)",
        "\"a\" = ()\n\n(1,1,1, 5,5,3) = {\"\"}\n",
    };
    for (const char* text : kMaps) {
        ASSERT_TRUE(Load(text)) << output;
        EXPECT_EQ(Save("map.qxm"), text);
        // The round before has left this file behind; without it, the second save starts with no
        // file in place.
        std::remove("fresh.qxm");
        EXPECT_EQ(Save("fresh.qxm"), text);
    }
}

TEST_F(MapFile, PlacesRowsFromTheTopAndFillsInTheDefaultSymbol) {
    // The keys have two letters, so the top row "aaab" is two cells, "aa" and "ab", and the map is
    // 2 wide. The empty key gives pops that are added to the other symbols. The lines end in
    // carriage returns on purpose.
    ASSERT_TRUE(
        Load("\"\" = (/mob/cat, /area/yard)\r\n\"aa\" = /turf/wall\r\n\"ab\" = (\r\n/obj/sign{\r\n\tdir = NORTH;\r\n\t"
             "layer = 1 + 2 * 3\r\n\t},\r\n/turf/grass)\r\n\r\n(1,1,1) = {\"\r\naaab\r\nab\r\n\"}\r\n"))
        << output;
    EXPECT_EQ(GetMapSize(), (MapSize{2, 2, 1}));
    EXPECT_EQ(CellText(1, 2, 1), "/mob/cat,/turf/wall,/area/yard");
    // The lower row's "ab" with the default's cat and area added; NORTH has become 1 and 1 + 2 * 3
    // has become 7.
    EXPECT_EQ(CellText(1, 1, 1), "/obj/sign{dir = 1; layer = 7},/mob/cat,/turf/grass,/area/yard");
    // The lower row is one cell short, and the missing cell stays empty, without even the default
    // pops.
    EXPECT_EQ(CellText(2, 1, 1), "");
}

TEST_F(MapFile, KeepsTheKeysOfCellsThatAreStillThere) {
    ASSERT_TRUE(Load("\"a\" = /mob/cat\n\"q\" = /turf/wall\n(1,1,1) = {\"\nqa\n\"}"));
    // Column 1 counted from 0 is the second cell, the "a" of "qa". Its key passes to the new
    // content, and "q" stays although a fresh numbering would not need it.
    SetMapCell(1, 0, 0, {.turf = StrToMapPop("/turf/grass")});
    EXPECT_EQ(Save("map.qxm"), "\"a\" = /turf/grass\n\"q\" = /turf/wall\n\n(1,1,1) = {\"\nqa\n\"}\n");
}

TEST_F(MapFile, KeysGrowWithTheNumberOfDistinctCells) {
    // A key letter is one of 52, a to z and then A to Z. The 53rd distinct cell forces two letters
    // on all keys: the first 52 run from "aa" to "aZ" and the next is "ba".
    for (const uint16_t count : {52, 53}) {
        SetMapSize({count, 1, 1});
        for (uint16_t x = 0; x < count; ++x) {
            // A different layer in each cell keeps any two cells from sharing a key.
            SetMapCell(x, 0, 0, {.turf = StrToMapPop(StrFormat("/turf/wall{layer = %d}", x).c_str())});
        }
        EXPECT_THAT(Save("keys.qxm"), HasSubstr(count == 52 ? "XYZ\n" : "aYaZba\n"));
    }
    // 52 * 52 = 2704 is the last count that fits two letters.
    EXPECT_EQ(MapKeyLength(2704), 2u);
    EXPECT_EQ(MapKeyLength(2705), 3u);
    // Counted from 0, "ZZZ" would be slot 140,607, which is refused.
    EXPECT_FALSE(MapKeyToSlot("ZZZ"));
}

TEST_F(MapFile, MistakesAreReportedAtTheirLine) {
    const std::string start = "\"a\" = /turf/wall\n";
    const std::pair<const char*, const char*> kMistakes[] = {
        {"\"bb\" = /turf/wall", "2:error: expecting symbol of length 1: \"bb\""},
        {"\"b\" /turf/wall", "2:error: expected ="},
        {"\"b\" = (/turf/wall /mob/cat)", "2:error: expected )"},
        {"\"b\" = /turf/lava", "2:error: undefined type: /turf/lava"},
        {"\"b\" = /thing", "2:error: unknown type"},
        {"\"b\" = (/area,/area/yard)", "2:error: multiple areas"},
        {"\"b\" = /turf/wall{words = 1}", "2:error: invalid variable name: words"},
        {"\"b\" = /turf/wall{dir = 1 / 0}", "2:error: expected a constant"},
        {"\"b\" = /turf/wall{dir = nowhere}", "2:error: bad type or variable: nowhere"},
        {"\"b\" = /turf/wall{transform = matrix(1,2,3,4,5)}", "2:error: matrix must contain six numbers"},
        {"\"b\" = 'missing.png'", "2:error: cannot find file"},
        {"\"b\" = /turf/wall 5", "2:error: expected end of statement"},
        {"#define X", "2:error: unexpected input: #"},
        {"(0,1,1) = {\"\"}", "2:error: minimum coordinate value is 1"},
        {"(1,x,1) = {\"\"}", "2:error: expected coordinate"},
        {"(1,1,1) = 5", "2:error: expected map text"},
        {"(1,1,1) = {\"\naa\naz\n\"}", "4:error: undefined map symbol: \"z\""},
        {"(1,1,1, 30000,30000,30000) = {\"\"}", "2:error: map is too large"},
    };
    for (const auto& [line, message] : kMistakes) {
        EXPECT_FALSE(Load(start + line + "\n")) << line;
        EXPECT_THAT(output, HasSubstr(StrCat("map.qxm:", message)));
    }
    // Load clears the output but not this list, so it holds the names from all the rounds, in
    // order.
    EXPECT_THAT(undefinedTypes, ElementsAre("/turf/lava", "nowhere"));
    // After the failed loads the map has no size.
    EXPECT_EQ(GetMapSize(), MapSize{});
}

}  // namespace
}  // namespace orvak::builder
