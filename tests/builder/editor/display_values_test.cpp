#include <gmock/gmock.h>

#include "builder/definitions/constant_looks.h"
#include "builder/driver/compilation.h"
#include "builder/editor/filter_values.h"
#include "builder/maps/constant_parser.h"
#include "builder/test_project.h"

namespace orvak::builder {
namespace {

using testing::ElementsAre;

class DisplayValues : public testing::Test, public test::TestProject {
protected:
    DisplayValues() {
        MustCompile(R"(
/obj/lamp
	name = "lamp"
	dir = 4
	layer = 3.5
	density = 1
	luminosity = 3
	alpha = 200
	pixel_y = 7
	color = list(0,0,1, 0,1,0, 1,0,0)
	overlays = list(/obj/glow)
/obj/glow
	alpha = 200
/mob/guard
	bounds = "3,5 to 20,30"
	step_x = 2
)");
    }

    uint32_t Pop(const char* text) { return StrToMapPop(text); }
};

TEST_F(DisplayValues, TakeThePopsEditsBeforeItsType) {
    const uint32_t lamp = Pop("/obj/lamp");
    EXPECT_EQ(GetMapPopName(lamp), "lamp");
    EXPECT_EQ(GetMapPopName(Pop("/obj/lamp{name = 4}")), "");
    EXPECT_EQ(GetMapPopDir(lamp), 4);
    EXPECT_EQ(GetMapPopIDir(lamp), 2);
    EXPECT_EQ(GetMapPopIDir(Pop("/obj/lamp{dir = 9}")), 7);
    EXPECT_EQ(GetMapPopDir(Pop("/obj/lamp{dir = 300}")), 255);
    EXPECT_EQ(GetMapPopDir(kNoId), 2);
    EXPECT_EQ(GetMapPopLayer(lamp), 3.5f);
    EXPECT_TRUE(GetMapPopDensity(lamp));
    EXPECT_FALSE(GetMapPopDensity(Pop("/obj/lamp{density = \"\"}")));
    EXPECT_FALSE(GetMapPopOpacity(lamp));
    EXPECT_EQ(GetMapPopLighting(lamp), 3);
    EXPECT_EQ(GetMapPopAlpha(Pop("/obj/glow")), 200);
    const std::pair<const char*, uint8_t> kAlphas[] = {
        {"/obj/lamp{alpha = 300}", 255}, {"/obj/lamp{alpha = -5}", 0}, {"/obj/lamp{alpha = \"x\"}", 255}};
    for (const auto& [text, alpha] : kAlphas) EXPECT_EQ(GetMapPopAlpha(Pop(text)), alpha) << text;
    EXPECT_EQ(GetMapPopBlendMode(Pop("/obj/lamp{blend_mode = 6}")), 0);
    EXPECT_EQ(GetMapPopBlendMode(Pop("/obj/lamp{blend_mode = 3}")), 3);
    EXPECT_EQ(GetMapPopTag(Pop("/obj/lamp{tag = \"t\"}")), "t");

    PixelOffsets offsets;
    EXPECT_EQ(GetMapPopPixelOffsets(Pop("/obj/lamp{pixel_x = 40000}"), &offsets), 1);
    EXPECT_EQ(offsets, PixelOffsets(32767, 7, 0, 0));
}

TEST_F(DisplayValues, ColorsBecomeMatricesOnlyWhereAColourCannotSayIt) {
    const float* matrix = GetMapPopColorMatrix(Pop("/obj/lamp"));
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix[2], 1);
    EXPECT_EQ(GetMapPopColorMatrix(Pop("/obj/glow")), nullptr);
    EXPECT_EQ(GetMapPopColorMatrix(Pop("/obj/lamp{color = \"#f00\"; alpha = 5}")), nullptr);
    EXPECT_EQ(GetMapPopColor(Pop("/obj/glow{color = \"#ff000080\"}")), (ColRGBA{255, 0, 0, 255}));
    EXPECT_EQ(GetMapPopColor(Pop("/obj/glow")), kOpaqueWhite);

    const float* rows = GetMapPopColorMatrix(Pop("/obj/glow{color = list(\"#f00\", \"#0f0\", \"#00f\")}"));
    ASSERT_NE(rows, nullptr);
    EXPECT_THAT(std::vector(rows, rows + 20), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0));

