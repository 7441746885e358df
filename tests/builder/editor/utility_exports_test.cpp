/*
 * Tries builder calls that work on whole files: the header of a compiled world, resource caches,
 * the list of sources and the include file. Each test makes its own TestProject, in whose folder
 * the plain file names are found. The static calls take file names alone, while the calls on a
 * project depend on its latest compile.
 */
#include <gmock/gmock.h>

#include "builder/database/resource_files.h"
#include "builder/driver/standard_definitions.h"
#include "builder/test_project.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/resources/cache.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

using test::TestProject;
using testing::Contains;

TEST(UtilityExports, ReadTheHeaderOfACompiledWorld) {
    TestProject project;
    project.MustCompile("/world/name = \"w\"\n");
    ASSERT_TRUE(project.SaveDB(TestProject::kProjectFile));
    uint32_t version = 0;
    // Starts as true so that the false expected below must have been written by the call.
    bool debug = true;
    EXPECT_TRUE(ZalkBuilder::GetInfoDB("game.qxb", &version, &debug));
    EXPECT_EQ(version, 515u);
    EXPECT_FALSE(debug);

    // The same project is compiled again and saved over game.qxb, now with the debug mark in its
    // header.
    project.MustCompile("#define DEBUG\n/world/name = \"w\"\n");
    ASSERT_TRUE(project.SaveDB(TestProject::kProjectFile));
    EXPECT_TRUE(ZalkBuilder::GetInfoDB("game.qxb", &version, &debug));
    EXPECT_TRUE(debug);

    project.folder.Write("crlf.qxb", "#!/usr/bin/run\r\nworld bin v515\r\nmin compatibility v515\r\n");
    project.folder.Write("text.qxb", "hello\n");
    // Three ways to fail: a header with carriage returns, a file without a header and no file at
    // all. The first pass begins with 515 and true left from the good read, which shows that a
    // failure clears both results.
    for (const char* path : {"crlf.qxb", "text.qxb", "missing.qxb"}) {
        EXPECT_FALSE(ZalkBuilder::GetInfoDB(path, &version, &debug)) << path;
        EXPECT_EQ(version, 0u);
        EXPECT_FALSE(debug);
    }
    // Both results are optional, even when the read fails.
    EXPECT_FALSE(ZalkBuilder::GetInfoDB("missing.qxb", nullptr, nullptr));
}

TEST(UtilityExports, ImportResourcesReplacesOnlyFromAReadableSource) {
    TestProject project;
    // Each entry holds its own name as its bytes. ASSERT_TRUE returns without a value, so this
    // lambda must not return one, and the cache goes out of scope before the import opens the
    // file.
    const auto makeCache = [&](const char* name, std::initializer_list<const char*> entries) {
        Cache cache;
        cache.Open(project.folder.Path(name));
        for (const char* entry : entries)
            ASSERT_TRUE(cache.AddBytes(AsBytes(std::string_view(entry)), entry, RscType::kOther));
    };
    makeCache("from.rsc", {"a", "b"});
    makeCache("to.rsc", {"old"});
    // The result is the number of entries brought in. The target is replaced, not merged: it ends
    // with 2 entries and without "old".
    EXPECT_EQ(ZalkBuilder::ImportResources("to.rsc", "from.rsc"), 2u);
    {
        Cache result;
        result.Open("to.rsc");
        EXPECT_EQ(result.GetEntryCount(), 2u);
        EXPECT_EQ(result.FindByName("old"), nullptr);
    }
    EXPECT_EQ(ZalkBuilder::ImportResources("to.rsc", "missing.rsc"), 0u);
    // The same file under another spelling, which a plain comparison of the two names would miss.
    EXPECT_EQ(ZalkBuilder::ImportResources("to.rsc", "./to.rsc"), 0u);
    Cache kept;
    kept.Open("to.rsc");
    // Neither of the refused imports has emptied the target.
    EXPECT_EQ(kept.GetEntryCount(), 2u);
}

