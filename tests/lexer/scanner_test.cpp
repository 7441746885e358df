/*
 * Checks how raw characters become tokens: operators, numbers, texts, comments and the braces made
 * from indentation. Most tests scan a short source with TestLexer and compare either the tokens
 * joined by blanks or the printed messages. The later ones call the lexer directly for operator
 * names, number conversion, symbols and text that the caller reads itself. There the order of the
 * calls matters, because each continues where the one before stopped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "lexer/test_lexer.h"

namespace orvak::test {
namespace {

using Case = std::pair<const char*, const char*>;

// A minus directly before a digit belongs to the number, so x-1 gives x and -1 while x - 1 gives
// three tokens. Block comments nest, and a backslash at the line end continues even a line
// comment. Deeper indentation opens a brace and a return closes it, but inside parentheses
// indentation is ignored and only the line end remains. Carriage returns vanish everywhere, also
// within texts.
TEST(Scanner, SplitsSourceIntoTokens) {
    const Case cases[] = {
        {"x-1 x - 1", "x -1 x - 1"},
        {"a<>b<<=c%%=d~!e?.f?[g]::h||=i", "a != b <<= c %%= d ~! e ?. f ?[ g ] :: h ||= i"},
        {"0x1F 1.5e-3 1.#INF 1.2.3", "0x1F 1.5e-3 1.#INF 1.2 . 3"},
        {"a /* x /* y */ z */ b // c \\\n d\ne", "a b ; e"},
        {"a \\\n   b c\\ d", "a b c d"},
        {R"("a[f("[]\"", L[1])]b" "c\"d")", R"("a[f("[]\"", L[1])]b" "c\"d")"},
        {"\"a\\\n\t b\" {\"x\"\ny\"}", "\"ab\" \"x\"\ny\""},
        {"{\"ab\r\ncd\"} \"e\rf\"", "\"ab\ncd\" \"ef\""},
        {R"('a\'b.qxi')", "'a'b.qxi'"},
        {"@|a\\[| @(END)\nx\ny\nEND @{\"q\"\"}", "@\"a\\[\" @\"x\ny\" @\"q\"\""},
        {"a\r\n\tb\r\n\t\tc\r\nd", "a { b { c } } d"},
        {"a\n  b\n\n      // note\n  c", "a { b ; c }"},
        {"a {\n\tb\n\t\tc\n}", "a { ; b { c } }"},
        {"f(a,\n\t\t\tb)\nc", "f ( a , ; b ) ; c"},
    };
    for (const auto& [source, tokens] : cases) {
        TestLexer lexer;
        EXPECT_EQ(lexer.Scan(source), tokens) << source;
        EXPECT_EQ(lexer.messages, "") << source;
    }
}

TEST(Scanner, ReportsFaultsAndScansOn) {
    const Case cases[] = {
        {"a\n    b\n      c", ":3:error: inconsistent indentation\n"},
        {"a {\n\tb\nc", ":3:error: inconsistent indentation or missing '}'\n"},
        {"a $", ":1:error: unexpected character '$' (ascii 36)\n"},
        {"\xFF", "unexpected character (ascii 255)\n"},
        {"a\n/* b\n\n", "end of file reached inside of comment\n:2: beginning of comment\n"},
        {"\"a\nb", ":1:error: unterminated text (expecting \")\n"},
        {"\"a[b", "unterminated text expression (expecting ])\n"},
        {"'a\n", "unterminated text (expecting ')\n"},
        {"@()a", "Expected delimiter\n"},
        {"@|a\nb", "unterminated text (expecting |)\n"},
    };
    for (const auto& [source, message] : cases) {
        TestLexer lexer;
        lexer.Scan(source);
        // Only the end is compared, so a case may leave out the position in front of its message.
        EXPECT_TRUE(lexer.messages.ends_with(message)) << source << "\n" << lexer.messages;
        // The open comment prints two lines, yet it counts as one error.
        EXPECT_EQ(lexer.GetErrorCount(), 1u) << source;
    }
}

// Five bad characters and an open comment are six errors but seven lines, as the comment adds a
// note on where it began. With a limit of 2, two are printed, all six are counted and 6 - 2 = 4
// are announced.
TEST(Scanner, PrintsMessagesUpToItsLimitAndCountsTheRest) {
    const std::string source = "$$$$$\n/* b";
    TestLexer unlimited;
    unlimited.Scan(source);
    EXPECT_TRUE(unlimited.messages.ends_with("beginning of comment\n")) << unlimited.messages;
    unlimited.ReportUnprintedMessages();
    EXPECT_EQ(std::ranges::count(unlimited.messages, '\n'), 7);

    TestLexer limited;
    limited.LimitPrintedMessages(2);
    limited.Scan(source);
    const std::string dollar = ":1:error: unexpected character '$' (ascii 36)\n";
    EXPECT_EQ(limited.messages, dollar + dollar);
    EXPECT_EQ(limited.GetErrorCount(), 6u);
    limited.ReportUnprintedMessages();
    // The second call must add nothing, since the first has already announced the rest.
    limited.ReportUnprintedMessages();
    EXPECT_EQ(limited.messages, dollar + dollar + "4 more errors and warnings were not shown\n");
}

