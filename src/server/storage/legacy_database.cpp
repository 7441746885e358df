/*
 * Runs the database procs on two kinds of internal object, one that holds a connection and one
 * that holds a query. A proc that takes such an object looks it up with `ConnectionOf` or
 * `QueryOf`, gives null if that fails, and otherwise lets the library do the work and wraps the
 * answer as a script value. A script makes both objects, connects, executes, and then steps
 * through the rows with `DbProcNextRow`, which refills the script's own list each time. Where
 * either kind is accepted, the connection is tried first.
 */
#include "server/storage/legacy_database.h"

#include <cstdlib>
#include <string>

#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/safety.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "utils/numbers/conversions.h"
#include "utils/resources/rsc_table.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

DbConnection* ConnectionOf(Value value) {
    LegacyConnection* held = GetInternalData<LegacyConnection>(value, InternalKind::kLegacyDatabase);
    return held ? held->connection.Get() : nullptr;
}

// The pointer leads into the script's object, so it is good only for as long as that object lives.
DbQuery* QueryOf(Value value) {
    LegacyQuery* held = GetInternalData<LegacyQuery>(value, InternalKind::kLegacyQuery);
    return held ? &held->query : nullptr;
}

OwnedValue Truth(bool truth) {
    return OwnedValue(MakeTruthValue(truth));
}

OwnedValue Text(std::string_view text) {
    return OwnedValue(InternStringValue(text));
}

/// An unknown count is null.
OwnedValue Count(int64_t count) {
    // A float holds whole numbers exactly only up to 16777216, so a count of 16777217 reaches the
    // script as 16777216.
    return count < 0 ? OwnedValue() : OwnedValue(MakeNumberValue(static_cast<float>(count)));
}

/// The empty text for anything that is not one.
std::string_view TextOf(Value value) {
    return StringText(IdIfType(value, ValueTag::kString));
}

CursorMode ModeOf(Value value) {
    // The clamp comes before the cast because turning a float that is out of range into an integer
    // is undefined.
    return static_cast<CursorMode>(FloatToInt32Clamped(ValueToFloat(value)));
}

/// A number only when the whole text is one.
OwnedValue NumberOf(std::string_view column) {
    // `strtod` reads up to a NUL, which a view does not promise to have, so it gets a copy that
    // ends in one.
    const std::string text(column);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The first test catches a column with no number at its start, such as an empty one, and the
    // second anything left over: "12abc" stops after 2 of its 5 bytes and gives null. A NUL inside
    // the column also stops the reading short of its size.
    if (end == text.c_str() || end != text.c_str() + text.size()) return {};
    return OwnedValue(MakeNumberValue(static_cast<float>(number)));
}

OwnedValue FileOf(std::string_view column) {
    const RscId resource = world.resources->AddBytes("", AsBytes(column));
    return OwnedValue(MakeRefValue(resource, ValueTag::kResource));
}

OwnedValue ConvertColumn(std::optional<std::string_view> column, ColumnConversion conversion) {
    // A column without a value stays null whatever the conversion, so a script can tell it from an
    // empty text.
    if (!column) return {};
    switch (conversion) {
        case ColumnConversion::kPlainText:
        // Without a NUL, `find` gives `npos` and the whole column is kept.
        case ColumnConversion::kText: return Text(column->substr(0, column->find('\0')));  // texts end at a NUL
        case ColumnConversion::kFile: return FileOf(*column);
        case ColumnConversion::kNumber: return NumberOf(*column);
    }
    // Reached when the script's number names no conversion: a 7 in its list makes the column null.
    return {};
}

/// One for each field; the default for a field past the end of the list, or without a list.
std::vector<ColumnConversion> ConversionsOf(Value conversions, uint32_t fieldCount) {
    std::vector<ColumnConversion> chosen(fieldCount, ColumnConversion::kText);
    ListRecord* list = GetList(conversions);
    // A short list is lengthened in place, so the script sees the change: a list of 2 for a row of
    // 5 fields is set to a length of 5.
    if (list && list->length < fieldCount) WriteBuiltinVar(conversions, FixedName::kLen, MakeNumberValue(fieldCount));
    // The record is looked up again after the write instead of relying on the earlier pointer. A
    // list that is still too short is not used at all, and each field gets the default.
    list = GetList(conversions);
    if (!list || list->length < fieldCount) return chosen;
    for (uint32_t index = 0; index < fieldCount; ++index) {
        chosen[index] = static_cast<ColumnConversion>(FloatToInt16Clamped(ValueToFloat(list->items[index])));
    }
    return chosen;
}

/// All that the library allows for a trusted world, but a login that asks on the terminal, which no world has. Any
/// other sends the server no file of this machine, logs in only from the password, and uses a socket only where it may
/// use that file, so that it never reaches the library's own by naming no socket.
DbReach ReachOfWorld() {
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted) return {};
    const auto checkSocket = [](std::string_view socket) { return CheckFileAccess(socket, FileUse::kConnect); };
    return {.localFiles = false, .unattendedLogins = true, .checkSocket = checkSocket};
}

}  // namespace

