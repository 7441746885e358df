/*
 * Checks the regex compiler and matcher by results, by limits and by comparison with Python.
 * Outcome runs regcomp and then regexec and puts whatever happens, an error, no match or the
 * groups, into one string that tables can hold. Deep, long and slow patterns must end with an
 * answer within bounds on stack, time and memory. Other tests cover the Regex class, whose global
 * searches go on from one call to the next, and the error text kept for each thread.
 */
#include "utils/regex/regex.h"
#include "utils/regex/regex_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "support/cost_meter.h"
#include "support/shell.h"
#include "support/temp_folder.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// "start:match|group|..." with "-" for a group that took no part; else "none", or the compile error.
std::string Outcome(std::string_view pattern, std::string_view flags, std::string_view subject,
                    size_t limit = SIZE_MAX) {
    std::string text;
    // The text receives the compile error here and is reused for the result further down.
    const auto program = regcomp(pattern, flags, &text);
    if (!program) return text;
    const auto [match, isTooLong] = regexec(*program, subject, {.limit = limit, .isUtf8 = true});
    if (isTooLong) return "too long";
    if (!match) return "none";
    text = std::to_string(match->groups[0].start);
    // Group 0 is the whole match. A group that took part but matched nothing gives an empty
    // string, not "-": "(a?)b\1*c" on "bc" is "0:bc|", while "(a)|b" on "b" is "0:b|-".
    for (size_t group = 0; group <= program->groupCount; ++group) {
        text += StrCat(group == 0 ? ":" : "|", match->Group(group, subject).value_or("-"));
    }
    return text;
}

TEST(Regex, MatchesAndRefuses) {
    // Two of the positions traced: in "abcd abc" the c at 2 is refused because a d follows, so the
    // match is the one at 7. In "a\r\nb\r\n" the b is at 3, and $ matches before the "\r\n" rather
    // than between its two characters.
    const std::array<const char*, 4> cases[] = {
        {"a{2,3}?", "", "aaaa", "0:aa"},
        {"(a)|b", "", "b", "0:b|-"},
        {"(?<=ab)c(?!d)", "", "abcd abc", "7:c"},
        {"(\\l+) \\1", "I", "say Hey hEY", "4:Hey hEY|Hey"},
        {"(a?)b\\1*c", "", "bc", "0:bc|"},
        {"\\s", "", "\n", "none"},
        {"[^a]", "", "\n", "0:\n"},
        {"[^a]", "sm", "\n", "none"},
        {"^.*$", "m", "\r\nb\r\n", "0:"},
        {"^b$", "m", "a\r\nb\r\n", "3:b"},
        {"^b", "ms", "a\nb", "none"},
        {"[]\\d-]+\\x41", "", "x]-1A", "1:]-1A"},
        {"é+[à-ü].", "i", "caÉéÜß", "2:ÉéÜß"},
        {"(.*)ß", "", "éßé", "0:éß|é"},
        {"(?<=a|b)c", "", "", "illegal lookbehind (non-constant length)"},
        {"(?a)", "", "", "? + * or { follows nothing"},
        {"(a", "", "", "unterminated ()"},
        {"a)", "", "", "unmatched ()"},
        {"[z-a]", "", "", "invalid [] range"},
        {"[]", "", "", "unmatched []"},
        {"\\xZZ", "", "", "bad escape xZ"},
        {"\\U20000a", "", "", "character 0x20000A is not valid"},
        {"()()()()()()()()()()", "", "", "too many ()"},
        {"(a*)*", "", "", "* + {} operand could be empty"},
        {"a**", "", "", "nested *?+"},
        {"a{2,1}", "", "", "invalid repeat {n,m}"},
        {"\\1(a)", "", "", "illegal backreference"},
        {"a\\", "", "", "trailing \\"},
    };
    for (const auto& [pattern, flags, subject, outcome] : cases)
        EXPECT_EQ(Outcome(pattern, flags, subject), outcome) << pattern;
    // The limit of 1 ends the search before the b at position 1.
    EXPECT_EQ(Outcome("b", "", "ab", 1), "none");
    // "0:" and 300 letters make 302; the 301st letter is not taken.
    EXPECT_EQ(Outcome("a{300}", "", std::string(301, 'a')).size(), 302u);
}

