#pragma once

#include <optional>
#include <vector>

#include "server/model/values/owned_value.h"
#include "server/model/world/held_records.h"
#include "utils/sql/db_connection.h"

// The older database procs, over connections to SQL servers. A script holds their connections and queries as
// internal objects. None of them raises a runtime error: a value of the wrong kind gives null, and a failure of the
// connection gives 0 and leaves its words for the error proc.

namespace orvak::server {

/// One reference to a connection, which lives on while its queries hold it.
class LegacyConnection final : public InternalData {
public:
    RefPtr<DbConnection> connection = MakeRef<DbConnection>();
};

class LegacyQuery final : public InternalData {
public:
    DbQuery query;
};

/// What a column of a row becomes.
enum class ColumnConversion : int16_t {
    kPlainText = 0,
    kText = 1,
    kFile = 2,  ///< Its bytes, as a new resource.
    kNumber = 3,
};

OwnedValue DbProcNewCon();
OwnedValue DbProcNewQuery();
OwnedValue DbProcConnect(Value connection, Value identifier, Value user, Value password, Value cursorMode,
                         Value service);
OwnedValue DbProcExecute(Value query, Value sql, Value connection, Value cursorMode);
/// Fills `values` with the next row, converted column by column as `conversions` says.
OwnedValue DbProcNextRow(Value query, Value values, Value conversions);
OwnedValue DbProcErrorMsg(Value connectionOrQuery);
OwnedValue DbProcClose(Value connectionOrQuery);
OwnedValue DbProcIsConnected(Value connection);
OwnedValue DbProcRowsAffected(Value query);
OwnedValue DbProcRowCount(Value query);
OwnedValue DbProcQuote(Value connection, Value text);

/// What the columns of the query's result are; nothing for a field that the driver could not describe, and nothing at
/// all for a value that is no query.
std::optional<std::vector<std::optional<DbField>>> DbQueryFields(Value query);

}  // namespace orvak::server
