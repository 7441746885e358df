/*
 * Checks the JSON text that a display list turns into, with lists filled by hand and no client
 * started. The fixture grows one list entry by entry and converts it with a naming function of its
 * own, and the tests look for pieces of the resulting text. Loops over cases empty the list first,
 * so a piece found there belongs to the one entry of that case.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>

#include "client/display/list/map_icons_json.h"

// The display list as JSON: what each entry writes, and what it leaves out.

namespace orvak::test {
namespace {

using client::MapIcon;
using client::MapIconList;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class MapIconsJson : public testing::Test {
protected:
    // Keeps the three counters equal to the vector's size, so a test that wants children outside
    // the top level lowers count after its last call. The reference holds until the next call,
    // because growing the vector may move the entries.
    MapIcon& Add() {
        list.icons.resize(list.icons.size() + 1);
        list.capacity = list.count = list.total_count = static_cast<uint32_t>(list.icons.size());
        return list.icons.back();
    }

    void Clear() {
        list.icons.clear();
        list.count = list.capacity = list.total_count = 0;
    }

    std::string Json() {
        return client::MapIconListToJson(list, [](Cid cid) { return cid.kind == CidKind::kObj ? "sword" : ""; });
    }

    MapIconList list;
};

TEST_F(MapIconsJson, TheListNamesItsGeometryAndAnEntryWithoutObjectBeginsWithItsIcon) {
    list.context.tiles_x = list.context.tiles_y = 9;
    // The clip is set as a corner and a size but written as edges, the far ones exclusive: 1 + 7
    // gives 8 for right and bottom.
    list.context.clip_x = list.context.clip_y = 1;
    list.context.clip_width = list.context.clip_height = 7;
    list.context.pixel_width = list.context.pixel_height = 288;
    Add().icon = 4;
    // A second entry, whose icon keeps its default and is left out, so its text begins at x.
    Add().x = 5;
    EXPECT_THAT(
        Json(),
        StartsWith(
            R"({"format":0,"tiles":{"width":9,"height":9},)"
            R"("tile_clip":{"left":1,"top":1,"right":8,"bottom":8},"pixels":{"width":288,"height":288},"icons":[)"
            R"({"icon":4,"x":0,"y":0,"width":0,"height":0,"layer":0,"plane":0,)"
            R"("visual_bounds":{"left":0,"top":0,"right":0,"bottom":0},)"
            R"("physical_bounds":{"left":0,"top":0,"right":0,"bottom":0},"instance":0},)"
            R"({"x":5,)"));
}

TEST_F(MapIconsJson, ObjectsAreNamedByTheirReferenceTexts) {
    struct Case {
        Cid cid;
        const char* written;
    };
    // A reference puts the kind above 24 bits of id, and a mob id that needs more gets a longer
    // form: 0x1234567 becomes 0x301234567. For a mob 0xFFFF means no object and gives null, while
    // for a turf index it is an ordinary number. A turf given by coordinates has no reference text
    // either.
    const Case cases[] = {
        {MakeObjCid(5), R"("id":"[0x2000005]","name":"sword",)"},
        {MakeMobCid(0x1234567), R"("id":"[0x301234567]",)"},
        {MakeMobCid(0xFFFF), R"({"id":null,"x")"},
        {MakeTurfCid(3, 4), R"({"id":null,"x")"},
        {{CidKind::kTurfIndex, 0xFFFF}, R"("id":"[0x100ffff]")"},
        {{CidKind::kArea, 2}, R"("id":"[0x4000002]")"},
    };
    for (const Case& c : cases) {
        Clear();
        Add().cid = c.cid;
        EXPECT_THAT(Json(), HasSubstr(c.written)) << c.written;
        EXPECT_THAT(Json(), HasSubstr(R"("mouse_opacity":0)"));
    }
}

TEST_F(MapIconsJson, ColoursLayersAndBlendModesAreWrittenOnlyWhereTheyDifferFromThePlainOnes) {
    struct Case {
        float layer;
        uint32_t color;
        uint8_t blendMode;
        std::vector<std::string> written, absent;
    };
    // Alpha is the top byte and red the lowest, so 0x800000FF gives #ff0000 with alpha 128, and
    // 0x7FFFFFFF is plain white with alpha 127 alone. A blend mode without a name and a layer that
    // is not a number become null.
    const Case cases[] = {
        {2.5f, client::kNoColor, 1, {R"("layer":2.5,)"}, {"color", "alpha", "blend_mode"}},
        {1, 0x800000FF, 3, {R"("color":"#ff0000","alpha":128,"blend_mode":"BLEND_SUBTRACT")"}, {}},
        {1, 0xFFFFFFFF, 7, {R"("blend_mode":null)"}, {"color", "alpha"}},
        {std::numeric_limits<float>::quiet_NaN(), 0x7FFFFFFF, 0, {R"("layer":null,)", R"("alpha":127)"}, {"color"}},
        {1.9989929f, client::kNoColor, 0, {R"("layer":1.9989929,)"}, {}},
    };
    for (const Case& c : cases) {
        Clear();
        MapIcon& entry = Add();
        entry.layer = c.layer;
        entry.color = c.color;
        entry.blend_mode = c.blendMode;
        const std::string json = Json();
        for (const std::string& text : c.written) EXPECT_THAT(json, HasSubstr(text));
        // The quotes make the search match a whole key, not a part of a longer one.
        for (const std::string& name : c.absent) EXPECT_THAT(json, Not(HasSubstr('"' + name + '"')));
    }
}

TEST_F(MapIconsJson, PlanesAndGroupsWriteTheirChildrenInsideThemselves) {
    Add().appearance_flags = client::kPlaneMaster;
    Add();
    for (int i = 0; i < 4; ++i) Add().icon = static_cast<uint32_t>(10 + i);
    // The entries at 2 to 5, with icons 10 to 13, now lie beyond the top level and are reached
    // through their parents' ranges.
    list.count = 2;
    // Children from first_child up to first_over_child go under, and from there up to child_end
    // over. The plane has 2, 2 and 5, so icons 10 to 12 are all over it; the group has 5, 6 and 6,
    // so icon 13 is under it.
    list.icons[0].first_child = list.icons[0].first_over_child = 2;
    list.icons[0].child_end = 5;
    list.icons[1].first_child = 5;
    list.icons[1].first_over_child = list.icons[1].child_end = 6;
    const std::string json = Json();
    EXPECT_THAT(json, HasSubstr(R"({"is_plane":true,"x")"));
    EXPECT_THAT(json, HasSubstr(R"("appearance_flags":["PLANE_MASTER"])"));
    EXPECT_THAT(json, HasSubstr(R"("content_visual_bounds")"));
    EXPECT_THAT(json, HasSubstr(R"("instance":0,"over":[{"icon":10,)"));
    EXPECT_THAT(json, HasSubstr(R"({"icon":12,)"));
    EXPECT_THAT(json, HasSubstr(R"({"is_group":true,"x")"));
    // The group pass has taken KEEP_TOGETHER off the group's entry, which still names it.
    EXPECT_THAT(json, HasSubstr(R"("appearance_flags":["KEEP_TOGETHER"])"));
    EXPECT_THAT(json, HasSubstr(R"("instance":0,"under":[{"icon":13,)"));
    EXPECT_THAT(json, Not(HasSubstr("\"under\":[{\"icon\":10")));
}

TEST_F(MapIconsJson, FiltersNameTheirArgumentsAsTheirKindsCallThem) {
    // The mask tells which arguments are written. The ripple's offset appears as radius, its icon
    // 7 as a resource reference, and a kind without a name as a null type.
    auto chain = std::make_shared<std::vector<FilterBase>>(3);
    (*chain)[0].type = FilterKind::kOutline;
    (*chain)[0].mask = {FilterArg::kSize, FilterArg::kColor};
    (*chain)[0].size = 2;
    (*chain)[0].color = {0, 0, 255, 100};
    (*chain)[1].type = FilterKind::kRipple;
    (*chain)[1].mask = {FilterArg::kOffset, FilterArg::kIcon};
    (*chain)[1].offset = 1.5f;
    (*chain)[1].icon = 7;
    (*chain)[2].type = static_cast<FilterKind>(20);
    Add().filters = chain;
    EXPECT_THAT(Json(), HasSubstr(R"("filters":[{"type":"outline","size":2,"color":"#0000ff","alpha":100},)"
                                  R"({"type":"ripple","radius":1.5,"icon":"[0xc000007]"},{"type":null}])"));
}

}  // namespace
}  // namespace orvak::test
