#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/model/values/owned_value.h"
#include "server/model/values/script_calls.h"

// Making, opening, locking and ending savefiles, by the id in their value. Reaching one flushes the one that was
// reached before it, so at most one has data that is not on file.

namespace orvak::server {

/// A savefile that is not open yet: its built-in `New` opens it. Null when the table is full.
OwnedValue NewSavefile();

/// How long the running proc may wait for a lock: not at all for 0 seconds, for ever for less. With `kNoResult` among
/// the flags its instruction keeps its result; else that becomes 1 or 0, for whether the exclusive lock was had.
struct LockPatience {
    float seconds = 0;
    CallFlags flags;
};

/// Drops the savefile's file for the one that a text or a file names. Anything else gives a temporary file, which
/// starts as a copy of a resource. A failure has been reported. True also when the proc has been made to wait.
[[nodiscard]] bool OpenSavefile(uint32_t id, Value name, LockPatience patience = {});

/// Whether the exclusive lock is held now.
bool LockSavefile(uint32_t id, LockPatience patience);
bool UnlockSavefile(uint32_t id);

/// Call one of these before anything else reads a savefile's file.
void FlushSavefile(uint32_t id);
void FlushAllSavefiles();

/// As the script gave it; `kNoId` when it is not open.
StringId GetSavefileName(uint32_t id);

/// Where its file is; empty when it is not open. Access to that has been checked.
std::string GetSavefilePath(uint32_t id);

/// `del`: closes it, and erases the references to it.
void DeleteSavefile(uint32_t id);

/// Deletes those whose file is this one, or lies in this folder.
void CloseSavefilesUnderPath(std::string_view path);

/// For the end of a world, while its tables still exist.
void DeleteAllSavefiles();

}  // namespace orvak::server
