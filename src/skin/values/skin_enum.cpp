#include "skin/values/skin_enum.h"

#include <cstdio>
#include <string>

#include "skin/values/skin_string.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

int32_t CountRows(const IEnumTable* rows) {
    int32_t count = 0;
    while (rows[count].keyword) ++count;
    return count;
}

}  // namespace

bool IEnumTable::operator==(const IString& text) const {
    return keyword && EqualsNoCase(keyword, text.View());
}

IEnum::IEnum(const IEnumTable* rows) : table(rows) {
    if (!rows) return;
    rowCount = CountRows(rows);
    if (rowCount > 0) value = rows[0].value;
}

IEnum::IEnum(std::string_view text) {
    if (!text.empty() && IsAsciiDigit(text[0])) value = ParseInt32(text).value;
}

IEnum& IEnum::operator=(const IString& text) {
    return *this = text.View();
}

IEnum& IEnum::operator=(std::string_view text) {
    if (!table) return *this;
    for (const IEnumTable& row : Rows()) {
        if (EqualsNoCase(row.keyword, text)) {
            value = row.value;
            return *this;
        }
    }
    if (!text.empty() && IsAsciiDigit(text[0])) return *this = ParseInt32(text).value;
    if (rowCount > 0) value = table[0].value;
    return *this;
}

IEnum& IEnum::operator=(int32_t number) {
    if (!table) return *this;
    for (const IEnumTable& row : Rows()) {
        if (row.value == number) {
            value = number;
            return *this;
        }
    }
    if (rowCount > 0) value = table[0].value;
    return *this;
}

bool IEnum::operator==(std::string_view keyword) const {
    for (const IEnumTable& row : Rows()) {
        if (EqualsNoCase(row.keyword, keyword)) return row.value == value;
    }
    return false;
}

const char* IEnum::Keyword() const {
    for (const IEnumTable& row : Rows()) {
        if (row.value == value) return row.keyword;
    }
    return nullptr;
}

IEnum::operator const char*() const {
    if (const char* keyword = Keyword()) return keyword;
    std::snprintf(numberText, sizeof numberText, "%d", value);
    return numberText;
}

QXString IEnum::Format() const {
    if (const char* keyword = Keyword()) return keyword;
    return QXString::FromNum(value);
}

void IEnum::FormatXML(StringEditor& out) const {
    if (const char* keyword = Keyword()) {
        out << "<value-enum>" << keyword << "</value-enum>";
    } else {
        out << value;
    }
}

}  // namespace orvak
