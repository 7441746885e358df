#pragma once

struct sqlite3;

namespace orvak::pager {

/// Adds to a connection the functions that sort full-text matches: relevance(matchinfo, weights...) scores a row,
/// matchcount(matchinfo) counts the query's phrases that it holds, and log(x) is the natural logarithm. The matchinfo
/// argument is the blob of `matchinfo(table, 'pcnalx')`; anything else is refused with an error.
void RegisterHubCacheFunctions(sqlite3* connection);

}  // namespace orvak::pager
