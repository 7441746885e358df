#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pager/hub_cache/cache_columns.h"
#include "pager/hub_cache/sql_statement.h"
#include "utils/strings/string_editor.h"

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

}  // namespace orvak::pager
