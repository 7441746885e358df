#pragma once

#include <string_view>

#include "server/model/tables/owned_value.h"

namespace orvak::server {

/// `params2list()`: a new list of the names in a text such as "a=1&b=2", with their values associated.
OwnedValue ParamsToList(std::string_view params);

}  // namespace orvak::server
