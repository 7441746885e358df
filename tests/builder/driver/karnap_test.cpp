#include <gmock/gmock.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "builder/builtin_calls/call_table.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/driver/compilation.h"
#include "builder/test_project.h"
#include "platform/processes/child_process.h"
#include "support/project_paths.h"
#include "support/shell.h"
#include "utils/files/files.h"
#include "utils/resources/cache.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

using test::ShellResult;
using test::TempFolder;
using test::TestProject;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

void CopyVillage(const TempFolder& folder, std::string_view lineEnd = "\n") {
    const std::filesystem::path village = test::SourcePath("tests/builder/driver/village");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(village)) {
        std::optional<std::string> text = ReadWholeFile(entry.path().string());
        if (!text) continue;
        ReplaceAll(*text, "\n", lineEnd);
        folder.Write(entry.path().lexically_relative(village).string(), *text);
    }
    folder.Write("art/ground.png", "picture");
    folder.Write("art/bell.wav", "sound");
}

ShellResult Karnap(const std::string& arguments) {
    return test::RunShell(StrCat("cd / && ", test::BuiltProgramPath("karnap"), " ", arguments, " 2>&1"));
}

TEST(WholeProject, CompilesToSoundCodeWithItsMapsStacked) {
    for (const bool debug : {false, true}) {
        TestProject project;
        CopyVillage(project.folder);
        if (debug) project.folder.Write("village.qxe", "#define DEBUG\n" + project.folder.Read("village.qxe"));
        EXPECT_TRUE(project.LoadDB("village.qxe") && project.SaveDB("village.qxe"));
        EXPECT_EQ(project.output, StrCat("loading village.qxe\nloading maps/square.qxm\nloading maps/cellar.qxm\n"
                                         "saving village.qxb",
                                         debug ? " (DEBUG mode)\n" : "\n"));
        EXPECT_EQ(project.GetMapSize(), (MapSize{4, 3, 2}));
        project.ExpectSoundCode();
    }
}

TEST(WholeProject, EveryFormOfEveryBuiltinCallCompilesToSoundCode) {
    constexpr size_t kMany = 25;
    TestProject project;
    project.MustCompile("");
    std::string source = "#pragma ignore no_effect\n/proc/Everything(a)\n";
    for (const CallForm& form : CallForms()) {
        for (const size_t count : {size_t{form.arguments.least}, std::min<size_t>(form.arguments.most, kMany)}) {
            std::string arguments;
            for (size_t i = 0; i < count; ++i) arguments += i > 0 ? ", a" : "a";
            if (form.traits.Has(CallTrait::kArglist)) arguments = "arglist(a)";
            const std::string call =
                StrCat(project.GetCompilation().lexer.GetSymbolName(form.name), "(", arguments, ")\n");
            source += StrCat(form.result == Result::kNothing ? "\t" : "\ta = ", call);
        }
    }
    project.MustCompile(source);
    project.ExpectSoundCode();
}

TEST(Karnap, GivesTheSameBytesAgainAndForEitherLineEnd) {
    const TempFolder plain, dos;
    CopyVillage(plain);
    CopyVillage(dos, "\r\n");
    const ShellResult first = Karnap(plain.Path("village.qxe"));
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_THAT(first.output, EndsWith("saving village.qxb\nvillage.qxb - 0 errors, 0 warnings\n"));
    EXPECT_TRUE(plain.Has("village.rsc"));
    const std::string world = plain.Read("village.qxb");

    for (const TempFolder* folder : {&plain, &dos}) {
        EXPECT_EQ(Karnap(folder->Path("village.qxe")).exitCode, 0);
        EXPECT_TRUE(folder->Read("village.qxb") == world);
    }
}

TEST(Karnap, AFailedCompileLeavesThePreviousWorld) {
    const TempFolder folder;
    const std::string project = folder.Write("game.qxe", "/proc/f()\n\tvar/idle = LEVEL\n");
    const ShellResult warned = Karnap("-D LEVEL=3 " + project);
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_THAT(warned.output, HasSubstr("\ngame.qxe:2:warning (unused_var): idle: variable defined but not used\n"));
    const std::string world = folder.Read("game.qxb");

    const ShellResult refused = Karnap("-DLEVEL=4 --error unused_var --full-paths " + project);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.output, HasSubstr(project + ":2:error (unused_var)"));
    EXPECT_THAT(refused.output, EndsWith("game.qxb - 1 error, 0 warnings\n"));
    EXPECT_EQ(folder.Read("game.qxb"), world);
    EXPECT_THAT(Karnap("-DLEVEL=4 --ignore unused_var --verbose " + project).output,
                testing::AllOf(HasSubstr("Generation pass #1\n"), EndsWith("0 errors, 0 warnings\n")));
}

