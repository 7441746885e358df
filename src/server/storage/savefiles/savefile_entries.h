#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/model/values/owned_value.h"

// The entries of a savefile's current directory, as scripts reach them by index and through `dir`. Those whose names
// begin with a dot are hidden from `dir`.

namespace orvak::server {

std::vector<std::string> SavefileEntryNames(uint32_t savefile);
bool HasSavefileEntry(uint32_t savefile, StringId name);

[[nodiscard]] bool AddSavefileEntry(uint32_t savefile, StringId path);

/// Whether there was such an entry on file.
bool RemoveSavefileEntry(uint32_t savefile, StringId path);

/// `index` counts from 0. The name is `kNoId` for none.
[[nodiscard]] bool RenameSavefileEntry(uint32_t savefile, uint32_t index, StringId name);

/// `F[path]` and `F[path] = value`. With `kNoId` for a path, the next value of the current directory itself.
OwnedValue ReadSavefileEntry(uint32_t savefile, StringId path);
[[nodiscard]] bool WriteSavefileEntry(uint32_t savefile, StringId path, Value value);

/// The entry as the target of `<<` or the source of `>>`.
OwnedValue SavefileEntryValue(uint32_t savefile, StringId path);

/// `target << value`, if the target is a savefile or an entry of one. False, with nothing done, if it is neither.
[[nodiscard]] bool OutputToSavefile(Value target, Value value);

/// What `length()` gives.
uint32_t SavefileSize(uint32_t savefile);

}  // namespace orvak::server
