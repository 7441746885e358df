#include "pager/hub_cache/sql_editor.h"

#include "pager/hub_cache/search_text.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak::pager {
namespace {

void AppendQuoted(std::string& out, std::string_view piece) {
    StringEditor escaped;
    escaped.AddEscaped(piece, "'", "'");
    out += escaped.View();
}

}  // namespace

SQLEditor& SQLEditor::operator<<(SQLManip manip) {
    switch (manip) {
        case SQLManip::kReset:
            text.clear();
            inQuote = searchMode = listOpen = false;
            break;
        case SQLManip::kQuote:
            text += '\'';
            inQuote = !inQuote;
            if (!inQuote) searchMode = false;
            break;
        case SQLManip::kSearchQuote:
            text += '\'';
            inQuote = !inQuote;
            searchMode = inQuote;
            break;
        case SQLManip::kSearchToggle: searchMode = !searchMode; break;
        case SQLManip::kListItem:
            text += listOpen ? ',' : '(';
            listOpen = true;
            break;
        case SQLManip::kListEnd:
            if (listOpen) text += ')';
            listOpen = false;
            break;
    }
    return *this;
}

SQLEditor& SQLEditor::operator<<(std::string_view piece) {
    // SQLite ends a statement's text at a NUL, which would cut a literal open.
    piece = piece.substr(0, piece.find('\0'));
    if (!inQuote) {
        text += piece;
    } else if (searchMode) {
        AppendQuoted(text, NormalizeSearchText(piece));
    } else {
        AppendQuoted(text, piece);
    }
    return *this;
}

int SQLEditor::AddNameList(ColumnTable names, int* count, std::string_view prefix) {
    int localCount = 0;
    int& running = count ? *count : localCount;
    for (const std::string_view name : names) {
        if (running++ != 0) text += ',';
        text += prefix;
        text += name;
    }
    return running;
}

int SQLEditor::AddColumnsAndValues(const HubRecord& record, ColumnTable columns) {
    int present = 0;
    for (const std::string_view column : columns) {
        if (!record.Has(column)) continue;
        *this << SQLManip::kListItem << column;
        ++present;
    }
    *this << SQLManip::kListEnd;
    if (present == 0) return 0;
    *this << " VALUES ";
    for (const std::string_view column : columns) {
        if (const auto value = record.Find(column)) {
            *this << SQLManip::kListItem << SQLManip::kQuote << *value << SQLManip::kQuote;
        }
    }
    *this << SQLManip::kListEnd;
    return present;
}

int SQLEditor::AddSetList(const HubRecord& record, ColumnTable columns, int* count, std::string_view prefix) {
    int localCount = 0;
    int& running = count ? *count : localCount;
    for (const std::string_view column : columns) {
        const auto value = record.Find(column);
        if (!value) continue;
        if (running++ != 0) text += ',';
        text += prefix;
        *this << column << "=" << SQLManip::kQuote << *value << SQLManip::kQuote;
    }
    return running;
}

std::string QuotedSql(std::string_view text) {
    SQLEditor sql;
    sql << SQLManip::kQuote << text << SQLManip::kQuote;
    return sql.Text();
}

}  // namespace orvak::pager
