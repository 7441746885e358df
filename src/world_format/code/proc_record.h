#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "utils/containers/flags.h"
#include "world_format/values/ids.h"
#include "world_format/values/input_type.h"

namespace orvak {

class WorldReader;
class WorldWriter;

/// What a proc's `set` statements said.
enum class ProcFlag : uint32_t {
    kHidden = 0x1,
    kSrcAssigned = 0x2,  ///< `set src = ...`, not `set src in ...`.
    kWaitFor = 0x4,
    kInvisibilityGiven = 0x8,
    kInvisible = 0x10,
    kNullCategory = 0x20,
    kNoPopupMenu = 0x40,
    kLongForm = 0x80,  ///< The file's own mark, which a record keeps once it has been read.
    kBackground = 0x100,
    kInstant = 0x200,
};

using ProcFlags = Flags<ProcFlag>;

/// Where a verb's `src`, a verb's argument or the answer to `input()` may come from.
enum class SourceKind : uint8_t {
    kNone = 0,
    kView = 1,
    kOview = 2,
    kUsrLoc = 3,
    kUsrGroup = 4,
    kRange = 5,
    kOrange = 6,
    kUsrContents = 8,
    kWorld = 16,
    kUsr = 32,
    kList = 64,  ///< For an argument, the range byte indexes the world's argument procs.
    kUsrClient = 128,
    kUsrClientScreen = 130,
};

// Range bytes that are no distance.
inline constexpr uint8_t kRangeOfWorldView = 125;
inline constexpr uint8_t kRangeOfClientView = 126;
inline constexpr uint8_t kRangeUnlimited = 127;
inline constexpr uint8_t kRangeOfUsr = 255;

struct ProcRecord {
    StringId path = kNoId;
    StringId name = kNoId;
    StringId desc = kNoId;
    StringId category = kNoId;
    ProcFlags flags = ProcFlag::kWaitFor;
    uint8_t range = kRangeOfUsr;
    SourceKind srcKind = SourceKind::kNone;
    int8_t invisibility = 0;
    IdArrayId code = kNoId;
    IdArrayId locals = kNoId;     ///< Name ids.
    IdArrayId arguments = kNoId;  ///< `ProcArgument` entries.

    friend bool operator==(const ProcRecord&, const ProcRecord&) = default;
};

struct ProcRecordHash {
    size_t operator()(const ProcRecord& proc) const;
};

ProcRecord ReadProcRecord(WorldReader& reader);
void WriteProcRecord(const ProcRecord& proc, WorldWriter& writer);

/// One declared argument: an entry of a proc's argument list.
struct ProcArgument {
    static constexpr size_t kWords = 4;

    StringId name = kNoId;
    InputTypes types;
    SourceKind source = SourceKind::kView;
    uint8_t range = kRangeOfWorldView;
};

constexpr size_t CountProcArguments(std::span<const uint32_t> words) {
    return words.size() / ProcArgument::kWords;
}

ProcArgument DecodeProcArgument(std::span<const uint32_t> words, size_t index);

/// Worlds compiled before these versions wrote shorter entries: before the first without the name, before the second
/// with all the type bits in the first word and no word for the high ones.
inline constexpr uint32_t kArgumentNamesSince = 306;
inline constexpr uint32_t kWideArgumentsSince = 309;

constexpr size_t ProcArgumentWords(uint32_t worldVersion) {
    if (worldVersion < kArgumentNamesSince) return ProcArgument::kWords - 2;
    return worldVersion < kWideArgumentsSince ? ProcArgument::kWords - 1 : ProcArgument::kWords;
}

constexpr size_t CountProcArguments(std::span<const uint32_t> words, uint32_t worldVersion) {
    return words.size() / ProcArgumentWords(worldVersion);
}

/// An entry of a world compiled at that version.
ProcArgument DecodeProcArgument(std::span<const uint32_t> words, size_t index, uint32_t worldVersion);
std::array<uint32_t, ProcArgument::kWords> EncodeProcArgument(const ProcArgument& argument);

}  // namespace orvak
