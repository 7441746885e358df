/*
 * Checks how pops are made from text, changed and turned into types. A pop is a type with its
 * edits, and the same content leads to the same id, so many checks simply compare ids. The
 * exception is the scratch pop, whose id stays while its content changes. The last tests cover the
 * parsers for constants and for lists of pops.
 */
#include "builder/maps/map_pops.h"

#include <gmock/gmock.h>

#include "builder/driver/compilation.h"
#include "builder/maps/constant_parser.h"
#include "builder/maps/value_text.h"
#include "builder/test_project.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class MapPops : public testing::Test, public test::TestProject {
protected:
    // The types have offsets of their own, so that an offset can equal the type's value without
    // being 0. Of the two globals, only kHigh may be used in a constant.
    MapPops() { MustCompile("/obj/lamp/pixel_x = 4\n/turf/floor/pixel_y = 2\nvar/const/kHigh = 9\nvar/changing\n"); }
};

TEST_F(MapPops, OffsetsBecomeEditsOnlyWhereTheyDifferFromTheType) {
    const uint32_t plain = StrToMapPop("/obj/lamp");
    EXPECT_EQ(StrToMapPop("\"/obj/lamp\""), plain);
    // The lamp already has a pixel_x of 4, so nothing differs and no new pop is made.
    EXPECT_EQ(MapPopSetPixels(plain, PixelOffsets(4, 0, 0, 0), {}), plain);

    const uint32_t moved = MapPopSetPixels(plain, PixelOffsets(0, 3, 0, 0), {});
    // The 0 is kept as an edit because the type says 4: what counts is the difference from the
    // type, not from zero.
    EXPECT_EQ(GetMapPopTypeStr(moved, true), "/obj/lamp{pixel_x=0; pixel_y=3}");
    EXPECT_EQ(GetMapPopTypeStr(moved, false), "/obj/lamp");
    EXPECT_EQ(GetMapPopBaseType(moved), plain);
    EXPECT_THAT(GetMapPopSiblings(moved), ElementsAre(plain, moved));
    EXPECT_EQ(MapPopSetPixels(moved, PixelOffsets(4, 0, 0, 0), {}), plain);
    EXPECT_EQ(MapPopResetPixels(moved), plain);
}

TEST_F(MapPops, TheScratchPopKeepsItsId) {
    EXPECT_EQ(TempPopToPerm(), kNoId);
    const uint32_t scratch = GetTempPop(StrToMapPop("/obj/lamp"));
    const uint32_t floor = StrToMapPop("/turf/floor{dir = 1}");
    // A second pop put in the scratch place gets the same id, so an id kept from before now shows
    // the floor.
    EXPECT_EQ(GetTempPop(floor), scratch);
    // The content equals an existing pop, which is found again instead of being added twice.
    EXPECT_EQ(TempPopToPerm(), floor);
}

TEST_F(MapPops, AnUnderlayGetsATypeWithItsEditsBuiltIn) {
    const auto typeOf = [&](const char* text) {
        return GetMapPopType(MapPopToWorldPop(GetCompilation().database, GetCompilation().report, StrToMapPop(text)));
    };
    const Value wet = typeOf("/turf/floor{icon_state = \"wet\"; pixel_y = 5; name = \"a\"}");
    const TypeRecord& record = *Database().TypeOfValue(wet);
    EXPECT_EQ(Text(record.iconState), "wet");
    EXPECT_EQ(FindTypeInitValue(Database(), record, FixedName::kPixelY), MakeNumberValue(5));
    // Only the name differs, and it does not lead to another type.
    EXPECT_EQ(typeOf("/turf/floor{icon_state = \"wet\"; pixel_y = 5; name = \"b\"}"), wet);
    EXPECT_EQ(typeOf("/turf/floor"), GetMapPopType(StrToMapPop("/turf/floor")));
    // Both matrices hold the same numbers in different places, so the types must be told apart by
    // position.
    EXPECT_NE(typeOf("/turf/floor{color = list(0,1,0, 1,0,0, 0,0,1)}"),
              typeOf("/turf/floor{color = list(0,0,1, 0,1,0, 1,0,0)}"));
}

TEST_F(MapPops, ConstantsAreReadFromText) {
    // Empty text stands for a refusal. In ~1 & 7 | 8 the left part gives 6, and 6 | 8 is 14. A
    // bare comma list becomes a matrix-like list without spaces, while one written as list() keeps
    // them.
    const std::pair<const char*, const char*> kTexts[] = {
        {"1234567", "1234567"}, {"1, 2, 3", "list(1,2,3)"}, {"list(1, 2, a = 3)", "list(1, 2, a=3)"},
        {"1 / 3", "0.333333"},  {"-kHigh", "-9"},           {"~1 & 7 | 8", "14"},
        {"7 % 0", ""},          {"changing", ""},           {"1 2", ""},
    };
    for (const auto& [source, text] : kTexts) {
        const std::optional<Value> value = ParseConstExpr(Parts(), source);
        EXPECT_EQ(value ? ConstValueToText(Parts(), *value) : "", text) << source;
    }
}

TEST_F(MapPops, PopListsComeInSeveralForms) {
    const uint32_t lamp = StrToMapPop("/obj/lamp");
    for (const char* text : {"/obj/lamp, /obj/lamp", "list(/obj/lamp,/obj/lamp)", "{/obj/lamp; /obj/lamp}"}) {
        // All three spellings give the lamp twice: duplicates are kept, in order.
        EXPECT_EQ(ParsePopList(Parts(), text), std::vector({lamp, lamp})) << text;
    }
    // "null" is a valid, empty list, unlike the mistakes below, which give no list at all.
    EXPECT_EQ(ParsePopList(Parts(), "null"), std::vector<MapPopId>{});
    const std::pair<const char*, const char*> kMistakes[] = {
        {"null 5", "unexpected code after pop list"},
        {"list /obj", "expected ("},
        {"{/obj/lamp", "expected }"},
        {"list(/obj/lamp", "expected )"},
        {"/obj/lamp)", "unexpected )"},
        {"list(/obj/lamp}", "unexpected }"},
        {"/obj/lamp, /obj/nonesuch", "undefined type: /obj/nonesuch"},
    };
    for (const auto& [text, message] : kMistakes) {
        // Cleared each time so that a message from an earlier text cannot satisfy the check.
        output.clear();
        EXPECT_FALSE(ParsePopList(Parts(), text)) << text;
        EXPECT_THAT(output, HasSubstr(StrCat("error: ", message))) << text;
    }
}

}  // namespace
}  // namespace orvak::builder
