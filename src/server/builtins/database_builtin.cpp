/*
 * Carries out the operations of script database and query objects on native SQLite records. An
 * object keeps its record, a SqliteDatabase or a SqliteQuery, in its kBinobj variable, and Find
 * reads it back on each call, so no state is held here. DatabaseQueryBuiltin turns away other
 * objects, handles opening, closing, errors and query text, and passes the rest to RunOnQuery.
 * Open, clear and add make a missing record; the other operations work with what is there.
 */
#include "server/builtins/database_builtin.h"

#include "server/builtins/receivers.h"
#include "server/model/hosting/safety.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/value_text.h"
#include "server/storage/sql_values.h"
#include "server/storage/sqlite_database.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

using enum DatabaseOperation;

template <typename Data>
constexpr InternalKind kKindOf = std::is_same_v<Data, SqliteQuery> ? InternalKind::kQuery : InternalKind::kDatabase;

bool IsDatabaseDatum(Value value) {
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    return datum && datum->flags.Has(TypeFlag::kDatabase);
}

template <typename Data>
Data* Find(Value object) {
    if (!IsDatabaseDatum(object)) return nullptr;
    return GetInternalData<Data>(GetVarValueQuiet(object, FixedName::kBinobj), kKindOf<Data>);
}

// Null only when the object is no database datum or the new record cannot be read back. The second
// Find returns the record as stored in the variable, which then owns it.
template <typename Data>
Data* FindOrCreate(Value object) {
    if (IsDatabaseDatum(object) && !Find<Data>(object)) {
        SetObjVar(object, FixedName::kBinobj,
                  OwnedValue(NewInternalObject(kKindOf<Data>, std::make_unique<Data>())).Get());
    }
    return Find<Data>(object);
}

OwnedValue Refuse(std::string_view message) {
    RuntimeError(message);
    return {};
}

// Another database object lends its file name; a text or file must first pass CheckFileAccess for
// reading and writing. Without a path the answer is false and no record is made.
bool Open(Value object, Value file) {
    std::optional<std::string> path;
    if (const SqliteDatabase* other = Find<SqliteDatabase>(file)) {
        path = other->FileName();
    } else if ((file.IsString() || file.Is(ValueTag::kFile)) && !StringText(file.datum).empty()) {
        path = CheckFileAccess(StringText(file.datum), FileUse::kReadAndWrite);
    }
    SqliteDatabase* database = path && !path->empty() ? FindOrCreate<SqliteDatabase>(object) : nullptr;
    return database && database->Open(*path);
}

// A list holds the SQL text first and the values for its placeholders after it: list("id = ?", 5)
// fills "id = ?" with 5. A bare number goes through the same filling, and an empty list gives
// empty text.
std::string SqlOf(Value argument) {
    if (argument.IsNumber()) return FillPlaceholders("?", {&argument, 1});
    if (!IsListTag(argument.tag)) return ValueDisplayText(argument);
    ValueArray items = ItemsOf(argument);
    const RootedSpan root(items);
    return items.empty() ? std::string() : FillPlaceholders(ValueDisplayText(items[0]), root.Values().subspan(1));
}

/// The text comes first, since a value's may come from a proc.
void Add(Value object, Value argument) {
    // Keeps the object alive while SqlOf may run script code. The query is looked up only
    // afterwards, so no pointer to it is held across that code.
    const RootedValue held(object);
    const std::string sql = SqlOf(argument);
    if (SqliteQuery* query = FindOrCreate<SqliteQuery>(held.Get())) query->Add(sql);
}

const SqlError* ErrorOf(Value object) {
    if (const SqliteDatabase* database = Find<SqliteDatabase>(object)) return &database->Error();
    const SqliteQuery* query = Find<SqliteQuery>(object);
    return query ? &query->Error() : nullptr;
}

OwnedValue ColumnNames(const SqliteQuery& query) {
    ValueArray names;
    for (int column = 0; column < query.ColumnCount(); ++column) names.Push(query.ColumnName(column).Get());
    return NewList(names);
}

OwnedValue RunOnQuery(SqliteQuery& query, DatabaseOperation operation, Value argument) {
    // Only the column cases use this. For kExecute the argument is the database object to run
    // against.
    const int column = FloatToInt32Clamped(ValueToFloat(argument));
    switch (operation) {
        case kExecute: {
            SqliteDatabase* database = Find<SqliteDatabase>(argument);
            return database ? NumberResult(query.Execute(*database)) : Refuse("Bad database");
        }
        case kNextRow: return NumberResult(query.NextRow());
        case kReset: return NumberResult(query.Rewind());
        case kRowsAffected: return NumberResult(query.RowsAffected());
        // With a number, the name of that one column; with anything else, the list of all names.
        case kColumnNames: return argument.IsNumber() ? query.ColumnName(column) : ColumnNames(query);
        case kColumnValue: return argument.IsNumber() ? query.ColumnValue(column) : OwnedValue();
        case kRowList: return query.RowData();
        default: return {};
    }
}

}  // namespace

OwnedValue DatabaseQueryBuiltin(Value object, DatabaseOperation operation, Value argument) {
    if (!IsDatabaseDatum(object)) return Refuse("Bad database/query");
    // Open, clear and add may put a new record in the object, so they do their own lookup and
    // leave these two pointers alone.
    SqliteQuery* query = Find<SqliteQuery>(object);
    const SqlError* error = ErrorOf(object);
    switch (operation) {
        case kOpen: return NumberResult(Open(object, argument));
        case kErrorCode: return NumberResult(error ? error->code : 0);
        case kErrorText: return error ? TextResult(error->text) : OwnedValue();
        case kClose:
            if (SqliteDatabase* database = Find<SqliteDatabase>(object)) database->Close();
            return {};
        case kClear:
            if (SqliteQuery* cleared = FindOrCreate<SqliteQuery>(object)) cleared->Clear();
            return {};
        case kAdd: Add(object, argument); return {};
        case kAbort:
            if (query) query->Close();
            return {};
        // These four raise a runtime error without a query, while the column and row operations,
        // like unknown numbers, quietly give null.
        case kExecute:
        case kNextRow:
        case kReset:
        case kRowsAffected:
            if (!query) return Refuse("bad query");
            [[fallthrough]];
        default: return query ? RunOnQuery(*query, operation, argument) : OwnedValue();
    }
}

}  // namespace orvak::server
