#pragma once

#include <string>
#include <string_view>

#include "server/model/tables/memory/owned_value.h"

// Lists as parameter texts, such as "a=1&b". A name that is repeated has a list of its values.

namespace orvak::server {

/// A name without a value is associated with null.
OwnedValue ParamsToList(std::string_view text);
std::string ListToParams(Value list);

/// Gives the key of a plain list one more value.
void ListAddAssoc(Value list, Value key, Value value);

}  // namespace orvak::server
