#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/model/tables/owned_value.h"

// The entries of a savefile's current directory, as scripts reach them by index and through `dir`.

namespace orvak::server {

std::vector<std::string> SavefileEntryNames(uint32_t savefile);
bool HasSavefileEntry(uint32_t savefile, StringId name);

[[nodiscard]] bool AddSavefileEntry(uint32_t savefile, StringId name);
bool RemoveSavefileEntry(uint32_t savefile, StringId name);

/// `index` counts from 0. The name is `kNoId` for none.
[[nodiscard]] bool RenameSavefileEntry(uint32_t savefile, uint32_t index, StringId name);

/// `F[name]` and `F[name] = value`.
OwnedValue ReadSavefileEntry(uint32_t savefile, StringId name);
[[nodiscard]] bool WriteSavefileEntry(uint32_t savefile, StringId name, Value value);

/// The entry as the target of `<<` or the source of `>>`.
OwnedValue SavefileEntryValue(uint32_t savefile, StringId name);

/// What `length()` gives.
uint32_t SavefileSize(uint32_t savefile);

}  // namespace orvak::server
