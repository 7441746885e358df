/*
 * Feeds small sources to a TestLexer and compares the tokens that come out of the preprocessor, or
 * the messages it prints, with the expected text. Scan takes source held in memory, while the
 * include tests write files to a temporary folder, open one with IncludeFile and then call Drain.
 * Files are read as tokens are pulled, so macros, messages and included paths can be checked only
 * after draining. In the expected tokens a semicolon stands for one or more line ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lexer/test_lexer.h"
#include "support/temp_folder.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::test {
namespace {

using Case = std::pair<std::string, std::string>;

// Definitions of one name stack up: #undef uncovers the earlier one, and an #undef too many is
// ignored. Arguments are expanded before ### repeats them, so F(N, y) with N as 2 gives yy, and a
// count of 0 gives nothing. An empty variadic argument after ## takes the comma before it away. A
// macro with parameters stays a plain word unless a parenthesis follows on the same line. __LINE__
// is the line of use, 3, rather than that of the definition.
TEST(Preprocessor, ExpandsMacros) {
    const Case cases[] = {
        {"#define A 1\n#define A 2\nA\n#undef A\nA\n#undef A\n#undef A\nA", "2 ; 1 ; A"},
        {"#define A (x) \"//\" // note\nA", "( x ) \"//\""},
        {"#define F(a, b) b a \\\n a\nF(f(1, 2), \"x,[g(\",\")])\")", "\"x,[g(\",\")])\" f ( 1 , 2 ) f ( 1 , 2 )"},
        {"#define F(a) \"a [a] a\" 'a' @|a|\nF(z)", "\"a [z] a\" 'a' @\"a\""},
        {"#define F(a) #a pre ## a\nF(x)", "\"x\" prex"},
        {"#define F(a) #a\nF(\"q\")", R"("\"q\"")"},
        {"#define F(a, rest...) f(a, ##rest)\nF(1) F(1, 2, 3)", "f ( 1 ) f ( 1 , 2 , 3 )"},
        {"#define F(...) __VA_ARGS__\nF() F(1, 2)", "1 , 2"},
        {"#define N 2\n#define F(n, a) n###a\nF(3, x) F(N, y) F(0, z)", "xxx yy z"},
        {"#define F(a) (a < 1.#INF)\nF(x)", "( x < 1.#INF )"},
        {"#define F(a) a\nF\n\tx\nF y", "F { x } F y"},
        {"#define HERE __LINE__\n\nHERE QX_BUILD", "3 1613"},
    };
    for (const auto& [source, tokens] : cases) {
        TestLexer lexer;
        EXPECT_EQ(lexer.Scan(source), tokens) << source;
        EXPECT_EQ(lexer.messages, "") << source;
    }
}

/// Keeps the bug reports made while it lives.
struct BugReports : DebugIO {
    // Reports are appended, so a second one would show up in the exact comparison.
    void DebugIO_Event(const char* text) override { texts += text; }
    std::string texts;
};

// The stack holds 65535 open conditionals. The next one is reported and not pushed, so its false
// condition has no effect and the x after it still comes through.
TEST(Preprocessor, RefusesAConditionalNestedDeeperThanItsStackHolds) {
    std::string source;
    for (int depth = 0; depth < 65535; ++depth) source += "#if 1\n";
    BugReports bugs;
    // Each source gets its own lexer, because the conditionals of the first are never closed.
    TestLexer within;
    within.Scan(source + "x");
    EXPECT_EQ(bugs.texts, "");
    TestLexer beyond;
    EXPECT_EQ(beyond.Scan(source + "#if 0\nx"), "x") << "the refused conditional skips nothing";
    EXPECT_EQ(bugs.texts, "BUG: Preprocessor stack overflow!\n");
}

// The scanner reads the -1 in 3-1 as a number, yet the condition must still subtract, giving 2. In
// a skipped branch nested conditionals are matched up but #error stays silent, and once a branch
// was taken a later #elif 1/0 is not evaluated. An #endif inside a text, a comment or a raw text
// does not end the skipping.
TEST(Preprocessor, TakesOneBranchOfAConditional) {
    const Case cases[] = {
        {"#if QX_VERSION >= 515 && !(3-1 != 2) && -2 * 3 < 1 / 2\nyes\n#else\nno\n#endif", "yes"},
        {"#define E\n#if defined(E) && !defined(F)\nyes\n#endif", "yes"},
        {"#if 0\n#if 1\n#else\nno\n#endif\n#error no\n#elif 1\nyes\n#elif 1/0\nno\n#else\nno\n#endif", "yes"},
        {"#ifdef E\n\"#endif\" {\"\n#endif\n\"} /*\n#endif\n*/ @(E)\n#endif\nE\n#else\nyes\n#endif", "yes"},
    };
    for (const auto& [source, tokens] : cases) {
        TestLexer lexer;
        // Comparing the start is enough, since line ends after the chosen branch may add a
        // semicolon.
        EXPECT_TRUE(lexer.Scan(source).starts_with(tokens)) << source;
        EXPECT_EQ(lexer.messages, "") << source;
    }
}

