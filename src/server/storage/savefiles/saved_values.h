#pragma once

#include "server/storage/savefiles/savefile.h"

// Values of scripts into and out of the data of a savefile's current directory. An object is kept in a hidden directory
// of its own, which its `Write` proc fills and its `Read` proc reads, so all of these run script code.

namespace orvak::server {

/// Writes the contents of the objects that the running operation has put off.
void WriteDeferredObjects(Savefile& savefile);

/// With a path, the first value of that directory; with `kNoId`, the next of the current one. Null at the end,
/// and for what is damaged.
OwnedValue ReadSavefileValueAt(Savefile& savefile, StringId path);

/// With a path, the value replaces that directory's data. A savefile that cannot be written is a runtime error. False
/// also when the file did not take all that was written, and for lists that are nested too deeply.
[[nodiscard]] bool WriteSavefileValueAt(Savefile& savefile, StringId path, Value value);

}  // namespace orvak::server
