#pragma once

#include <cstdint>

#include "server/model/tables/owned_value.h"

namespace orvak::server {

/// A savefile that is not open yet: its built-in `New` opens it. Null when the table is full.
OwnedValue NewSavefile();

/// `del`: closes it, and erases the references to it.
void DeleteSavefile(uint32_t id);

}  // namespace orvak::server
