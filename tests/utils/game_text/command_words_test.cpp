/*
 * Splits typed command lines into words, escapes and unquotes names, and matches what a player
 * typed against the names of objects. Strings that pass through the escaping are also matched back
 * against the names they came from.
 */
#include "utils/game_text/command_words.h"

#include <gtest/gtest.h>

namespace orvak {
namespace {

TEST(CommandWords, EndAtSpaceOrTheirOwnQuote) {
    // The escaped space stays inside the word, and the returned text keeps its backslash.
    EXPECT_EQ(FirstCommandWord(R"(a\ b c)").text, R"(a\ b)");
    EXPECT_EQ(FirstCommandWord(R"("say "hi" \" now" x)").text, R"("say "hi" \" now")");
    // A backslash with nothing after it leaves the word open.
    EXPECT_FALSE(FirstCommandWord("open\\").isClosed);
    EXPECT_EQ(UnquoteCommandWord(R"('it\'s' x)"), "it's");
}

TEST(CommandWords, AnEscapedNameMatchesItself) {
    // A space turns into a hyphen, while the quote and the dot get a backslash; a bare dot could
    // be read as the start of an index, as in "sword.2".
    EXPECT_EQ(EscapeCommandWord("Bob's mk.2"), R"(Bob\'s-mk\.2)");
    // With kAlreadyEscaped the existing \' is left alone, where escaping again would double its
    // backslash.
    EXPECT_EQ(EscapeCommandWord(R"(a\'b c)", WordForm::kAlreadyEscaped), R"(a\'b-c)");
    for (const char* name : {"Bob's mk.2", "a-b\tc\\d", "mr.smith"}) {
        EXPECT_TRUE(NameMatchesWhole(EscapeCommandWord(name), name)) << name;
    }
}

TEST(CommandWords, OnlyTheLastWordOfANameMayBeShort) {
    // The result counts bytes of the name, including the two of its leading code: 2 + 8 for "magic
    // sw" makes 10.
    EXPECT_EQ(MatchNamePrefix("MAGIC-sw", "\xFF\x16magic sword"), 10u);
    // "ma" is cut short but is not the last word, so nothing matches.
    EXPECT_EQ(MatchNamePrefix("ma sw", "magic sword"), std::nullopt);
    EXPECT_EQ(MatchNamePrefix("sword.2", "sword"), 5u);
    EXPECT_TRUE(TextHasName("sword", "get the sword"));
    EXPECT_FALSE(TextHasName("sword", "sword of fire"));
    // A positive result puts the second text first: "old sword" ends in the name, whereas "sword
    // of fire" does not count as having it.
    EXPECT_EQ(CompareNamedTexts("sword", "sword of fire", "old sword"), 1);
    EXPECT_EQ(CompareNamedTexts("sword", "sword", "old sword"), -1);
}

// A match has to begin at the start of a word, so "nan" fails within "banana", and "bananas" fails
// for being longer than the name.
TEST(CommandWords, ALineNamesAnObjectAsItsWholeNameOrItsFirstWordCutShort) {
    const struct {
        const char* line;
        const char* name;
        bool named;
    } cases[] = {
        {"ban", "banana", true},
        {"ban to bob", "banana", true},
        {"crab", "hermit crab", true},
        {"hermit-cr", "hermit crab", true},
        {"red apple now", "red apple", true},
        {"nan", "banana", false},
        {"pple", "red apple", false},
        {"", "banana", false},
        {"bananas", "banana", false},
    };
    for (const auto& [line, name, named] : cases) EXPECT_EQ(LineNamesObject(line, name), named) << line;
}

TEST(CommandWords, Numbers) {
    EXPECT_EQ(ParseNameIndexSuffix("sword.3", 9), 3u);
    // The escaped dot is part of the name, so the default 9 comes back; a bare dot without a
    // number after it gives 0 instead.
    EXPECT_EQ(ParseNameIndexSuffix(R"(sword\.3)", 9), 9u);
    EXPECT_EQ(ParseNameIndexSuffix("mr.smith", 9), 0u);
    EXPECT_TRUE(HasNameIndexSuffix("sword.0"));
    EXPECT_FALSE(HasNameIndexSuffix("mr.smith"));
    EXPECT_FALSE(HasNameIndexSuffix(".north"));
    EXPECT_TRUE(TextMatchesNumber(R"( -1\.5 )", "-1.5"));
    EXPECT_FALSE(TextMatchesNumber("15", "1"));
    EXPECT_TRUE(TextMatchesNumber("1e+06", "1e+06"));
    EXPECT_FALSE(TextMatchesNumber("1e+07", "1e+06"));
}

}  // namespace
}  // namespace orvak