TEST(Karnap, PacksTheScriptAndTheSkinOfAProjectWithTheFilesThatTheyName) {
    const TempFolder folder;
    const std::string project = folder.Write("game.qxe", "#include \"game.qxs\"\n#include \"game.qxf\"\n/mob/player\n");
    folder.Write("game.qxs", "macro\n\tF1 return \"look\"\n<p><img src=\"banner.png\"></p>\n");
    folder.Write("game.qxf", "window \"main\"\n\telem \"button\"\n\t\ttype = BUTTON\n\t\timage = 'button.png'\n");
    folder.Write("banner.png", "banner");
    folder.Write("button.png", "button");
    const ShellResult packed = Karnap(project);
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    EXPECT_THAT(packed.output, testing::AllOf(HasSubstr("loading game.qxs\n"), HasSubstr("loading game.qxf\n")));
    {
        Cache resources;
        resources.Open(folder.Path("game.rsc"));
        for (const char* name : {"game.qxs", "game.qxf", "banner.png", "button.png"}) {
            EXPECT_NE(resources.FindByName(name), nullptr) << name;
        }
    }

    folder.Write("game.qxs", "macro\n\tF1 return \"look\"\n<p>\n<img src=\"lost.png\">\n</p>\n");
    folder.Write("game.qxf", "window \"main\"\n\telem \"button\"\n\t\timage = 'gone.png'\n");
    const ShellResult faulty = Karnap(project);
    EXPECT_EQ(faulty.exitCode, 1);
    EXPECT_THAT(faulty.output, EndsWith("game.qxb - 1 error, 0 warnings\n"));
    EXPECT_THAT(faulty.output, HasSubstr("game.qxs:4:error: cannot find file\n"));
    EXPECT_THAT(faulty.output, HasSubstr("game.qxf: cannot find file\n"));
}

/// A world that `tolvane` runs from a folder of its own, until the test ends.
class RunningWorld {
public:
    explicit RunningWorld(const TempFolder& folder) : folder(folder) {
        std::filesystem::remove(folder.Path("game/started"));
        const std::vector<std::string> arguments{test::BuiltProgramPath("tolvane"), folder.Path("game/game.qxb"),
                                                 "-trusted", "-quiet"};
        const std::optional<uint32_t> started = platform::StartChild(arguments);
        if (started) child = static_cast<pid_t>(*started);
    }
    ~RunningWorld() { Stop(); }
    RunningWorld(const RunningWorld&) = delete;
    RunningWorld& operator=(const RunningWorld&) = delete;

    bool HasStarted() const {
        for (int tries = 0; child != kNoChild && tries < 600 && !folder.Has("game/started"); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return folder.Has("game/started");
    }
    void Stop() {
        if (child == kNoChild) return;
        kill(child, SIGTERM);
        waitpid(std::exchange(child, kNoChild), nullptr, 0);
    }

private:
    static constexpr pid_t kNoChild = -1;

    const TempFolder& folder;
    pid_t child = kNoChild;
};

std::optional<std::string> PackedText(const TempFolder& folder, std::string_view name) {
    Cache resources;
    resources.Open(folder.Path("game/game.rsc"));
    const CacheEntry* entry = resources.FindByName(name);
    if (!entry) return std::nullopt;
    const std::optional<std::vector<uint8_t>> bytes = resources.ReadContents(*entry);
    return bytes ? std::optional(std::string(AsText(ByteView(*bytes)))) : std::nullopt;
}

TEST(Karnap, RefusesToBuildOverTheResourcesOfARunningWorldAndSaysWhy) {
    const TempFolder folder;
    const std::string project = folder.Write("game/game.qxe", "#include \"keys.qxs\"\n#include \"game.qx\"\n");
    folder.Write("game/game.qx", "/mob/icon = 'hero.png'\n/world/New()\n\tnew /savefile(\"started\")\n");
    folder.Write("game/keys.qxs", "macro\n\tF1 return \"look\"\n");
    folder.Write("game/hero.png", "hero");
    ASSERT_EQ(Karnap(project).exitCode, 0);

    RunningWorld world(folder);
    ASSERT_TRUE(world.HasStarted());
    const std::string built = folder.Read("game/game.qxb");
    const std::string packed = folder.Read("game/game.rsc");
    folder.Write("game/keys.qxs", "macro\n\tF2 return \"who\"\n");
    folder.Write("game/hero.png", "a hero drawn again");
    // A build afresh would have removed the file that the world reads its resources from.
    for (const char* options : {"", "--clean "}) {
        const ShellResult refused = Karnap(StrCat(options, project));
        EXPECT_EQ(refused.exitCode, 1) << options;
        EXPECT_THAT(refused.output, HasSubstr("error: 'game.rsc' is in use by a running world or another build: stop "
                                              "it, then build again\n"))
            << options;
        EXPECT_THAT(refused.output, EndsWith("game.qxb - 1 error, 0 warnings\n")) << options;
        for (const char* wrong : {"cannot find file", "cannot add file", "locked up", "BUG"}) {
            EXPECT_THAT(refused.output, Not(HasSubstr(wrong))) << options;
        }
        EXPECT_EQ(folder.Read("game/game.qxb"), built) << options;
        EXPECT_TRUE(folder.Read("game/game.rsc") == packed) << options;
    }

    // The running world keeps what it loaded; once it stops, the change is built.
    world.Stop();
    const ShellResult rebuilt = Karnap(project);
    EXPECT_EQ(rebuilt.exitCode, 0) << rebuilt.output;
    EXPECT_EQ(PackedText(folder, "keys.qxs"), "macro\n\tF2 return \"who\"\n");
    EXPECT_EQ(PackedText(folder, "hero.png"), "a hero drawn again");
}

TEST(Karnap, RefusesToBuildOverARunningWorldThatHasNoResources) {
    const TempFolder folder;
    const std::string project = folder.Write("game/game.qxe", "/world/New()\n\tnew /savefile(\"started\")\n");
    ASSERT_EQ(Karnap(project).exitCode, 0);
    ASSERT_FALSE(folder.Has("game/game.rsc"));

    RunningWorld world(folder);
    ASSERT_TRUE(world.HasStarted());
    const std::string built = folder.Read("game/game.qxb");
    folder.Write("game/game.qxe", "/world/New()\n\tnew /savefile(\"started\")\n\tworld.log << \"again\"\n");
    const ShellResult refused = Karnap(project);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.output, HasSubstr("error: 'game.qxb' is in use by a running world or another build: stop it, "
                                          "then build again\n"));
    EXPECT_EQ(folder.Read("game/game.qxb"), built);