TEST(UtilityExports, ListTheFilesOfTheCompileAndReadTheirResources) {
    TestProject project;
    // The sound is named only inside the included file, yet both files have to appear in the
    // source list.
    project.folder.Write("code.qx", "/obj/bell/var/ring = 'bell.wav'\n");
    project.folder.Write("bell.wav", "ding");
    project.MustCompile("#include \"code.qx\"\n");
    EXPECT_THAT(project.GetSourceFileList(), Contains("code.qx"));
    EXPECT_THAT(project.GetSourceFileList(), Contains("bell.wav"));

    uint32_t size = 0;
    std::FILE* stream = project.LookupCache(project.Resources().table.FindIdByName("bell.wav"), &size);
    ASSERT_NE(stream, nullptr);
    std::string data(size, '\0');
    ASSERT_EQ(std::fread(data.data(), 1, size, stream), size);
    EXPECT_EQ(data, "ding");
    const uint32_t crc = project.Resources().table.GetFile(project.Resources().table.FindIdByName("bell.wav"))->crc;
    // Both lookups return the same FILE*, so two callers share one stream and its read position.
    EXPECT_EQ(project.LookupCacheByCRC(crc), stream);
    // An id outside the table gives null, prints a message and leaves the project in its error
    // state.
    EXPECT_EQ(project.LookupCache(12345, &size), nullptr);
    EXPECT_EQ(project.output, "error: failed to read from cache\n");
    EXPECT_EQ(project.GetErrDB(), ZalkBuilder::kErrors);

    // The next generation works every definition out again, and comes to the same.
    const TypeRecord bell = project.Type("/obj/bell");
    project.TouchRoot();
    EXPECT_TRUE(project.GenDB(TestProject::kProjectFile));
    EXPECT_EQ(project.Type("/obj/bell"), bell);

    EXPECT_EQ(ZalkBuilder::StdDefQX(), StandardDefinitions());
    EXPECT_STREQ(ZalkBuilder::GetRoot(), "/");
}

TEST(UtilityExports, TheIncludeFileNamesTheLibrariesInUse) {
    TestProject project;
    // Records a library in the settings and writes its source. The type name is built from the
    // length of the path, so the two libraries define different types as long as their paths
    // differ in length. EXPECT is used because ASSERT cannot return from a lambda that yields a
    // string.
    const auto install = [&](const char* hubPath, const char* record) {
        EXPECT_TRUE(SetUserConfig(hubPath, record, ConfigSetEnum::kMyHub));
        const std::string file = GetMyHubFile("lib.qx", "lib", hubPath);
        EXPECT_TRUE(CreatePathTo(file));
        EXPECT_TRUE(WriteWholeFile(file, StrCat("/obj/from_", std::to_string(file.size()), "\n")));
        return file;
    };
    const std::string stones = install("Ada.Stones", "type=lib&hubpath=Ada.Stones&version=3");
    const std::string paths = install("Bo.Paths", "type=lib&hubpath=Bo.Paths");
    project.MustCompile(StrCat("#include \"", stones, "\"\n#include \"", paths, "\"\n"));
    EXPECT_EQ(project.MakeIncludeFile(), 1);
    // The library included last is listed first, and a version appears only where the library's
    // record has one.
    EXPECT_EQ(ReadWholeFile("include.txt"), "Bo.Paths\nAda.Stones version=3\n");
    EXPECT_THAT(project.output, testing::EndsWith("saving include.txt\n"));
    EXPECT_EQ(ZalkBuilder::LocateSourceFileHubPackage(stones.c_str()), "Ada.Stones");

    // A folder in its place cannot be written over.
    EXPECT_TRUE(RemoveFile("include.txt"));
    // Creating the path to a file inside it turns include.txt into a folder.
    EXPECT_TRUE(CreatePathTo("include.txt/inside"));
    EXPECT_EQ(project.MakeIncludeFile(), 0);
    // The folder has to go, or it would block the next write too.
    EXPECT_TRUE(RemoveDir("include.txt"));

    project.MustCompile("/obj/plain\n");
    // With no libraries in use the call still succeeds, but leaves no file behind.
    EXPECT_EQ(project.MakeIncludeFile(), 1);
    EXPECT_FALSE(IsFile("include.txt"));
}

}  // namespace
}  // namespace orvak::builder
