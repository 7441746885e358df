#pragma once

#include <string_view>

#include "server/storage/savefiles/savefile_file.h"

// A savefile as text: a line for each directory, indented by its depth, with its values after an equals sign. Both ways
// work on the records themselves, so no object is made and no script code runs.

namespace orvak {
class StringEditor;
}

namespace orvak::server {

enum class TopName : bool { kLeftOut, kShown };

/// Adds the node and all below it. False when something was left out because it could not be read, or because it lies
/// more than `kMaxNodeDepth` below the node, as only a file from elsewhere can hold it: indentation makes a text grow
/// with the square of its depth.
[[nodiscard]] bool ExportSavefileText(SavefileFile& file, SavefileNode& top, StringEditor& text,
                                      TopName topName = TopName::kLeftOut);

/// Needs `BeginChanges`. A failure is logged, and what was written before it stays. Whatever the text says, it reaches
/// no other file.
[[nodiscard]] bool ImportSavefileText(SavefileFile& file, SavefileNode& top, std::string_view text);

}  // namespace orvak::server
