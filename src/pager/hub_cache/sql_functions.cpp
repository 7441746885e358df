#include "pager/hub_cache/sql_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace orvak::pager {
namespace {

// The BM25 constants.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
constexpr double kLowestIdf = 0.1;

/// The counts of `matchinfo(..., 'pcnalx')`: phrases P, columns K, rows N, the average tokens of each column A, the
/// tokens of each column of this row L, and for each phrase and column the hits here, in all rows, and the rows hit.
class MatchInfo {
public:
    /// None unless the value is a blob of exactly the size that its own P and K call for.
    static std::optional<MatchInfo> Read(sqlite3_value* value) {
        if (sqlite3_value_type(value) != SQLITE_BLOB) return std::nullopt;
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_value_blob(value));
        const size_t size = static_cast<size_t>(sqlite3_value_bytes(value));
        if (!bytes || size % sizeof(uint32_t) != 0) return std::nullopt;
        MatchInfo info;
        info.words.resize(size / sizeof(uint32_t));
        std::memcpy(info.words.data(), bytes, size);
        if (info.words.size() < kHeaderWords) return std::nullopt;
        const uint64_t phrases = info.words[0];
        const uint64_t columns = info.words[1];
        if (info.words.size() != kHeaderWords + 2 * columns + kHitCounts * phrases * columns) return std::nullopt;
        return info;
    }

    uint32_t Phrases() const { return words[0]; }
    uint32_t Columns() const { return words[1]; }
    double Rows() const { return words[2]; }
    double AverageTokens(uint32_t column) const { return words[kHeaderWords + column]; }
    double RowTokens(uint32_t column) const { return words[kHeaderWords + Columns() + column]; }
    uint32_t HitsInRow(uint32_t phrase, uint32_t column) const { return Hit(phrase, column, HitCount::kInRow); }
    double RowsWithHits(uint32_t phrase, uint32_t column) const { return Hit(phrase, column, HitCount::kRowsWithHits); }

private:
    static constexpr size_t kHeaderWords = 3;
    /// The three counts of each phrase and column, in their order.
    enum class HitCount : size_t { kInRow = 0, kInAllRows = 1, kRowsWithHits = 2 };
    static constexpr size_t kHitCounts = 3;

    uint32_t Hit(uint32_t phrase, uint32_t column, HitCount which) const {
        return words[kHeaderWords + 2 * size_t{Columns()} + kHitCounts * (size_t{phrase} * Columns() + column) +
                     static_cast<size_t>(which)];
    }

    std::vector<uint32_t> words;
};

double ColumnScore(const MatchInfo& info, uint32_t phrase, uint32_t column, double weight) {
    const uint32_t hits = info.HitsInRow(phrase, column);
    const double average = info.AverageTokens(column);
    if (hits == 0 || average == 0) return 0;
    const double tokens = info.RowTokens(column);
    const double tf = tokens == 0 ? 0 : std::sqrt(static_cast<double>(hits)) / std::sqrt(tokens);
    const double rowsHit = info.RowsWithHits(phrase, column);
    const double idf = std::max((info.Rows() - rowsHit + 0.5) / (rowsHit + 0.5), kLowestIdf);
    return weight * idf * tf * (kK1 + 1) / (tf + kK1 * ((1 - kB) + kB * tokens / average));
}

void Relevance(sqlite3_context* context, int count, sqlite3_value** arguments) {
    if (count < 1) return sqlite3_result_error(context, "wrong number of arguments to function relevance()", -1);
    const std::optional<MatchInfo> info = MatchInfo::Read(arguments[0]);
    if (!info) return sqlite3_result_error(context, "relevance() needs the matchinfo of format 'pcnalx'", -1);
    const std::span<sqlite3_value*> weights(arguments + 1, static_cast<size_t>(count - 1));
    double score = 0;
    for (uint32_t phrase = 0; phrase < info->Phrases(); ++phrase) {
        for (uint32_t column = 0; column < info->Columns(); ++column) {
            const double weight = column < weights.size() ? sqlite3_value_double(weights[column]) : 1.0;
            score += ColumnScore(*info, phrase, column, weight);
        }
    }
    sqlite3_result_double(context, score);
}

void MatchCount(sqlite3_context* context, int count, sqlite3_value** arguments) {
    if (count != 1) return sqlite3_result_error(context, "wrong number of arguments to function matchcount()", -1);
    const std::optional<MatchInfo> info = MatchInfo::Read(arguments[0]);
    if (!info) return sqlite3_result_error(context, "matchcount() needs the matchinfo of format 'pcnalx'", -1);
    int64_t matched = 0;
    for (uint32_t phrase = 0; phrase < info->Phrases(); ++phrase) {
        for (uint32_t column = 0; column < info->Columns(); ++column) {
            if (info->HitsInRow(phrase, column) != 0) {
                ++matched;
                break;
            }
        }
    }
    sqlite3_result_int64(context, matched);
}

void NaturalLog(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_result_double(context, std::log(sqlite3_value_double(arguments[0])));
}

struct SqlFunction {
    const char* name;
    int arguments;  ///< -1 for any number.
    void (*call)(sqlite3_context*, int, sqlite3_value**);
};

constexpr SqlFunction kHubCacheFunctions[] = {
    {"relevance", -1, Relevance},
    {"matchcount", 1, MatchCount},
    {"log", 1, NaturalLog},
};

}  // namespace

void RegisterHubCacheFunctions(sqlite3* connection) {
    for (const SqlFunction& function : kHubCacheFunctions) {
        sqlite3_create_function_v2(connection, function.name, function.arguments, SQLITE_ANY, nullptr, function.call,
                                   nullptr, nullptr, nullptr);
    }
}

}  // namespace orvak::pager