    // Arguments 10 to 12 are the constant row.
    const auto twelve = ColorMatrixFromValue(GetCompilation().database,
                                             *ParseConstExpr(Parts(), "list(1,0,0, 0,1,0, 0,0,1, 0.5,0.25,0)"), false);
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->At(ColorMatrix::kConstant, 0), 0.5f);
    EXPECT_EQ(twelve->At(ColorMatrix::kAlpha, ColorMatrix::kAlpha), 1);
    EXPECT_FALSE(ColorMatrixFromValue(GetCompilation().database, *ParseConstExpr(Parts(), "list(1, 2)"), true));
    EXPECT_FALSE(ColorMatrixFromValue(GetCompilation().database, *ParseConstExpr(Parts(), "\"#fff\""), false));
    EXPECT_EQ(ColorMatrixFromValue(GetCompilation().database, *ParseConstExpr(Parts(), "4"), true), ColorMatrix{});
}

TEST_F(DisplayValues, FiltersAreReadFromTheirConstructions) {
    EXPECT_EQ(GetMapPopFilters(Pop("/obj/lamp")), nullptr);
    const auto chain = GetMapPopFilters(Pop(
        "/obj/lamp{filters = list(filter(type = \"blur\", size = 3), filter(type = \"outline\", color = \"#f00\"))}"));
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->filters.size(), 2u);
    EXPECT_EQ(chain->filters[0].type, FilterKind::kBlur);
    EXPECT_EQ(chain->filters[0].size, 3);
    EXPECT_EQ(chain->filters[1].color, (ColRGBA{255, 0, 0, 255}));
    EXPECT_EQ(GetMapPopFilters(Pop("/obj/lamp{filters = filter(size = 3)}")), nullptr);

    const std::pair<const char*, const char*> kErrors[] = {
        {"filter(size = 3)", "Bad or missing filter type"},
        {"filter(type = \"blur\", colour = 3)", "Bad filter var colour"},
        {"list(filter(type = \"blur\"), filter(type = \"nothing\"))", "Bad or missing filter type"},
    };
    for (const auto& [text, message] : kErrors) {
        std::string error;
        EXPECT_EQ(FiltersFromValue(GetCompilation().database, *ParseConstExpr(Parts(), text), error), nullptr) << text;
        EXPECT_EQ(error, message);
    }
    const auto transform =
        FilterTransformFromValue(GetCompilation().database, *ParseConstExpr(Parts(), "list(2, 0, 1)"));
    ASSERT_TRUE(transform);
    EXPECT_EQ(*transform, (Matrix2D{2, 0, 1, 0, 1, 0}));
}

TEST_F(DisplayValues, OverlaysStepsAndBounds) {
    std::vector<uint32_t> pops;
    int underlays = -1;
    GetMapPopOverlays(Pop("/obj/lamp{underlays = list(/obj/lamp, \"/nothing\")}"), pops, underlays);
    EXPECT_EQ(underlays, 2);
    EXPECT_THAT(pops, ElementsAre(Pop("/obj/lamp"), kNoId, Pop("/obj/glow")));

    CartesianPoint step;
    SimpleBounds bounds;
    float stepSize = -1;
    EXPECT_EQ(GetMapPopStepOffsets(Pop("/mob/guard"), &step, &bounds, &stepSize), 1);
    EXPECT_EQ(step.x, 2);
    EXPECT_EQ(bounds, SimpleBounds(2, 4, 18, 26));
    EXPECT_EQ(stepSize, 0);
    GetMapPopStepOffsets(Pop("/mob/guard{step_x = 2.5; bound_width = 70000; bounds = 10}"), &step, &bounds, &stepSize);
    EXPECT_EQ(step.x, 2);
    EXPECT_EQ(bounds, SimpleBounds(0, 0, 10, 10));

    TmovieFrame frame;
    GetMapPopText(Pop("/obj/lamp{text = \"*\"}"), &frame);
    EXPECT_EQ(frame.codePoint, U'*');
    EXPECT_EQ(frame.layer, 3.5f);
    GetMapPopText(Pop("/obj/glow{text = null}"), &frame);
    EXPECT_EQ(frame.codePoint, U'g');
}

}  // namespace
}  // namespace orvak::builder
