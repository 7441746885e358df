/*
 * Saves compiled projects as world files and reads them back with the shared record readers to
 * check what was written. `SavedWorld` does the round trip: it saves, finds the header, then reads
 * each section in file order and demands that no byte is left over. The tests compare its tables
 * with the source and with map cells set by hand. Others cover the switch to large ids, files
 * larger than one piece, and saves that fail, after which the old files are compared byte for
 * byte.
 */
#include <gmock/gmock.h>

#include "builder/test_project.h"
#include "platform/files/file_system.h"
#include "support/fault_runs.h"
#include "utils/resources/cache_file.h"
#include "world_format/records/world_header.h"

namespace orvak::builder {
namespace {

using test::TestProject;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Reads a count and then that many records, one after the other. The type of the record comes from
// what `read` returns, so a new table needs only its reader function.
template <typename Read>
auto ReadTable(WorldReader& reader, Read read) {
    std::vector<decltype(read(reader))> table(reader.ReadCount(1));
    for (auto& record : table) record = read(reader);
    return table;
}

/// A world file, read back to its last byte.
struct SavedWorld {
    // The sections carry no names or offsets that this code could search for, so the calls must
    // keep the order of the file. One reader that takes too much or too little shifts all that
    // follows, which the last check then catches.
    explicit SavedWorld(TestProject& project) {
        EXPECT_TRUE(project.SaveDB(TestProject::kProjectFile)) << project.output;
        bytes = project.folder.Read("game.qxb");
        // A world with an executor starts with a `#!` line, so the header is searched for instead
        // of being expected at byte 0.
        WorldReader reader(AsBytes(std::string_view(bytes).substr(bytes.find("world bin"))));
        EXPECT_EQ(ReadWorldHeader(header, reader), HeaderStatus::kOk);
        // The map has no count of runs. Runs are read until their cells add up to the size of the
        // map, so a first run of 255 cells leaves `CellCount() - 255` to go. The check of `Ok()`
        // ends the loop when the data runs out early.
        for (uint64_t cells = ReadMapSize(reader).CellCount(); cells > 0 && reader.Ok(); cells -= runs.back().cells) {
            runs.push_back(ReadMapRun(reader));
        }
        ReadTables(reader);
        placements.resize(reader.ReadU32());
        for (MapPlacement& placement : placements) placement = ReadMapPlacement(reader);
        settings = ReadWorldSettings(reader);
        resources = ReadResourceList(reader, header.format.largeIds);
        EXPECT_TRUE(reader.Ok() && reader.Rest().empty());
    }

    // Tables that no test looks at are still read, because that is what moves the reader on to the
    // next one. The header must have been read before, as its format decides whether the word for
    // the global var list is there.
    void ReadTables(WorldReader& reader) {
        // The file gives the total size of the texts ahead of the tables. Each text takes its
        // length and one more byte, so "game" counts as 5, and the total must come down to exactly
        // 0.
        size_t textBytes = reader.ReadU32();
        types = ReadTable(reader, ReadTypeRecord);
        ReadTable(reader, ReadMobTypeRecord);
        strings = ReadTable(reader, ReadWorldString);
        // The sum is stored behind the texts and is built here from the texts in table order.
        StringTableChecksum checksum;
        for (const std::string& text : strings) {
            checksum.Add(text);
            textBytes -= text.size() + 1;
        }
        EXPECT_EQ(reader.ReadU32(), checksum.Sum());
        EXPECT_EQ(textBytes, 0u);
        idArrays = ReadTable(reader, ReadIdArray);
        ReadTable(reader, ReadProcRecord);
        ReadTable(reader, ReadVarDefRecord);
        if (HasGlobalVarList(header.format)) reader.ReadU32();
        ReadTable(reader, [](WorldReader& from) { return from.ReadId(); });
        pops = ReadTable(reader, ReadResourceRef);
    }

