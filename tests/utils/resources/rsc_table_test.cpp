/*
 * Checks how a resource table numbers, finds and stores resources, first in the role of a compiler
 * that writes a world's list and then in that of a server that loads it. Compile plays the first
 * role: it leaves World.rsc on disk and returns the list, which the tests pass to another table's
 * Load. An id is a position in that list, and resources added at run time are numbered after it.
 * The lifespan passed to Load decides what becomes of those additions between runs.
 */
#include "utils/resources/rsc_table.h"

#include <gmock/gmock.h>

#include "support/debug_recorder.h"
#include "support/fresh_user.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"

namespace orvak {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

struct ResourceTables : testing::Test {
    /// Compiles a world with two resources, and gives the list from its file.
    std::vector<CacheFile> Compile() {
        RscTable compiler;
        compiler.OpenMain("World.rsc");
        EXPECT_EQ(compiler.AddBytes("a.png", AsBytes("first")), 0u);
        EXPECT_EQ(compiler.AddBytes("b.ogg", AsBytes("second")), 1u);
        // Equal bytes share one id whatever their name, so the list holds two records and not
        // three.
        EXPECT_EQ(compiler.AddBytes("c.png", AsBytes("first")), 0u);
        ByteWriter writer;
        compiler.Write(writer, /*largeIds=*/false);
        EXPECT_EQ(writer.Size(), 12u);
        ByteReader reader(writer.Bytes());
        return ReadResourceList(reader, /*largeIds=*/false);
    }

    test::FreshUser here;
    test::DebugRecorder bugs;
};

TEST_F(ResourceTables, DynamicIdsFollowTheCompiledOnes) {
    RscTable table;
    EXPECT_EQ(table.Load(Compile(), "world.qxb", 30).missingCount, 0u);
    EXPECT_EQ(table.AddBytes("made.qxi", AsBytes("third")), 2u);
    EXPECT_EQ(table.AddBytes("again.png", AsBytes("first")), 0u);

    EXPECT_EQ(table.FindIdByName("made.qxi"), 2u);
    EXPECT_EQ(table.GetFile(1)->type, RscType::kSound);
    EXPECT_EQ(table.GetEntryAndCache(2).cache, &table.DynamicCache());
    EXPECT_EQ(AsText(table.ReadContents(1).value()), "second");
    EXPECT_EQ(table.GetFile(3), nullptr);
    EXPECT_EQ(bugs.Take(), "");
}

TEST_F(ResourceTables, AMissingResourceKeepsItsId) {
    std::vector<CacheFile> records = Compile();
    // The extra record takes id 0 and has no data in World.rsc, which moves the real ones to 1 and
    // 2. The gap must keep its number, or each later id would lead to the wrong resource.
    records.insert(records.begin(), {123, RscType::kPng});
    RscTable table;
    EXPECT_THAT(table.Load(records, "World.qxb", 30), testing::FieldsAre(1, false, true));
    EXPECT_EQ(bugs.Take(), "BUG: Missing or invalid World.rsc file (2/3 resource files found)\n");
    EXPECT_EQ(table.GetEntry(0), nullptr);
    EXPECT_EQ(table.GetEntry(2)->name, "b.ogg");
    EXPECT_TRUE(RscTable().Load(records, "other.qxb", 30).allMissing);
}

TEST_F(ResourceTables, TheWorldsResourcesTakeTheNameThatTheWorldGivesThem) {
    const std::vector<CacheFile> records = Compile();
    RscTable table;
    EXPECT_EQ(table.Load(records, "world.qxb", 0).missingCount, 0u);
    // World.rsc is now listed in the spelling of the name given to Load, and the read below shows
    // that the table still reaches its contents.
    EXPECT_THAT(ListDir("world.rsc"), Contains("world.rsc"));
    EXPECT_THAT(ListDir("world.rsc"), Not(Contains("World.rsc")));
    EXPECT_EQ(AsText(table.ReadContents(1).value()), "second");
}

TEST_F(ResourceTables, TheLifespanDecidesWhatOutlivesARun) {
    const std::vector<CacheFile> records = Compile();
    // Each call stands for one run, as its table is destroyed on return. The count is taken before
    // the addition and so shows only what an earlier run left.
    const auto entriesAtStartOfRun = [&](int lifespan) {
        RscTable table;
        table.Load(records, "World.qxb", lifespan);
        const uint32_t count = table.DynamicCache().GetEntryCount();
        EXPECT_NE(table.AddBytes("made", AsBytes("made")), kNoRscId);
        return count;
    };
    here.Write("World.dyn.rsc", "damaged");
    // The damaged file counts as empty, and this run leaves one entry for the next. A lifespan of
    // -1 drops the old entries at the start but still leaves its own, which the run with 0 finds;
    // that run then leaves no World.dyn.rsc behind.
    EXPECT_EQ(entriesAtStartOfRun(30), 0u);
    EXPECT_EQ(entriesAtStartOfRun(30), 1u);
    EXPECT_EQ(entriesAtStartOfRun(-1), 0u);
    EXPECT_EQ(entriesAtStartOfRun(0), 1u);
    EXPECT_THAT(ListDir("World"), ElementsAre("World.rsc"));

    RscTable bare;
    bare.Load({}, "bare.qxb", 0);
    EXPECT_EQ(bare.AddBytes("made", AsBytes("made")), 0u);
    // The table is still alive here, so with nothing on disk at the start, a lifespan of 0 creates
    // no file even during the run.
    EXPECT_THAT(ListDir("bare"), ElementsAre());
}

TEST_F(ResourceTables, NoResourceGetsTheIdThatMeansNone) {
    RscTable compiler;
    RscTable server;
    server.Load({}, "bare.qxb", 0);
    // Ids 0 to 65534 are used up, and the next, 65535, is kNoRscId. The compiling table then
    // refuses with a report, while the loaded one skips to 65536 and gives that same id when asked
    // again.
    for (uint32_t id = 0; id < kNoRscId; ++id) {
        ASSERT_EQ(compiler.GetId(CacheFile{id, RscType::kPng}), id);
        ASSERT_EQ(server.GetId(CacheFile{id, RscType::kPng}), id);
    }
    const CacheFile empty{0xFFFFFFFF, RscType::kPng};
    EXPECT_EQ(compiler.GetId(empty), kNoRscId);
    EXPECT_EQ(bugs.Take(), "BUG: Maximum number of rsc entries exceeded (65535)!\n");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(server.GetId(empty), 65536u);
    EXPECT_EQ(server.GetFile(kNoRscId), nullptr);
}

TEST(ResourceList, ALyingCountFailsTheReader) {
    // The literal is in two pieces because a hex escape takes in every hex digit after it, and
    // "12345" would become part of the last \xFF.
    ByteReader reader(
        std::string_view("\xFF\xFF\xFF\xFF"
                         "12345"));
    EXPECT_THAT(ReadResourceList(reader, /*largeIds=*/true), ElementsAre());
    EXPECT_FALSE(reader.Ok());
}

}  // namespace
}  // namespace orvak
