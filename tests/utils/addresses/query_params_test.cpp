/*
 * Tests how parameter text is split, decoded, looked up and written back. PairsOf copies the
 * parsed entries into a vector, so that whole lists can be compared in order, repeats and empty
 * entries included. Decoding in pieces is held against decoding at once.
 */
#include "utils/addresses/query_params.h"

#include <gtest/gtest.h>

namespace orvak {
namespace {

using Pairs = std::vector<QueryParam>;

Pairs PairsOf(const QueryParams& params) {
    return {params.begin(), params.end()};
}

TEST(QueryParams, EachSyntaxHasItsOwnSeparators) {
    // In the query rows both `;` and `&` separate, only the first `=` splits a pair, and a
    // separator at the end adds no entry. A decoded zero byte cuts the value: "a.txt%00.png" gives
    // "a.txt". The cookie row keeps its quotes, while the header row drops them and still decodes
    // %22 inside.
    const struct {
        ParamSyntax syntax;
        const char* text;
        Pairs pairs;
    } cases[] = {
        {ParamSyntax::kQuery, "a=%41+b; c&k=x=y&", {{"a", "A b"}, {" c", ""}, {"k", "x=y"}}},
        {ParamSyntax::kQuery, ";;", {{}, {}}},
        {ParamSyntax::kQuery, "f%3Dx=a.txt%00.png", {{"f=x", "a.txt"}}},
        {ParamSyntax::kCookie, "a=\"1&2\"; b=3; ", {{"a", "\"1&2\""}, {"b", "3"}}},
        {ParamSyntax::kHttpHeader, "a=\"1%22\"; q=1", {{"a", "1\""}, {"q", "1"}}},
    };
    for (const auto& [syntax, text, pairs] : cases) {
        QueryParams params;
        EXPECT_EQ(params.ParseStr(text, syntax), pairs.size()) << text;
        EXPECT_EQ(PairsOf(params), pairs) << text;
    }
}

TEST(QueryParams, ALongTextDecodesInPiecesAsItDoesWhole) {
    // Carriage returns before the escape of a line feed, which takes them away, fall on each side of a piece's end.
    for (const size_t before : {65534u, 65535u, 65536u}) {
        const std::string encoded = std::string(before, 'q') + "\r%0A+%41\r%0A" + std::string(70000, '+') + "%00z";
        std::string joined;
        size_t pieces = 0;
        UrlDecodeParamInPieces(encoded, [&](std::string_view piece) {
            joined += piece;
            ++pieces;
        });
        EXPECT_GT(pieces, 1u);
        // The decode in pieces carries on past "%00", where the whole one stops, so the zero and
        // the "z" are added to the expected side.
        EXPECT_EQ(joined, UrlDecodeParam(encoded) + std::string("\0z", 2)) << before;
    }
}

TEST(QueryParams, NamesIgnoreCaseAndMayRepeat) {
    QueryParams params;
    params.ParseParamStr("a=1&b=x+y&A=04&c");
    EXPECT_EQ(params.GetParam("A"), "1");
    // Both values and the second argument are combined: 1 | 4 | 2 is 7.
    EXPECT_EQ(params.GetFlagsParam("a", 2), 7u);
    // Taken from a copy, so `params` surely still holds both spellings of the name for the
    // deletion below.
    EXPECT_EQ(QueryParams(params).GetUrlParamStr(), "a=04&b=x+y&c");

    // The name comes from an entry that the call itself removes, and the later "A" must go as
    // well.
    params.DelParam(params[0].name);
    params.SetParam("B", 7u);
    params.SetParam("c", nullptr);
    EXPECT_EQ(PairsOf(params), (Pairs{{"b", "7"}}));
}

TEST(QueryParams, ReadsNumbersOrFallsBack) {
    QueryParams params;
    params.ParseParamStr("hex=0x1f&bare=0x&word=abc&big=0xffffffff");
    EXPECT_EQ(params.GetIntParam("hex", 5), 31);
    // The bare prefix reads as 0 and not as the fallback, unlike a word without a number.
    EXPECT_EQ(params.GetIntParam("bare", 5), 0);
    EXPECT_EQ(params.GetIntParam("word", 5), 5);
    EXPECT_EQ(params.GetULongParam("missing", 5), 5u);
    EXPECT_EQ(params.GetULongParam("big"), UINT32_MAX);
}

}  // namespace
}  // namespace orvak
