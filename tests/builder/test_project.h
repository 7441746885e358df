#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/zalk_builder.h"
#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/maps/map_symbols.h"
#include "builder/names/generation.h"
#include "support/temp_folder.h"

namespace orvak::test {

/// A compiler with a host of its own, working in a fresh folder. `GetCompilation()`, `Parts()` and `Database()` give
/// its state.
class TestProject : public ZalkBuilder {
public:
    static constexpr const char* kProjectFile = "game.qxe";

    TestProject();
    ~TestProject() override;

    /// Makes `source` the project file and loads it. `output` starts afresh, and holds no "loading" lines afterwards.
    bool Compile(std::string_view source);
    /// Compiles, and fails the test on any diagnostic.
    void MustCompile(std::string_view source);

    // These fail the test when the world has no such path.
    const TypeRecord& Type(std::string_view path) const;
    const ProcRecord& Proc(std::string_view path) const;
    std::vector<uint32_t> Code(std::string_view procPath) const;
    std::string Text(StringId id) const;

    /// The pops of a cell as a map file lists them, without parentheses. Coordinates count from 1.
    std::string CellText(uint16_t x, uint16_t y, uint16_t z);

    using ZalkBuilder::GetCompilation;
    builder::ResourceFiles& Resources();
    builder::WorldDatabase& Database();
    const builder::WorldDatabase& Database() const;
    builder::Generation Parts();

    /// Fails the test for each proc whose code does not decode with a balanced stack.
    void ExpectSoundCode() const;

    void OutputText(const char* text) override { output += text; }
    void OutputError(const char* text) override { output += text; }
    void NoteUndefinedType(const char* path) override { undefinedTypes.push_back(path); }
    void NoteMapPopIcon(uint32_t) override {}
    void NoteMapPop(uint32_t pop) override { notedPops.push_back(pop); }
    void SetDefaultTurfArea(uint32_t, uint32_t) override {}
    void SetMapCell(uint16_t x, uint16_t y, uint16_t z, const MapCellPops& pops) override;
    MapCellPops GetMapCell(uint16_t x, uint16_t y, uint16_t z) override;
    void SetMapSize(MapSize size) override;
    MapSize GetMapSize() override { return mapSize; }
    void ResizeMap(MapSize size) override { mapSize = size; }

    TempFolder folder;
    std::string output;
    std::vector<std::string> undefinedTypes;
    std::vector<uint32_t> notedPops;

private:
    std::string outerFolder;
    MapSize mapSize;
    std::map<std::tuple<uint16_t, uint16_t, uint16_t>, builder::CellContents> cells;
};

}  // namespace orvak::test
