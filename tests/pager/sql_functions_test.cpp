#include <gmock/gmock.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "pager/hub_cache/shared_connection.h"
#include "pager/hub_cache_fixture.h"

namespace orvak::pager {
namespace {

struct RankingFunctions : test::HubCache {
    RankingFunctions() {
        ExecuteSql("CREATE VIRTUAL TABLE t USING fts4 (name, description, tags)");
        ExecuteSql("INSERT INTO t (rowid, name, description, tags) VALUES (1, 'dragon castle', 'a long tale', 'rpg')");
        ExecuteSql("INSERT INTO t (rowid, name, description, tags) VALUES (2, 'space race', 'race ships', 'dragon')");
        ExecuteSql("INSERT INTO t (rowid, name, description, tags) VALUES (3, 'farm', 'no monsters', 'sim')");
    }
    static double Score(std::string_view call, std::string_view query, int row) {
        SqlStatement score("SELECT " + std::string(call) + " FROM t WHERE t MATCH '" + std::string(query) +
                           "' AND rowid = " + std::to_string(row));
        return score.Step() ? score.ColumnDouble(0) : -1;
    }
};

double Bm25Term(double hits, double tokens, double average, double rows, double rowsHit, double weight) {
    const double tf = std::sqrt(hits) / std::sqrt(tokens);
    const double idf = std::max((rows - rowsHit + 0.5) / (rowsHit + 0.5), 0.1);
    return weight * idf * tf * 2.2 / (tf + 1.2 * (0.25 + 0.75 * tokens / average));
}

TEST_F(RankingFunctions, ScoreMatchesByColumnWeights) {
    const std::string_view weighted = "relevance(matchinfo(t,'pcnalx'),1.5,0.5,1.0)";
    // Row 2 holds "dragon" only in its tags: one tag token, average 1 token per tags column, 1 of 3 rows hit.
    EXPECT_DOUBLE_EQ(Score(weighted, "dragon", 2), Bm25Term(1, 1, 1, 3, 1, 1.0));
    // Row 1 holds it in its name: two tokens where the index rounds the average of 5/3 to 2.
    EXPECT_DOUBLE_EQ(Score(weighted, "dragon", 1), Bm25Term(1, 2, 2, 3, 1, 1.5));
    EXPECT_DOUBLE_EQ(Score("relevance(matchinfo(t,'pcnalx'))", "dragon", 1), Bm25Term(1, 2, 2, 3, 1, 1.0));
    // A phrase that no column holds adds nothing.
    EXPECT_DOUBLE_EQ(Score(weighted, "dragon OR unicorn", 2), Bm25Term(1, 1, 1, 3, 1, 1.0));
}

TEST_F(RankingFunctions, CountPhrasesAndLogarithms) {
    EXPECT_EQ(Score("matchcount(matchinfo(t,'pcnalx'))", "dragon OR race OR farm", 2), 2);
    EXPECT_EQ(Row("SELECT log(1), log(-1) IS NULL"), "0.0|1");
    EXPECT_NEAR(std::stod(Row("SELECT log(100)")), std::log(100.0), 1e-12);
}

TEST_F(RankingFunctions, RefuseWrongArguments) {
    const auto error = [](const std::string& sql) { return ExecuteSql(sql) != kSqlOk; };
    EXPECT_TRUE(error("SELECT relevance()"));
    EXPECT_TRUE(error("SELECT matchcount(matchinfo(t,'pcnalx'), 1) FROM t WHERE t MATCH 'dragon'"));
    // Blobs that are not a matchinfo of the format asked for are not read.
    EXPECT_TRUE(error("SELECT relevance(x'0100000005000000')"));
    EXPECT_TRUE(error("SELECT relevance(x'ffffffffffffffff0100000000000000')"));
    EXPECT_TRUE(error("SELECT matchcount('text')"));
    EXPECT_TRUE(error("SELECT relevance(matchinfo(t,'x')) FROM t WHERE t MATCH 'dragon'"));
    EXPECT_FALSE(error("SELECT relevance(matchinfo(t,'pcnalx')) FROM t WHERE t MATCH 'dragon'"));
}

}  // namespace
}  // namespace orvak::pager