// Each message is searched for inside the output, as one fault can lead to further ones. Twenty
// commas make 21 arguments, one above the limit. The 100000 parentheses and the huge repeat count
// must end in a message instead of using up the stack or the memory.
TEST(Preprocessor, ReportsFaults) {
    const Case cases[] = {
        {"#frob", "unknown directive frob"},
        {"#error don't", "error: #error don't\n"},
        {"#warning old", "warning: #warning old\n"},
        {"#endif", "unexpected #endif"},
        {"#elif 1", "unexpected #else"},
        {"#if 0\n", "still skipping code at end of file"},
        {"#if UNKNOWN\n#endif", "unexpected token: UNKNOWN"},
        {"#if 1/0\n#endif", "division by 0"},
        {"#if defined X\n#endif", "expected ("},
        {"#if " + std::string(100000, '(') + "\n#endif", "nested too deeply"},
        {"#undef A B", "unexpected trailing text: 'B'"},
        {"#define F(a..., b)", "variadic argument must be last"},
        {"#define F(a,)", "empty macro argument"},
        {"#define F(a b)", "missing ')' in macro definition"},
        {"#define F(a) a\nF(1, 2)", "incorrect number of macro arguments"},
        {"#define F(a) a\nF(1\n)", "missing ) in macro call"},
        {"#define F(a) a\nF(" + std::string(20, ',') + ")", "exceeded maximum number of macro arguments (20)"},
        {"#define F(a) # 1\nF(1)", "# has no argument"},
        {"#define F(a) q###a\nF(1)", "bad repeat count q"},
        {"#define A A\nA", "macro recursion level too deep"},
        {"#define A x A A\nA", "infinitely recursive macro suspected"},
        {"#define F(a) F(a a)\nF(1)", "macro recursion level too deep"},
        {"#define F(a) 999999999999###a\nF(x)", "macro recursion level too deep"},
        {"#include nothing", "unexpected character in include directive"},
        {"#include \"no\\such.qx\"", "unable to open \"no/such.qx\"."},
        {"#pragma frob", "unrecognized pragma"},
        {"#pragma multiple", "'#pragma multiple' is not valid here"},
        {"#pragma warn 1 2", "expected warning, comma, or end of line"},
    };
    for (const auto& [source, message] : cases) {
        TestLexer lexer;
        lexer.Scan(source);
        // The source is cut to 60 characters so that the very long case does not flood the output
        // of a failure.
        EXPECT_NE(lexer.messages.find(message), std::string::npos) << source.substr(0, 60) << "\n" << lexer.messages;
        // A message that carries its own line end is not followed by an empty line.
        EXPECT_EQ(lexer.messages.find("\n\n"), std::string::npos) << source.substr(0, 60);
    }
}

