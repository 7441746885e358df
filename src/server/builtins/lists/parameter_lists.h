#pragma once

#include <string>
#include <string_view>

#include "server/model/values/owned_value.h"

// Lists as parameter texts, such as "a=1&b". A name that is repeated has a list of its values.

namespace orvak::server {

/// A name without a value is associated with null.
OwnedValue ParamsToList(std::string_view text);
/// As `ParamsToList` for the text of `whole` from `offset` on, where a last value that decoding leaves as it stands
/// shares the bytes of `whole` rather than copying them, since a posted text may be large.
OwnedValue ParamsToList(StringId whole, size_t offset);
std::string ListToParams(Value list);

/// A name or value of a parameter text, decoded into memory that the world's string takes over, since a posted one may
/// be large; null for the empty text. Adds no reference.
Value InternDecodedParam(std::string_view encoded);
/// As `InternDecodedParam` for a part of the text of `whole`: the part that ends it, when decoding leaves it as it
/// stands, is a tail that shares the bytes of `whole`. Adds no reference.
Value InternDecodedParamOf(StringId whole, std::string_view encoded);

/// Gives the key of a plain list one more value.
void ListAddAssoc(Value list, Value key, Value value);

}  // namespace orvak::server