OwnedValue DbProcNewCon() {
    return OwnedValue(NewInternalObject(InternalKind::kLegacyDatabase, std::make_unique<LegacyConnection>()));
}

OwnedValue DbProcNewQuery() {
    return OwnedValue(NewInternalObject(InternalKind::kLegacyQuery, std::make_unique<LegacyQuery>()));
}

OwnedValue DbProcConnect(Value connection, Value identifier, Value user, Value password, Value cursorMode,
                         Value service) {
    DbConnection* opened = ConnectionOf(connection);
    if (!opened) return {};
    // The reach is worked out for each connect, so it follows the safety level of that moment.
    return Truth(opened->Connect(TextOf(identifier), TextOf(user), TextOf(password), ModeOf(cursorMode),
                                 TextOf(service), ReachOfWorld()));
}

OwnedValue DbProcExecute(Value query, Value sql, Value connection, Value cursorMode) {
    DbQuery* running = QueryOf(query);
    DbConnection* on = ConnectionOf(connection);
    if (!running || !on) return {};
    // Only a string counts as a statement. Anything else is passed on as no text at all, which
    // `Execute` can tell from an empty one.
    const std::optional<std::string_view> text = sql.IsString() ? std::optional(StringText(sql.datum)) : std::nullopt;
    return Truth(running->Execute(text, on, ModeOf(cursorMode)));
}

OwnedValue DbProcNextRow(Value query, Value values, Value conversions) {
    DbQuery* reading = QueryOf(query);
    if (!reading) return {};
    if (!reading->NextRow()) {
        // The list is emptied when no row comes, so that a script does not take the row before for
        // a new one.
        if (GetList(values)) WriteBuiltinVar(values, FixedName::kLen, MakeNumberValue(0));
        return Truth(false);
    }
    // The query has already moved on here, so a call without a list passes over one row and gives
    // null.
    if (!GetList(values)) return {};

    // The columns are taken before the list changes, since what it lets go of may run procs.
    const uint32_t fieldCount = reading->FieldCount();
    const std::vector<ColumnConversion> chosen = ConversionsOf(conversions, fieldCount);
    ValueArray row;
    for (uint32_t index = 0; index < fieldCount; ++index) {
        row.Push(ConvertColumn(reading->Column(index), chosen[index]).Get());
    }
    const RootedSpan rooted(row);
    WriteBuiltinVar(values, FixedName::kLen, MakeNumberValue(0));
    for (const Value column : rooted.Values()) {
        // The list is looked up for every item, since a proc that ran meanwhile may have deleted
        // it. The filling then stops with null as the result, and the columns added so far stay in
        // a list that still exists.
        ListRecord* list = GetList(values);
        if (!list || !AppendListItem(*list, column)) return {};
    }
    return Truth(true);
}

OwnedValue DbProcErrorMsg(Value connectionOrQuery) {
    if (DbConnection* connection = ConnectionOf(connectionOrQuery)) return Text(connection->ErrorText());
    DbQuery* query = QueryOf(connectionOrQuery);
    return query ? Text(query->ErrorText()) : OwnedValue();
}

OwnedValue DbProcClose(Value connectionOrQuery) {
    // A connection answers whether the disconnect worked. A query only lets go of its result,
    // which counts as done even if it had none.
    if (DbConnection* connection = ConnectionOf(connectionOrQuery)) return Truth(connection->Disconnect());
    DbQuery* query = QueryOf(connectionOrQuery);
    if (!query) return {};
    query->CloseResult();
    return Truth(true);
}

OwnedValue DbProcIsConnected(Value connection) {
    const DbConnection* asked = ConnectionOf(connection);
    return asked ? Truth(asked->IsConnected()) : OwnedValue();
}

OwnedValue DbProcRowsAffected(Value query) {
    const DbQuery* asked = QueryOf(query);
    return asked ? Count(asked->RowsAffected()) : OwnedValue();
}

OwnedValue DbProcRowCount(Value query) {
    DbQuery* asked = QueryOf(query);
    return asked ? Count(asked->RowCount()) : OwnedValue();
}

OwnedValue DbProcQuote(Value connection, Value text) {
    DbConnection* quoting = ConnectionOf(connection);
    if (!quoting) return {};
    // A value that is no string is quoted as the empty text, and a text that the connection cannot
    // quote gives null.
    const std::optional<std::string> quoted = quoting->QuoteText(TextOf(text));
    return quoted ? Text(*quoted) : OwnedValue();
}

std::optional<std::vector<std::optional<DbField>>> DbQueryFields(Value query) {
    DbQuery* asked = QueryOf(query);
    if (!asked) return std::nullopt;
    std::vector<std::optional<DbField>> fields(asked->FieldCount());
    for (uint32_t index = 0; index < fields.size(); ++index) {
        // A fresh field for each column keeps one that could not be described from showing parts
        // of the column before it.
        DbField field;
        if (asked->FieldInfo(index, field)) fields[index] = std::move(field);
    }
    return fields;
}

}  // namespace orvak::server
