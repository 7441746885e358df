/*
 * Checks that an edit to one map cell survives saving and recompiling. The test's builder subclass
 * owns the map: a load fills its cell table through the overrides, and a save takes the cells back
 * from it. Objects in a cell are plain ids, so an edit makes a new id and puts it in the cell in
 * place of the old one.
 */
#include <gmock/gmock.h>

#include <map>
#include <tuple>

#include "api/zalk_builder.h"
#include "support/temp_folder.h"
#include "utils/files/path_lookup.h"

// A map editor as a front end would be one, on nothing but the facade: it finds a type in the object tree, edits what
// a cell holds, looks at it, saves the map and builds the world from it.

namespace orvak {
namespace {

using testing::HasSubstr;

// The range on power lets the test have 4 accepted and 7 refused. The lamp must stay on the fourth
// line, which the test checks.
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

class MapEditor : public ZalkBuilder {
public:
    // The old folder is noted before the switch, and the destructor returns to it before the
    // members, the temporary folder among them, are destroyed. File names in the test are relative
    // and depend on this.
    MapEditor() : outerFolder(QueryCwd()) { ChangeDir(folder.Path()); }
    ~MapEditor() override { ChangeDir(outerFolder); }

    void OutputText(const char* text) override { output += text; }
    void OutputError(const char* text) override { output += text; }
    void NoteUndefinedType(const char*) override {}
    void NoteMapPopIcon(uint32_t) override {}
    void NoteMapPop(uint32_t) override {}
    void SetDefaultTurfArea(uint32_t, uint32_t) override {}
    void SetMapCell(uint16_t x, uint16_t y, uint16_t z, const MapCellPops& pops) override {
        cells[{x, y, z}] = {pops.turf, pops.area, {pops.objects.begin(), pops.objects.end()}};
    }
    MapCellPops GetMapCell(uint16_t x, uint16_t y, uint16_t z) override {
        // Looking up a cell that was never set creates one with kNoId for turf and area and no
        // objects.
        const Cell& cell = cells[{x, y, z}];
        // The objects are lent from the table, so setting this cell again or clearing the map ends
        // their use.
        return {cell.turf, cell.area, cell.objects};
    }
    void SetMapSize(MapSize size) override {
        mapSize = size;
        // A new size starts an empty map, while ResizeMap keeps the cells.
        cells.clear();
    }
    MapSize GetMapSize() override { return mapSize; }
    void ResizeMap(MapSize size) override { mapSize = size; }

    /// The path id of a type, found by walking the tree from the root as the user would.
    uint32_t FindInTree(std::string_view parent, std::string_view child) {
        ProbeCdRoot();
        const uint16_t rootChildren = ProbeGetChildCount();
        for (uint16_t i = 0; i < rootChildren; ++i) {
            // The previous pass left the cursor on another child, so each one starts again from
            // the root.
            ProbeCdRoot();
            ProbeCdChild(i);
            if (!ProbeGetName() || ProbeGetName() != parent) continue;
            for (uint16_t j = 0; j < ProbeGetChildCount(); ++j) {
                ProbeCdChild(j);
                // On success the cursor stays on the type found, and the test's ProbeGetPath and
                // ProbeGetInfo calls rely on that.
                if (ProbeGetName() && ProbeGetName() == child) return ProbeGetPathId();
                // Without the step back up, the loop would count and enter the children of this
                // child.
                ProbeCdParent();
            }
        }
        return 0;
    }

    test::TempFolder folder;
    std::string output;

private:
    struct Cell {
        uint32_t turf = kNoId;
        uint32_t area = kNoId;
        std::vector<uint32_t> objects;
    };

    std::string outerFolder;
    MapSize mapSize;
    std::map<std::tuple<uint16_t, uint16_t, uint16_t>, Cell> cells;
};

TEST(MapEditor, EditsACellSavesTheMapAndCompilesIt) {
    MapEditor editor;
    editor.folder.Write("game.qxm", kMap);
    editor.folder.Write("game.qxe", kProject);
    ASSERT_TRUE(editor.LoadDB("game.qxe")) << editor.output;

    const uint32_t lampPath = editor.FindInTree("obj", "lamp");
    ASSERT_NE(lampPath, 0u);
    EXPECT_EQ(editor.ProbeGetPath(), "/obj/lamp");
    EXPECT_EQ(editor.ProbeGetInfo()->line, 4u);
    const uint32_t lamp = editor.PathToMapPop(lampPath);
    ASSERT_NE(lamp, kNoId);

    // The lamp of the first cell is edited.
    const MapCellPops cell = editor.GetMapCell(0, 0, 0);
    // Cells count from zero here, so this is (1,1,1) in the map text, whose key "a" holds the
    // lamp.
    ASSERT_EQ(cell.objects.size(), 1u);
    ASSERT_EQ(cell.objects[0], lamp);
    std::unique_ptr<MapPopEditBuf> buffer = editor.GetMapPopEditBuf(lamp);
    ASSERT_NE(buffer, nullptr);
    // A null result means that the edit was taken; otherwise the result is the message to show.
    EXPECT_EQ(editor.EditMapPopVar(buffer.get(), "power", "4"), nullptr);
    EXPECT_EQ(editor.EditMapPopVar(buffer.get(), "dir", "8"), nullptr);
    EXPECT_EQ(editor.EditMapPopVar(buffer.get(), "alpha", "128"), nullptr);
    // The refused 7 leaves the earlier 4 in the buffer, as the saved map shows below.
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
    // Power was edited first but is written last, so the order of the edits is not kept.
    EXPECT_THAT(editor.folder.Read("game.qxm"), HasSubstr("/obj/lamp{dir = 8; alpha = 128; power = 4}"));
    // Emptied so that a failed second load prints only its own messages.
    editor.output.clear();
    ASSERT_TRUE(editor.LoadDB("game.qxe")) << editor.output;
    // The load has filled the table afresh from the saved file, so the edited id from before is
    // not used again.
    const MapCellPops reloaded = editor.GetMapCell(0, 0, 0);
    ASSERT_EQ(reloaded.objects.size(), 1u);
    EXPECT_EQ(editor.GetMapPopTypeStr(reloaded.objects[0], true), "/obj/lamp{dir=8; alpha=128; power=4}");
    EXPECT_TRUE(editor.SaveDB("game.qxe"));
    uint32_t version = 0;
    EXPECT_TRUE(ZalkBuilder::GetInfoDB("game.qxb", &version, nullptr));
    EXPECT_EQ(version, 515u);
}

}  // namespace
}  // namespace orvak