TEST(Regex, EachThreadKeepsTheErrorOfItsOwnLastFaultyPattern) {
    EXPECT_FALSE(regcomp("(a", ""));
    const std::string mine = RegexLastError();
    EXPECT_FALSE(mine.empty());
    std::string other = "unset";
    std::thread([&] {
        // Read before this thread has compiled anything, to show that the error of the first
        // thread is not seen here.
        other = RegexLastError();
        EXPECT_FALSE(regcomp("a**", ""));
        EXPECT_NE(RegexLastError(), "");
    }).join();
    EXPECT_EQ(other, "");
    EXPECT_TRUE(regcomp("a", ""));
    // Neither the other thread's error nor a pattern that compiles replaces the one kept for this
    // thread.
    EXPECT_EQ(RegexLastError(), mine);
}

TEST(Regex, NoInputExhaustsTheStack) {
    std::string nested;
    std::string pairs;
    for (int i = 0; i < 100'000; ++i) {
        nested += "(?:";
        pairs += "ab";
    }
    EXPECT_EQ(Outcome(nested, "", ""), "regexp too big");
    EXPECT_EQ(Outcome(pairs, "", ""), "regexp too big");
    // The 200,000 characters take 100,000 rounds of the group. The result is "0:" and the whole
    // subject, hence the 2.
    EXPECT_EQ(Outcome("^(?:ab|c)*$", "", pairs).size(), pairs.size() + 2);
}

