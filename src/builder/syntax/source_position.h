#pragma once

#include <cstdint>
#include <vector>

#include "lexer/token.h"

namespace orvak::builder {

/// Names one set of warning levels. `kDefault` is the set that no pragma has touched.
enum class WarningStateId : uint32_t { kDefault = 0 };

/// Where something stands in the source, and the warning levels in force there.
struct SourcePosition {
    uint32_t line = 0;  ///< Nothing is reported at line 0, where the standard definitions stand.
    FileIndex file = kNoFile;
    WarningStateId warnings = WarningStateId::kDefault;
};

/// The file and the warning levels of a position, which `NodePosition` numbers.
struct SourcePlace {
    FileIndex file = kNoFile;
    WarningStateId warnings = WarningStateId::kDefault;
};

/// A `SourcePosition` in the 8 bytes that a node has for it: the line, and one number for the file and the warning
/// levels together, which all places with the same two share. The numbers are kept for the whole process, and a
/// project has few of them: one for each file and set of levels that meet. Compiler thread only, like the tree.
class NodePosition {
public:
    NodePosition() = default;
    NodePosition(SourcePosition position) : line(position.line), place(PlaceOf(position.file, position.warnings)) {}
    operator SourcePosition() const { return {line, places[place].file, places[place].warnings}; }

    FileIndex File() const { return places[place].file; }
    WarningStateId Warnings() const { return places[place].warnings; }

    uint32_t line = 0;

private:
    static uint64_t KeyOf(FileIndex file, WarningStateId warnings) {
        return uint64_t{file} << 32 | static_cast<uint32_t>(warnings);
    }

    /// Nodes come in long runs from one file, so the last number answers most asks.
    static uint32_t PlaceOf(FileIndex file, WarningStateId warnings) {
        return KeyOf(file, warnings) == lastKey ? lastPlace : NumberPlace(file, warnings);
    }
    static uint32_t NumberPlace(FileIndex file, WarningStateId warnings);

    /// By number; the first is that of no file and the default levels.
    // Hidden, so that the library reads them directly rather than through its table of exported symbols. Defined in
    // the library alone, so that code outside it that reads them inline fails to link rather than reading copies of
    // its own.
    [[gnu::visibility("hidden")]] static std::vector<SourcePlace> places;
    [[gnu::visibility("hidden")]] static uint64_t lastKey;
    [[gnu::visibility("hidden")]] static uint32_t lastPlace;

    uint32_t place = 0;
};

}  // namespace orvak::builder
