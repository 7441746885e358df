/*
 * Turns SQLite rows and single values into the front ends' object text. `Field` writes the comma
 * and the key and hands back the editor, to which exactly one value must then be added, or the
 * literal is broken.
 */
#include "pager/hub_cache/object_text.h"

#include <charconv>

namespace orvak::pager {
namespace {

/// As "%f" writes it, in any locale.
void AddFixedSix(StringEditor& out, double value) {
    // Room for the longest double: a sign, 309 digits, the point and 6 decimals make 317
    // characters, so the conversion cannot run out of space.
    char buffer[400];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, 6);
    out.Addn(buffer, static_cast<size_t>(result.ptr - buffer));
}

void AddColumnValue(StringEditor& out, const SqlStatement& row, int column, NumberForms forms) {
    switch (row.ColumnType(column)) {
        case SqlColumnType::kInteger: {
            const int64_t value = row.ColumnInt64(column);
            if (forms.fullIntegers) {
                out << value;
            } else if (value < 0) {
                out << static_cast<int32_t>(value);
            } else {
                // Keeps the low 32 bits: 5000000000 is written as 705032704, while 3000000000
                // stays as it is.
                out << static_cast<uint32_t>(value);
            }
            break;
        }
        case SqlColumnType::kFloat: {
            const double value = row.ColumnDouble(column);
            if (value == 0 && forms.zeroFloatAsInteger) {
                out << '0';
            } else {
                AddFixedSix(out, value);
            }
            break;
        }
        case SqlColumnType::kText:
        case SqlColumnType::kBlob: AddTextValue(out, row.ColumnText(column)); break;
        case SqlColumnType::kNull: break;
    }
}

}  // namespace

void AddTextValue(StringEditor& out, std::string_view text) {
    out << '\'';
    out.AddJavaScriptEncoded(text, false);
    out << '\'';
}

StringEditor& ObjectWriter::Field(std::string_view key) {
    if (hasFields) out << ',';
    hasFields = true;
    return out << key << ':';
}

void ObjectWriter::Text(std::string_view key, std::string_view value) {
    AddTextValue(Field(key), value);
}

void ObjectWriter::Bool(std::string_view key, bool value) {
    Field(key) << (value ? "true" : "false");
}

void ObjectWriter::Number(std::string_view key, uint32_t value) {
    Field(key) << value;
}

// Uses the editor's own number format, not the six fixed decimals that `RowFields` gives float
// columns.
void ObjectWriter::Number(std::string_view key, double value) {
    Field(key) << value;
}

int ObjectWriter::RowFields(const SqlStatement& row, ColumnTable columns, KeyRenames renames, NumberForms forms,
                            int firstColumn) {
    int written = 0;
    for (size_t index = 0; index < columns.size(); ++index) {
        const int column = firstColumn + static_cast<int>(index);
        // A NULL column must be skipped before `Field` writes its key, as `AddColumnValue` writes
        // nothing for it. With `firstColumn` 2, three names read columns 2, 3 and 4.
        if (row.IsNull(column)) continue;
        AddColumnValue(Field(LookupKeyName(columns[index], renames)), row, column, forms);
        ++written;
    }
    return written;
}

StringEditor& ListWriter::Item() {
    if (count++ != 0) out << ',';
    return out;
}

}  // namespace orvak::pager
