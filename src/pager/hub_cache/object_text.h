#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pager/hub_cache/cache_columns.h"
#include "pager/hub_cache/sql_statement.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak::pager {

/// How a row writer spells the numbers of its columns.
struct NumberForms {
    bool fullIntegers = false;        ///< All 64 bits; else the low 32, signed only when the value is negative.
    bool zeroFloatAsInteger = false;  ///< A float equal to 0 as "0", not "0.000000".
};

/// Writes one object literal of the front ends' notation: `{key:value,key:'text'}`. Keys are bare; texts go between
/// single quotes, escaped for a script literal, so no text can end one early.
class ObjectWriter {
public:
    explicit ObjectWriter(StringEditor& out) : out(out) { out << '{'; }

    void Text(std::string_view key, std::string_view value);
    void Bool(std::string_view key, bool value);
    void Number(std::string_view key, uint32_t value);
    void Number(std::string_view key, double value);
    /// The columns of the current row that are not NULL, column i being the i-th name from `firstColumn` on, each
    /// under its key in `renames` or else its own name. Returns the number of fields written.
    int RowFields(const SqlStatement& row, ColumnTable columns, KeyRenames renames = {}, NumberForms forms = {},
                  int firstColumn = 0);
    /// Writes the key; the caller writes the value.
    StringEditor& Field(std::string_view key);
    void End() { out << '}'; }

private:
    StringEditor& out;
    bool hasFields = false;
};

/// "[a,b]": puts the "," between the items that it is told of.
class ListWriter {
public:
    explicit ListWriter(StringEditor& out) : out(out) { out << '['; }
    /// Call before each item.
    StringEditor& Item();
    int Count() const { return count; }
    void End() { out << ']'; }

private:
    StringEditor& out;
    int count = 0;
};

/// `'text'`, escaped for a script literal.
void AddTextValue(StringEditor& out, std::string_view text);

/// The objects of a look-up by ids, paths or keys, each written by `writeRow`: a list unless there is one entry and
/// `asList` is not set. With `missing`, the entries that `matches` pairs with a row move to the front in the rows'
/// order, and `missing` counts the entries left without a row. Nothing when the statement does not prepare.
template <typename Entry, typename Matches, typename WriteRow>
std::optional<std::string> WriteLookupRows(const std::string& statement, std::span<Entry> entries, int* missing,
                                           bool asList, Matches matches, WriteRow writeRow) {
    SqlStatement query(statement);
    if (!query.IsPrepared()) return std::nullopt;
    const bool list = entries.size() != 1 || asList;
    StringEditor out;
    if (list) out << '[';
    int rows = 0;
    while (query.Step()) {
        if (missing) {
            const auto from = entries.begin() + std::min<std::ptrdiff_t>(rows, std::ssize(entries));
            const auto entry = std::find_if(from, entries.end(), [&](const Entry& e) { return matches(e, query); });
            if (entry != entries.end()) std::iter_swap(entry, entries.begin() + rows);
        }
        if (rows++ != 0) out << ',';
        writeRow(out, query);
    }
    if (list) out << ']';
    if (missing) *missing = static_cast<int>(entries.size()) - rows;
    return out.DetachStr();
}

}  // namespace orvak::pager
