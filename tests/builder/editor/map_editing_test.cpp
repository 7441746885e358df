#include <gmock/gmock.h>

#include "builder/test_project.h"
#include "utils/strings/text_functions.h"

// The map editor's round: find a type in the tree, edit what a cell holds, look at it, save the map and build the
// world from it.

namespace orvak::builder {
namespace {

using testing::HasSubstr;

constexpr const char* kProject = R"(#include "game.qxm"
/turf/grass
/area/yard
/obj/lamp
	name = "lamp"
	var/power = 1 in 1 to 5
)";

constexpr const char* kMap = R"("a" = (/obj/lamp,/turf/grass,/area/yard)
"b" = (/turf/grass,/area/yard)

(1,1,1) = {"
ab
"}
)";

TEST(MapEditing, EditsACellSavesTheMapAndCompilesIt) {
    test::TestProject editor;
    editor.folder.Write("game.qxm", kMap);
    editor.MustCompile(kProject);

    // Find the lamp in the object tree, and the pop that stands for it.
    ASSERT_TRUE(editor.ProbeCdRoot());
    uint32_t lampPath = 0;
    const uint16_t rootChildren = editor.ProbeGetChildCount();
    for (uint16_t i = 0; i < rootChildren && !lampPath; ++i) {
        editor.ProbeCdRoot();
        editor.ProbeCdChild(i);
        if (editor.ProbeGetName() && std::string_view(editor.ProbeGetName()) == "obj") {
            for (uint16_t j = 0; j < editor.ProbeGetChildCount(); ++j) {
                editor.ProbeCdChild(j);
                if (editor.ProbeGetPath() == "/obj/lamp") lampPath = editor.ProbeGetPathId();
                editor.ProbeCdParent();
            }
        }
    }
    ASSERT_NE(lampPath, 0u);
    const uint32_t lamp = editor.PathToMapPop(lampPath);
    ASSERT_NE(lamp, kNoId);

    // The lamp of the first cell is edited.
    const MapCellPops cell = editor.GetMapCell(0, 0, 0);
    ASSERT_EQ(cell.objects.size(), 1u);
    ASSERT_EQ(cell.objects[0], lamp);
    std::unique_ptr<MapPopEditBuf> buffer = editor.GetMapPopEditBuf(lamp);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(editor.EditMapPopVar(buffer.get(), "power", "4"), nullptr);
    EXPECT_EQ(editor.EditMapPopVar(buffer.get(), "dir", "8"), nullptr);
    EXPECT_EQ(editor.EditMapPopVar(buffer.get(), "alpha", "128"), nullptr);
    EXPECT_STREQ(editor.EditMapPopVar(buffer.get(), "power", "7"),
                 "Variable power must be an integer between 1 and 5.\n");
    uint32_t edited = kNoId;
    ASSERT_EQ(editor.CompileMapPopEditBuf(buffer.get(), &edited, false, nullptr), nullptr);
    editor.FreeMapPopEditBuf(std::move(buffer));
    const uint32_t objects[] = {edited};
    editor.SetMapCell(0, 0, 0, {cell.turf, cell.area, objects});

    // It looks as edited, and its plain type is the lamp's.
    EXPECT_EQ(editor.GetMapPopDir(edited), 8);
    EXPECT_EQ(editor.GetMapPopIDir(edited), 3);
    EXPECT_EQ(editor.GetMapPopAlpha(edited), 128);
    EXPECT_EQ(editor.GetMapPopName(edited), "lamp");
    EXPECT_EQ(editor.GetMapPopBaseType(edited), lamp);

    // Saved and compiled again, the world has the edit.
    ASSERT_TRUE(editor.SaveQXP("game.qxm"));
    EXPECT_THAT(editor.folder.Read("game.qxm"), HasSubstr("/obj/lamp{dir = 8; alpha = 128; power = 4}"));
    editor.MustCompile(kProject);
    EXPECT_EQ(editor.CellText(1, 1, 1), "/obj/lamp{dir = 8; alpha = 128; power = 4},/turf/grass,/area/yard");
    EXPECT_TRUE(editor.SaveDB(test::TestProject::kProjectFile));
    uint32_t version = 0;
    EXPECT_TRUE(ZalkBuilder::GetInfoDB("game.qxb", &version, nullptr));
}

}  // namespace
}  // namespace orvak::builder