    std::string bytes;
    WorldHeader header;
    std::vector<MapRun> runs;
    std::vector<TypeRecord> types;
    std::vector<std::string> strings;
    std::vector<IdArray> idArrays;
    std::vector<ResourceRef> pops;
    std::vector<MapPlacement> placements;
    WorldSettings settings;
    std::vector<CacheFile> resources;
};

TEST(WorldFile, HoldsTheTextsInUseAndNoOthers) {
    TestProject project;
    project.folder.Write("lamp.png", "picture");
    project.MustCompile(R"(
/world/executor = "/usr/bin/tolvane  -safe -quiet"
/obj/lamp { icon = 'lamp.png'; desc = "fo" + "lded"; screen_loc = "1,1"; var/motto = "shine" }
/obj/lamp/red/motto = "glow"
)");
    const SavedWorld world(project);
    // The space after the program survives as a single one, while the space between the two
    // options is dropped.
    EXPECT_THAT(world.bytes, StartsWith("#!/usr/bin/tolvane -safe-quiet\nworld bin v515\nmin compatibility v"));
    EXPECT_EQ(world.strings.at(world.settings.name), "game");
    for (const char* text : {"folded", "1,1", "shine", "glow", "motto"}) EXPECT_THAT(world.strings, Contains(text));
    // The two halves are joined while compiling, so only "folded" may reach the file and its
    // second half must not stay behind as a text of its own.
    EXPECT_THAT(world.strings, Not(Contains("lded")));
    EXPECT_EQ(world.resources.size(), 1u);
    EXPECT_EQ(world.types.at(0).maptextWidth, 32);
    EXPECT_FALSE(world.header.flags.Has({WorldFlag::kLargeIds, WorldFlag::kDebug}));
}

TEST(WorldFile, HoldsTheTextsOfTheCodeThatIsKeptAndNotOfWhatWasCutBack) {
    TestProject project;
    project.MustCompile(R"(
/obj/lamp
	var/motto
	var/list/colors = list("amber")
	proc/Shine(obj/lamp/other)
		world << "said [motto]"
		other.motto = "bright"
		if(0)
			world << "never"
		var/x = "fo" + "lded"
		switch(x)
			if("case")
				x = "inside"
		return x
)");
    const SavedWorld world(project);
    for (const char* text : {"amber", "bright", "folded", "case", "inside"}) EXPECT_THAT(world.strings, Contains(text));
    // Only the start is compared, because the embedded `[motto]` follows it in a stored form that
    // this test does not pin down.
    EXPECT_THAT(world.strings, Contains(StartsWith("said ")));
    // "never" stands under `if(0)`, whose code is dropped, and "lded" was folded into a longer
    // text.
    for (const char* text : {"never", "lded"}) EXPECT_THAT(world.strings, Not(Contains(text)));
}

TEST(WorldFile, CodesTheMapInRunsAndItsObjectsInSteps) {
    TestProject project;
    // With rows of 1000 cells, the cell at x, y has the index y * 1000 + x, counted from 0. The
    // cells set below therefore have the indexes 0, 256 and 70000.
    project.MustCompile("/world { maxx = 1000; maxy = 71 }\n/obj/a\n/turf/rug\n");
    const uint32_t plain = project.StrToMapPop("/obj/a");
    const uint32_t edited = project.StrToMapPop("/obj/a{dir = 1}");
    const uint32_t rug = project.StrToMapPop("/turf/rug{dir = 4}");
    project.SetMapCell(0, 0, 0, {.objects = std::vector{plain, edited}});
    project.SetMapCell(256, 0, 0, {.objects = std::vector{rug}});
    project.SetMapCell(0, 70, 0, {.objects = std::vector{plain}});

    const SavedWorld world(project);
    // Cells 0 to 255 look alike to the runs, as objects are stored apart from them. These 256
    // cells need a run of 255 and another of 1, so the third run begins at cell 256 with the rug.
    EXPECT_EQ(world.runs.at(0).cells, 255);
    EXPECT_EQ(world.runs.at(0).turf, project.StrToMapPop("/turf"));
    EXPECT_EQ(world.runs.at(1).cells, 1);
    // A turf given among the objects of a cell ends up as an underlay of its run. The run holds
    // the id of an array, the array holds the id of an instance, and the instance names the type.
    const ResourceRef underlay = world.pops.at(world.idArrays.at(world.runs.at(2).underlays).at(0));
    EXPECT_EQ(world.types.at(underlay.type.datum).dir, 4);

    std::vector<std::pair<uint32_t, uint32_t>> steps;
    for (const MapPlacement placement : world.placements) steps.emplace_back(placement.cellsAhead, placement.instance);
    // Each step counts the cells ahead of the one before. From cell 0 to cell 70000 is more than
    // one step can hold, so a step of 65535 with no instance comes first and 4465 is left. The rug
    // is missing here because it went into the runs.
    EXPECT_EQ(steps, (decltype(steps){{0, plain}, {0, edited}, {65535, kNoId}, {4465, plain}}));
    EXPECT_EQ(world.pops.at(plain).initProc, kNoId);
    // The instance with an edited var has an init proc and the plain one has none.
    EXPECT_NE(world.pops.at(edited).initProc, kNoId);
    project.ExpectSoundCode();
    // A second save must give the same bytes, so saving may not leave anything in the database
    // that changes the next file.
    EXPECT_EQ(SavedWorld(project).bytes, world.bytes);
}

TEST(WorldFile, GoesLargeWhenTheMapAloneOutgrowsATable) {
    TestProject project;
    project.MustCompile("/world/maxx = 2\n");
    // The table is filled up to one below `kNoId`. Its current size goes into each array, so no
    // two are equal and the table grows even if equal arrays are shared.
    while (project.Database().idArrays.Size() < kNoId - 1)
        project.Database().idArrays.Add({project.Database().idArrays.Size(), 0, 0});
    EXPECT_FALSE(SavedWorld(project).header.format.largeIds);

    // The turf given as an object becomes an underlay, which needs an id array of its own. That
    // one array is enough to push the file to large ids.
    project.SetMapCell(0, 0, 0, {.objects = std::vector{project.StrToMapPop("/turf")}});
    EXPECT_TRUE(SavedWorld(project).header.format.largeIds);
}

TEST(WorldFile, GoesLargeToKeepTheLineOfAStatementPastLine65535) {
    TestProject project;
    project.MustCompile("#define DEBUG\n/proc/Near()\n\tworld.log << 1\n");
    EXPECT_FALSE(SavedWorld(project).header.format.largeIds);

    static constexpr uint32_t kFarLine = 70005;
    project.MustCompile("#define DEBUG\n" + std::string(kFarLine - 3, '\n') + "/proc/Far()\n\tworld.log << 1\n");
    const SavedWorld saved(project);
    EXPECT_TRUE(saved.header.format.largeIds);
    EXPECT_TRUE(std::ranges::any_of(
        saved.idArrays, [](const IdArray& words) { return std::ranges::find(words, kFarLine) != words.end(); }));
}

TEST(WorldFile, ReadsBackWholeWhenLargerThanThePiecesItIsSentIn) {
    std::string source;
    for (int n = 0; n < 3000; ++n) {
        const std::string number = std::to_string(n);
        // The number at the end keeps all 3000 texts different. At 600 letters each they come to
        // over 1.8 million bytes, more than the 1572864 that are checked below.
        source +=
            "/obj/o" + number + "/desc = \"" + std::string(600, static_cast<char>('a' + n % 26)) + number + "\"\n";
    }
    TestProject project;
    project.MustCompile(source);
    const SavedWorld world(project);
    EXPECT_GT(world.bytes.size(), size_t{3} << 19);
    EXPECT_THAT(world.strings, Contains(std::string(600, 'a' + 2999 % 26) + "2999"));
}

TEST(WorldFile, AFailedSaveLeavesTheOldFile) {
    TestProject project;
    project.MustCompile("/world/maxx = 1\n");
    const SavedWorld world(project);
    // No instance has the id 9999, so the save fails on the map and the file of the save before
    // must still be there unchanged.
    project.SetMapCell(0, 0, 0, {.turf = 9999});
    EXPECT_FALSE(project.SaveDB("game.qxe"));
    EXPECT_THAT(project.output, HasSubstr("error: bad turf on map\n"));
    EXPECT_EQ(project.folder.Read("game.qxb"), world.bytes);

    EXPECT_FALSE(project.SaveDB("nowhere/game.qxe"));
    EXPECT_THAT(project.output, HasSubstr("error: cannot open file nowhere/game.qxb\n"));
}

TEST(WorldFile, AFailingDiskLeavesTheOldWorldAndSymbolsOrTheNewAndSaysSo) {
    TestProject project;
    project.MustCompile("/world/maxx = 1\n/obj/old/public = 1\n");
    ASSERT_TRUE(project.SaveDB("game.qxe"));
    const std::string oldWorld = project.folder.Read("game.qxb");
    const std::string oldSymbols = project.folder.Read("game.sym");
    // This changes only the database in memory. The files on disk are still those of the first
    // source, and both files must differ between the two sources for the checks below to tell old
    // from new.
    ASSERT_TRUE(project.Compile("/world/maxx = 2\n/obj/old/public = 1\n/obj/fresh/public = 1\n"));
    std::string after;
    const test::FaultTally tally = test::RunWithEveryFault({
        .restore =
            [&] {
                project.folder.Write("game.qxb", oldWorld);
                project.folder.Write("game.sym", oldSymbols);
            },
        .save = [&] { return project.SaveDB("game.qxe"); },
        .check =
            [&](const std::string& fault, bool saved) {
                // An empty fault text marks the run without a fault, which supplies the bytes of
                // the new world. The other runs compare with them, so that run has to be checked
                // first.
                if (fault.empty()) after = project.folder.Read("game.qxb");
                const std::string world = project.folder.Read("game.qxb");
                // A save that reports success must have put the new world in place. One that
                // reports failure may have failed after that point, so either world will do, but
                // never a mixture or a partial file.
                EXPECT_TRUE(saved ? world == after : world == oldWorld || world == after) << fault;
                const std::string symbols = project.folder.Read("game.sym");
                // The name "fresh" appears only in the second source, so it tells new symbols from
                // old ones.
                EXPECT_TRUE(symbols == oldSymbols || symbols.find("fresh") != std::string::npos) << fault;
                for (const platform::FolderEntry& entry : platform::ListFolder(project.folder.Path()))
                    EXPECT_FALSE(entry.name.starts_with(".draft")) << fault;
            },
    });
    // If both sources gave the same bytes, the comparisons above would pass without proving
    // anything.
    EXPECT_NE(after, oldWorld);
    EXPECT_GT(tally.faults, 8);
    std::printf("world and symbol files: %d faults injected in %d runs\n", tally.faults, tally.runs);
}

TEST(WorldFile, AdvisesAMapFormatOnlyWhenAskedAndNoneIsSet) {
    for (const std::string source : {"", "/world/map_format = TOPDOWN_MAP"}) {
        // Each round takes a new project, so the output of one source cannot be mistaken for that
        // of the other. The warning is due exactly when the source is empty and so sets no map
        // format.
        TestProject project;
        project.SetWarnFlags(ZalkBuilder::kAdviseMapFormat);
        project.MustCompile(source);
        EXPECT_TRUE(project.SaveDB("game.qxe"));
        EXPECT_EQ(project.output.find("warning (4004)") != std::string::npos, source.empty());
    }
}

}  // namespace
}  // namespace orvak::builder
