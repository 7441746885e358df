#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "pager/hub_cache/cache_columns.h"
#include "pager/hub_cache/hub_record.h"

namespace orvak::pager {

/// Marks appended to an `SQLEditor` between the pieces of a statement.
enum class SQLManip : uint8_t {
    kReset,         ///< Empties the text and clears every mode.
    kQuote,         ///< Opens or closes a quoted literal; closing also ends search mode.
    kSearchQuote,   ///< The same, with search mode on inside the literal.
    kSearchToggle,  ///< Turns search mode on or off, appending nothing.
    kListItem,      ///< "(" before the first item of a list, "," before each later one.
    kListEnd,       ///< ")" when a list is open.
};

/// Builds the text of one SQL statement. Outside quotes a text is appended as it stands, so only the statement's own
/// words, names and numbers go there. Inside quotes every "'" is doubled, so any text stays data; in search mode it is
/// first reduced to the words that the full-text index holds (`NormalizeSearchText`).
class SQLEditor {
public:
    SQLEditor& operator<<(SQLManip manip);
    SQLEditor& operator<<(std::string_view piece);
    SQLEditor& operator<<(const char* piece) { return piece ? *this << std::string_view(piece) : *this; }
    template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) SQLEditor& operator<<(Number number) {
        text += std::to_string(number);
        return *this;
    }

    /// The names joined by ",", each after `prefix`. A count that is not 0 on entry puts a "," before the first too;
    /// the count rises by one per name. Returns the count.
    int AddNameList(ColumnTable names, int* count = nullptr, std::string_view prefix = {});
    /// "(a,b) VALUES ('1','2')" for the columns of the table that the record has; nothing when it has none. Returns the
    /// number of columns.
    int AddColumnsAndValues(const HubRecord& record, ColumnTable columns);
    /// "a='1',b='2'" for the columns that the record has, with the same running count as `AddNameList`.
    int AddSetList(const HubRecord& record, ColumnTable columns, int* count = nullptr, std::string_view prefix = {});

    const std::string& Text() const { return text; }
    bool IsEmpty() const { return text.empty(); }

private:
    std::string text;
    bool inQuote = false;
    bool searchMode = false;
    bool listOpen = false;
};

/// `text` quoted as an SQL literal.
std::string QuotedSql(std::string_view text);

}  // namespace orvak::pager
