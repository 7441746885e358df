#pragma once

#include <span>
#include <string>
#include <string_view>

#include "utils/bytes/byte_reader.h"
#include "world_format/values/value.h"

// Script values in SQL. A resource or an icon is a blob: a CRC of all that follows, the resource's CRC, its type and
// flags, and its data.

namespace orvak::server {

/// "NULL" for a value that has no other.
std::string SqlLiteral(Value value);

/// Puts the literals in place of the question marks, as far as they last. A mark inside quotes or a comment is none.
std::string FillPlaceholders(std::string_view sql, std::span<const Value> values);

/// Null for a blob of another form.
Value ResourceFromBlob(ByteView blob);

}  // namespace orvak::server