/// A way through that goes too deep fails alone: the other ways, and later places in the subject, are still tried.
TEST(Regex, TooDeepAWayFailsOnlyThatWay) {
    std::string groups;
    std::string deep;
    // 150 groups or lookaheads in a row are deep enough to be given up.
    for (int i = 0; i < 150; ++i) {
        groups += "(?:a|b)";
        deep += "(?=a";
    }
    const std::string as(149, 'a');
    // The groups need 150 characters and find 149 at most, so only the c at 149 can match.
    EXPECT_EQ(Outcome("(?:" + groups + "|c)", "", as + "c"), "149:c");
    EXPECT_EQ(Outcome(deep + std::string(150, ')') + "|z", "", as + "z"), "149:z");
    // The groups would match all 150 letters, but that way is too deep, so the second alternative
    // gives a single "a".
    EXPECT_EQ(Outcome(groups + "|a", "", std::string(150, 'a')), "0:a");
    // The way that is too deep fails at once at each place, rather than after its first 100 levels, so the search
    // takes a few steps a place and meets its bound only past 300,000 of them.
    const std::string many(300'000, 'a');
    EXPECT_EQ(Outcome("(?:" + groups + "|c)", "", many + "c"), "300000:c");
    EXPECT_EQ(Outcome("(?:" + groups + "|c)", "", many + many + "c"), "too long");
}

/// Nested stars that fail would try every way of dividing the subject among them.
TEST(Regex, NestedStarsTakePolynomialTime) {
    struct Case {
        std::string pattern;
        std::string subject;
        std::string outcome;
    };
    const std::string letters(60, 'a');
    // Where a backreference is in play the search is cut off by its step bound and reports "too
    // long"; the other failures are found in full. The last case makes sure that a match is still
    // found.
    const Case cases[] = {
        {".*.*.*.*x{3}", letters + "xx", "none"},
        {"(?:a|b)*(?:a|b)*(?:a|b)*c", std::string(400, 'a'), "none"},
        {"(?=.*.*.*z).", std::string(200, 'a'), "none"},
        {"^(a.*.*.*.*)\\1x$", std::string(100, 'a') + "bx", "too long"},
        {"(.)(.*)(.*)(.*)(.*)\\1y", letters + "by", "too long"},
        {".*.*.*.*x{3}", letters + "xxx", "0:" + letters + "xxx"},
    };
    // The least of a few runs, so that a busy machine does not count against the matcher.
    constexpr int kRuns = 3;
    for (const Case& test : cases) {
        // The time starts at the largest value and the memory at zero, since one keeps its least
        // and the other its greatest.
        test::Cost least{std::chrono::nanoseconds::max(), 0};
        for (int run = 0; run < kRuns; ++run) {
            const test::Cost cost = test::MeasureCost(
                [&] { EXPECT_EQ(Outcome(test.pattern, "", test.subject), test.outcome) << test.pattern; });
            least.time = std::min(least.time, cost.time);
            // The worst run counts for memory, which a busy machine does not disturb as it does
            // time.
            least.peakGrowth = std::max(least.peakGrowth, cost.peakGrowth);
        }
        EXPECT_LT(least.time, test::TimeBudget(std::chrono::milliseconds(50))) << test.pattern;
        EXPECT_LT(least.peakGrowth, size_t{50} << 20) << test.pattern;
    }
}

TEST(Regex, AGlobalSearchGoesOn) {
    Regex regex("a|$", "g");
    std::string subject = "aXa";
    EXPECT_EQ(regex.Match(subject), "a");
    const std::string_view saved = regex.SaveSearch();
    // Overwriting the subject shows that the saved search does not read from it any more.
    subject = "???";
    // The search goes on after the first "a": next is the "a" at 2, then the empty match at the
    // end, position 3. After that there is nothing left.
    for (const size_t position : {2, 3}) {
        regex.Match(saved);
        EXPECT_EQ(regex.MatchPosition(), position);
    }
    EXPECT_EQ(regex.Match(saved), std::nullopt);
}

/// Python gives up a round of a repeated group to try it another way and we do not, so only rigid groups are repeated.
TEST(Regex, AgreesWithPython) {
    constexpr const char* kAtoms[] = {"a", "b", "c", ".", "[ab]", "[^a]", "\\w", "\\d", "(ab)", "(?:b.)", "(a|b)"};
    // Three empty entries among twelve leave a quarter of the atoms without a quantifier.
    constexpr const char* kQuantifiers[] = {"", "", "", "*", "+", "?", "*?", "+?", "??", "{2}", "{1,2}", "{0,2}?"};
    constexpr const char* kOthers[] = {"|", "\\b", "^", "$", "(?=a)", "(?!b)", "(?<=a)", "(?<!c)", "(a+|bc?)", "(c*)"};
    std::mt19937 random(7);
    // Works for arrays and for a string_view alike, as it needs only a size and an index.
    const auto pick = [&](const auto& choices) { return choices[random() % std::size(choices)]; };

    std::string input;
    std::vector<std::string> ours;
    for (int round = 0; round < 3000; ++round) {
        std::string pattern;
        std::string subject;
        for (int piece = 0; piece < 4; ++piece)
            pattern += random() % 4 ? StrCat(pick(kAtoms), pick(kQuantifiers)) : pick(kOthers);
        for (int length = 0; length < 10; ++length) subject += pick(std::string_view("aaabbc1 "));
        // No piece holds a tab or a line break, so the script can split each line without escapes.
        input += StrCat(pattern, "\t", subject, "\n");
        // The pattern is part of the line, so a failed comparison names it.
        ours.push_back(StrCat(pattern, " ", Outcome(pattern, "", subject)));
    }

    const test::TempFolder folder;
    const std::string script = folder.Write("ask.py", R"(
import re, sys
for line in sys.stdin:
    pattern, subject = line[:-1].split("\t")
    m = re.search(pattern, subject)
    print(pattern, f"{m.start()}:" + "|".join([m[0], *m.groups("-")]) if m else "none")
)");
    const std::string answers = test::RunShell("python3 " + script + " < " + folder.Write("cases", input)).output;
    const std::vector<std::string_view> theirs = SplitText(answers, '\n');
    // The script's last line ends with a line break, after which SplitText gives one more, empty
    // piece.
    ASSERT_EQ(theirs.size(), ours.size() + 1);
    for (size_t index = 0; index < ours.size(); ++index) ASSERT_EQ(ours[index], theirs[index]);
}

}  // namespace
}  // namespace orvak