// Blanks may stand between the operator and the parenthesis. If anything else comes first, as in
// operator/x(, the word is left as plain operator.
TEST(Scanner, JoinsAnOperatorNameOnlyBeforeAParenthesis) {
    const Case cases[] = {{"operator+ (", "operator+"},
                          {"operator[]=(", "operator[]="},
                          {"operator\"\"(", "operator\"\""},
                          {"operator+ x", "operator"},
                          {"operator/x(", "operator"}};
    for (const auto& [source, word] : cases) {
        TestLexer lexer;
        lexer.PushText(source);
        LexToken token;
        lexer.NextExprToken(token);
        EXPECT_EQ(lexer.GetTokStr(token), word);
    }
}

// A leading 0 means octal, so 017 is 15 and 09 is invalid. Hexadecimal digits are unsigned:
// 0xFFFFFFFF does not wrap to -1. A double cannot hold 9007199254740993, which is 2^53 + 1, so it
// rounds to the even neighbour below.
TEST(Scanner, ConvertsNumbers) {
    EXPECT_EQ(ParseNumberText("017").value, 15);
    EXPECT_EQ(ParseNumberText("0xFFFFFFFF").value, 4294967295.0);
    EXPECT_EQ(ParseNumberText("-0x10").value, -16);
    EXPECT_EQ(ParseNumberText("100000000000000000000").value, 1e20);
    EXPECT_EQ(ParseNumberText("-42").value, -42);
    EXPECT_EQ(ParseNumberText("999999999999999").value, 999999999999999.0);
    EXPECT_EQ(ParseNumberText("9007199254740993").value, 9007199254740992.0);
    EXPECT_EQ(ParseNumberText("-1.#INF").value, -INFINITY);
    EXPECT_TRUE(std::isnan(ParseNumberText("1.#IND").value));
    for (const char* text : {"09", "1e", "1.#X", "12a", "-"}) EXPECT_FALSE(ParseNumberText(text).isValid) << text;
}

// Operators have fixed symbols, while words get numbers in the order they are met. After a reset
// the same number goes to another word, so a Symbol must not be kept across it.
TEST(Scanner, ForgetsItsSymbolsOnReset) {
    TestLexer lexer;
    EXPECT_EQ(lexer.Intern("/="), Symbol::kDivideAssign);
    const Symbol first = lexer.Intern("first");
    lexer.Reset();
    EXPECT_EQ(lexer.GetSymbolName(first), nullptr);
    EXPECT_EQ(lexer.Intern("other"), first);
}

TEST(Scanner, LetsTheCallerReadTextsMarkupAndMarkedSource) {
    TestLexer lexer;
    lexer.PushMacroText("{\"a\"b\"}<Tag x>1<b/>< /tag> rest + 1");
    LexToken token;
    // With the flag off, the token scan stops at the start of the text and leaves its characters
    // to the loop below, which ends when ExpectTextEnd returns zero. The inner quote is part of
    // the text because a brace must follow to close it.
    lexer.ExchangeInvertedFlag(false);
    lexer.ScanToken(token);
    std::string body;
    while (const char character = lexer.ExpectTextEnd()) body += character;
    EXPECT_EQ(body, "a\"b");

    lexer.ScanToken(token);
    // The opening bracket was already taken by ScanToken, yet it is part of the result. The nested
    // element closes itself and does not end the outer one.
    EXPECT_EQ(lexer.ScanMarkupElement(), "<Tag x>1<b/>< /tag>");

    lexer.SetMark();
    lexer.ScanToken(token);
    const size_t afterWord = lexer.GetMarkPos();
    lexer.Drain();
    // The first argument is where the text ends, with 0 meaning the current position, and the
    // second is put in front. The source stays readable after draining because the mark is still
    // set.
    EXPECT_EQ(lexer.GetTextSinceMark(afterWord, "("), "( rest");
    EXPECT_EQ(lexer.GetTextSinceMark(0, ""), " rest + 1");
    lexer.ClearMark();
    EXPECT_EQ(lexer.GetInputDepth(), 0u);
}

}  // namespace
}  // namespace orvak::test