TEST(Includes, AreFoundFromTheIncludingFileWhateverTheSpelling) {
    const TempFolder folder;
    folder.Write("Code/One.qx",
                 "one __FILE__\r\n#ifdef __MAIN__\r\nmain\r\n#endif\r\n#define DEBUG\r\n#include \"two.qx\"");
    folder.Write("Code/two.qx", "#if fexists(\"ONE.qx\") && !fexists(\"game.qxe\")\ntwo\n#endif\n#define FILE_DIR art");
    folder.Write("many.qx", "#pragma multiple\nmany");
    folder.Write("kit/kit.qx", "source");
    folder.Write("kit/kit.qxe", "project");
    folder.Write("level.qxm", "map");
    const std::string project = folder.Write("game.qxe", R"(#include "code\one.qx"
#include "Code/../Code/One.qx"
#include "many.qx" ignored
#include "many.qx"
#include "kit"
#include "LEVEL.qxm"
#ifdef __MAIN__
main
#endif)");

    TestLexer lexer;
    ASSERT_TRUE(lexer.IncludeFile(project));
    // One.qx yields no main, because __MAIN__ is defined for the outermost file alone.
    EXPECT_EQ(lexer.Drain(), "one \"Code/One.qx\" ; two ; many ; many ; project ; main ;");
    EXPECT_EQ(lexer.messages, "");
    // A map is not scanned for tokens; its path is handed to IncludeOtherFile.
    EXPECT_EQ(lexer.otherFiles, std::vector{folder.Path("level.qxm")});
    // The relative art is joined to the folder of two.qx, where FILE_DIR was defined.
    EXPECT_EQ(lexer.FindMacro(Symbol::kFileDir), folder.Path("Code/art"));
    // The DEBUG defined in the included One.qx no longer holds at the end.
    EXPECT_FALSE(lexer.IsMacroDefined(Symbol::kDebug));
}

TEST(Includes, ThatNeverEndAreStopped) {
    const TempFolder folder;
    TestLexer lexer;
    lexer.IncludeFile(folder.Write("loop.qx", "#pragma multiple\n#include \"loop.qx\"\n#include \"loop.qx\"\n"));
    lexer.Drain();
    EXPECT_EQ(lexer.messages, "loop.qx:2:error: infinitely recursive include suspected\n");
}

TEST(Includes, ThatEndInsideAnOpenConstructAreBlamedWhereItBegan) {
    const std::pair<const char*, const char*> kOpen[] = {
        {"a\n\n#if 0\nb\n", "part.qx:3:error: still skipping code at end of file\n"},
        {"#if 1\na\n#if 0\nb\n", "part.qx:3:error: still skipping code at end of file\n"},
        {"a\nb {\"open\n", "part.qx:2:error: unterminated text (expecting \")\n"},
        {"a\nb @{\"open\n", "part.qx:2:error: unterminated text (expecting \"})\n"},
        {"a\n/* open\n", "part.qx:2:error: end of file reached inside of comment\npart.qx:2: beginning of comment\n"},
        {"a {\n\tb\n", "part.qx:1:error: inconsistent indentation or missing '}'\n"},
    };
    for (const auto& [part, message] : kOpen) {
        const TempFolder folder;
        folder.Write("part.qx", part);
        TestLexer lexer;
        ASSERT_TRUE(lexer.IncludeFile(folder.Write("main.qx", "#include \"part.qx\"\nmain\nend\n")));
        lexer.Drain();
        EXPECT_EQ(lexer.messages, message) << part;
    }
}

// The file really exists, so the results come from the refusal alone: fexists is false, leaving no
// tokens, and the include fails as if the file could not be opened.
TEST(Includes, CanBeRefused) {
    class GuardedLexer : public TestLexer {
        bool MayAccessFile(const std::string&) override { return false; }
    };
    const TempFolder folder;
    const std::string secret = folder.Write("secret.qx", "secret");
    const std::string source = "#if fexists(\"" + secret + "\")\nseen\n#endif\n#include \"" + secret + "\"\n";

    GuardedLexer guarded;
    EXPECT_EQ(guarded.Scan(source), "");
    EXPECT_NE(guarded.messages.find("unable to open"), std::string::npos);

    TestLexer withoutDirectives;
    // The flag makes # an ordinary token. This lexer has no guard on files, so nothing else keeps
    // the include from being followed.
    withoutDirectives.ExchangeFlag(true);
    EXPECT_EQ(withoutDirectives.Scan("#include \"" + secret + "\""), "# include \"" + secret + "\"");
}

}  // namespace
}  // namespace orvak::test
