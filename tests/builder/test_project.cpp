/*
 * Gives the tests a project in a folder of its own, with ways to compile a source and to look at
 * the result. While a `TestProject` lives, its folder is the current one, so sources and world
 * files can be named without a path. `Compile` writes and loads the source, after which the
 * lookups read the database that this left behind. Map cells are kept here as well, as copies
 * owned by the project.
 */
#include "builder/test_project.h"

#include <gtest/gtest.h>

#include "builder/driver/compilation.h"
#include "builder/maps/value_text.h"
#include "utils/files/path_lookup.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/stack_analysis.h"

namespace orvak::test {
namespace {

// Searches from the highest id down, so of several records with one path the last one added is
// returned. When there is none, the test is marked as failed and goes on with an empty record,
// which spares callers a null check.
template <typename Record>
const Record& FindByPath(const builder::WorldDatabase& database, const builder::SlotTable<Record>& table,
                         std::string_view path) {
    static const Record kMissing;
    for (uint32_t id = table.Size(); id-- > 0;) {
        if (database.strings.Text(table[id].path) == path) return table[id];
    }
    ADD_FAILURE() << "the world has no " << path;
    return kMissing;
}

}  // namespace

// The current folder is remembered by the member initialiser, before the body changes it.
TestProject::TestProject() : outerFolder(QueryCwd()) {
    ChangeDir(folder.Path());
}

// This body runs before the members are destroyed, so the process has already left `folder` when
// that goes away.
TestProject::~TestProject() {
    ChangeDir(outerFolder);
}

// Leaves in `output` only what a test wants to compare: empty lines and the "loading" lines are
// dropped, and each line kept ends with a newline. The output is cleared first, so messages of an
// earlier compile never mix in.
bool TestProject::Compile(std::string_view source) {
    folder.Write(kProjectFile, source);
    output.clear();
    const bool loaded = LoadDB(kProjectFile);
    std::string rest;
    for (const std::string_view line : SplitText(output, '\n')) {
        if (!line.empty() && !line.starts_with("loading ")) rest += StrCat(line, "\n");
    }
    output = rest;
    return loaded;
}

// Warnings count as failures too, since the output must be empty.
void TestProject::MustCompile(std::string_view source) {
    EXPECT_TRUE(Compile(source));
    EXPECT_EQ(output, "");
}

builder::Generation TestProject::Parts() {
    return GetCompilation().GenerationState();
}

builder::ResourceFiles& TestProject::Resources() {
    return *GetCompilation().resources;
}

builder::WorldDatabase& TestProject::Database() {
    return GetCompilation().database;
}

const builder::WorldDatabase& TestProject::Database() const {
    return GetCompilation().database;
}

const TypeRecord& TestProject::Type(std::string_view path) const {
    return FindByPath(Database(), Database().types, path);
}

const ProcRecord& TestProject::Proc(std::string_view path) const {
    return FindByPath(Database(), Database().procs, path);
}

// Returns a copy, so a test can keep the code of one compile and compare it with that of the next.
std::vector<uint32_t> TestProject::Code(std::string_view procPath) const {
    const std::span<const uint32_t> code = Database().GetIdArray(Proc(procPath).code);
    return {code.begin(), code.end()};
}

std::string TestProject::Text(StringId id) const {
    return std::string(Database().strings.Text(id));
}

// Takes coordinates that start at 1, while the stored cells start at 0, so 1, 1, 1 reads the cell
// 0, 0, 0. Objects come first, then turf and area, joined by commas, and ids equal to `kNoId` are
// left out.
std::string TestProject::CellText(uint16_t x, uint16_t y, uint16_t z) {
    const MapCellPops cell = GetMapCell(x - 1, y - 1, z - 1);
    std::vector<uint32_t> pops(cell.objects.begin(), cell.objects.end());
    pops.insert(pops.end(), {cell.turf, cell.area});
    std::string text;
    for (const uint32_t pop : pops) {
        if (pop != kNoId) text += StrCat(text.empty() ? "" : ",", builder::MapPopText(Parts(), pop));
    }
    return text;
}

// Checks each proc that has a record and goes on after a fault, so one call reports all the faulty
// procs with path, position and reason.
void TestProject::ExpectSoundCode() const {
    for (ProcId id = 0; id < Database().procs.Size(); ++id) {
        const ProcRecord* proc = Database().GetProc(id);
        if (!proc) continue;
        const std::optional<CodeFault> fault = AnalyseStack(Database().GetIdArray(proc->code)).fault;
        if (fault)
            ADD_FAILURE() << "proc " << id << " " << Text(proc->path) << " at " << fault->position << ": "
                          << fault->reason;
    }
}

void TestProject::SetMapCell(uint16_t x, uint16_t y, uint16_t z, const MapCellPops& pops) {
    EXPECT_TRUE(x < mapSize.x && y < mapSize.y && z < mapSize.z);
    // The objects are copied, because callers pass lists that may live only as long as the call.
    // Setting a cell again replaces all of its former content.
    cells[{x, y, z}] = {pops.turf, pops.area, {pops.objects.begin(), pops.objects.end()}};
}

// A cell that was never set reads as a default `MapCellPops`, so the map stores only what was put
// into it.
MapCellPops TestProject::GetMapCell(uint16_t x, uint16_t y, uint16_t z) {
    const auto cell = cells.find({x, y, z});
    return cell == cells.end() ? MapCellPops{} : cell->second.Pops();
}

// A new size discards all cells, so the size has to be set before they are filled.
void TestProject::SetMapSize(MapSize size) {
    mapSize = size;
    cells.clear();
}

}  // namespace orvak::test