    world.Stop();
    const ShellResult rebuilt = Karnap(project);
    EXPECT_EQ(rebuilt.exitCode, 0) << rebuilt.output;
    EXPECT_NE(folder.Read("game/game.qxb"), built);
}

TEST(Karnap, TellsBadUsageFromErrors) {
    const std::pair<const char*, int> kCases[] = {
        {"--help", 0}, {"", 2}, {"--bogus a.qxe", 2}, {"a.qxe b.qxe", 2}, {"a.qxe -D", 2}, {"no/such/project.qxe", 1},
    };
    for (const auto& [arguments, exitCode] : kCases) EXPECT_EQ(Karnap(arguments).exitCode, exitCode) << arguments;
}

TEST(Karnap, NamesTheWarningsThatItsOptionsTakeAndRefusesAnyOther) {
    for (const char* option : {"--ignore", "--warn", "--error"}) {
        const ShellResult names = Karnap(StrCat(option, " list"));
        EXPECT_EQ(names.exitCode, 0) << option;
        EXPECT_THAT(names.output, HasSubstr("\nunused_var\n")) << option;
        EXPECT_THAT(names.output, Not(HasSubstr("error"))) << option;
    }
    const ShellResult unknown = Karnap("--warn unused_vars a.qxe");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_THAT(unknown.output, HasSubstr("karnap: unrecognized warning unused_vars (--warn list names them)\n"));
    EXPECT_THAT(Karnap("--help").output, HasSubstr("--warn list prints the names"));
}

// Getting through is the test. Whatever does compile must still be sound.
TEST(HostileInput, SourcesAndMapsCutShortOrDamagedNeverCrash) {
    constexpr size_t kStride = 37;
    TestProject project;
    CopyVillage(project.folder);
    for (const char* file :
         {"code/macros.qx", "code/types.qx", "code/statements.qx", "code/calls.qx", "maps/square.qxm"}) {
        const std::string whole = project.folder.Read(file);
        for (size_t at = 0; at < whole.size(); at += kStride) {
            for (const std::string& text : {whole.substr(0, at), whole.substr(0, at) + whole.substr(at + 1)}) {
                project.folder.Write(file, text);
                if (project.LoadDB("village.qxe")) project.ExpectSoundCode();
            }
        }
        project.folder.Write(file, whole);
    }
}

TEST(HostileInput, GarbageAndEndlessNestingGiveDiagnostics) {
    constexpr size_t kDepth = 100'000;
    const auto repeated = [](std::string_view piece) {
        std::string text;
        for (size_t i = 0; i < kDepth; ++i) text += piece;
        return text;
    };
    std::string garbage;
    for (uint32_t state = 1; garbage.size() < kDepth;)
        garbage += static_cast<char>((state = state * 1664525 + 1013904223) >> 24);

    TestProject project;
    std::vector<std::string> sources{garbage, repeated("a{"), repeated("/a"), repeated("#if (")};
    for (const char* piece : {"(", "a[", "list(", "\"[", "-", "a-", "a?.", "if(a)", "/obj{a=", "a=", "a?a:"}) {
        sources.push_back("/proc/f(a)\n\t" + repeated(piece) + "a\n");
    }
    for (const std::string& source : sources) {
        EXPECT_FALSE(project.Compile(source)) << source.substr(0, 30);
        EXPECT_THAT(project.output, HasSubstr("error"));
    }
    for (const std::string& map :
         {garbage, "\"a\" = /obj{name = " + repeated("list("), "\"a\" = /obj{dir = 1" + repeated("-1") + "x"}) {
        project.folder.Write("map.qxm", map);
        EXPECT_FALSE(project.Compile("#include \"map.qxm\"\n"));
    }
}

}  // namespace
}  // namespace orvak::builder
