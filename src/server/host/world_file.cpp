/*
 * Turns the bytes of a world file into a `WorldFile`, or throws a load error. One reader moves
 * through the header, map, tables, placements, settings and resources, so the order of the calls
 * is the layout of the file. Checks that need several sections, such as those of instance ids and
 * the hub digest, run once these are in. When the header shows damaged line ends, the whole read
 * starts over on a repaired copy, which the result then keeps.
 */
#include "server/host/world_file.h"

#include <algorithm>

#include "server/host/load_error.h"
#include "server/model/hosting/server_log.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/library_version.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

// From this version on a checksum follows the strings.
constexpr uint32_t kStringChecksumSince = 468;
/// Until this version the hub password's field held a bare digest, and before the next a short one was let through.
constexpr uint32_t kBareHubDigestUntil = 468;
constexpr uint32_t kStrictHubDigestSince = 342;
constexpr size_t kHubDigestLength = 32;

/// No record of any table is shorter.
constexpr size_t kSmallestRecord = 2;
/// Several passes recurse along a type's ancestors.
constexpr uint32_t kMaxTypeDepth = 1000;

[[noreturn]] void ThrowOptionsMismatch(std::optional<std::string_view> unmatched) {
    ThrowLoadError(
        unmatched ? StrCat("Executor options do not match (", *unmatched, ").") : "Executor options do not match.",
        "executor options in world file are incorrect");
}

/// The line is "#!", the executor's path, a blank and the options.
void CheckExecutorLine(std::string_view line, std::string_view expected) {
    // Without a leading '#' there is no executor line at all, so the message names no options. A
    // line that is there but malformed reports all of the expected ones.
    if (!line.starts_with('#')) ThrowOptionsMismatch(std::nullopt);
    const size_t blank = line.find(' ');
    if (!line.starts_with("#!") || blank == line.npos) ThrowOptionsMismatch(expected);
    const std::string_view options = line.substr(blank + 1);
    if (options == expected) return;
    // Reports the expected options from the first difference on: with "-a -b" expected and "-a -c"
    // found, that is "b".
    ThrowOptionsMismatch(expected.substr(std::ranges::mismatch(expected, options).in1 - expected.begin()));
}

// Only "\n" ends a line here, so a "\r" before it goes with the comment. The result is a view into
// the same bytes.
std::string_view SkipCommentLines(std::string_view bytes) {
    while (bytes.starts_with('#')) {
        ConsumeUntil(bytes, "\n");
        ConsumePrefix(bytes, "\n");
    }
    return bytes;
}

// Damaged line ends must be dealt with before this call, since any status not named here counts as
// corrupt headers.
void CheckHeaderStatus(HeaderStatus status, const WorldFormat& format) {
    if (status == HeaderStatus::kWorldTooOld) {
        ThrowLoadError(StrFormat("Error: world out of date (compiled for version %u).", format.worldVersion),
                       "world file from older version is incompatible with this server");
    }
    if (status == HeaderStatus::kServerTooOld) {
        const std::string page =
            GetConfig("download-page", StrCat("http://", kDefaultWebHost, "/download/"), ConfigSetEnum::kOrvak);
        ThrowLoadError(StrFormat("Error: server is out of date (world compiled for at least version %u). You are "
                                 "running version %u. Please download the new version from %s.\n",
                                 format.minServerVersion, kOrvakVersion, page.c_str()),
                       "world file from newer version is incompatible with this server");
    }
    if (status != HeaderStatus::kOk) ThrowCorruptWorld(kCorruptHeaders);
}

void CheckWorldRead(const WorldReader& reader) {
    if (!reader.Ok()) ThrowCorruptWorld();
}

// Stops at the first failed read instead of running through the declared count. The record from
// that read is never returned, because the check after the loop throws.
template <typename ReadRecord>
auto ReadTable(WorldReader& reader, ReadRecord readRecord) {
    std::vector<decltype(readRecord(reader))> table;
    for (uint32_t left = reader.ReadCount(kSmallestRecord); left > 0 && reader.Ok(); --left) {
        table.push_back(readRecord(reader));
    }
    CheckWorldRead(reader);
    return table;
}

void ReadMapSection(WorldFile& file, WorldReader& reader) {
    const MapSize size = file.mapSize = ReadMapSize(reader);
    // This also lets a cell's index fit the 32 bits that a placement stores.
    if (std::max({size.x, size.y, size.z}) > INT16_MAX || size.CellCount() > INT32_MAX) ThrowCorruptWorld(kCorruptMap);
    // The runs must cover the map exactly. For 10 cells, runs of 6 and 4 end the loop, while 6 and
    // 5 are refused because only 4 are left.
    for (uint64_t left = size.CellCount(); left > 0;) {
        const MapRun run = ReadMapRun(reader);
        // Checked on every turn, as a failed read that gave zero cells would leave `left`
        // unchanged and the loop without an end.
        CheckWorldRead(reader);
        if (run.cells > left) ThrowCorruptWorld(kCorruptMap);
        if (run.cells > 0) file.mapRuns.push_back(run);
        left -= run.cells;
    }
}

void ReadStringsTable(WorldFile& file, uint32_t declaredBytes, WorldReader& reader) {
    file.strings = ReadTable(reader, ReadWorldString);
    StringTableChecksum checksum;
    uint32_t bytes = 0;
    for (const std::string& text : file.strings) {
        checksum.Add(text);
        // Each string counts one byte beyond its text, so "ab" and an empty string make 4.
        bytes += static_cast<uint32_t>(text.size()) + 1;
    }
    // The version is tested first so that older files, which have no checksum, do not lose four
    // bytes of the next table.
    if (reader.format.worldVersion >= kStringChecksumSince && reader.ReadU32() != checksum.Sum()) ThrowCorruptWorld();
    // A wrong total is reported but does not refuse the world.
    if (bytes != declaredBytes) InternalBugPrinter("ProtoMem imbalance (%u/%u)\n", bytes, declaredBytes);
}

void CheckTypeTree(const std::vector<TypeRecord>& types) {
    for (const TypeRecord& type : types) {
        uint32_t depth = 0;
        for (TypeId ancestor = type.parent; ancestor != kNoId; ancestor = types[ancestor].parent) {
            // The range is tested before the loop indexes `types` with the ancestor. The depth
            // limit also ends loops: a type that is its own parent throws at step 1001.
            if (ancestor >= types.size() || ++depth > kMaxTypeDepth) ThrowCorruptWorld();
        }
    }
}

void ReadWorldTables(WorldFile& file, WorldReader& reader) {
    // The size of the strings stands ahead of the types, well before the strings it describes.
    const uint32_t stringBytes = reader.ReadU32();
    file.types = ReadTable(reader, ReadTypeRecord);
    CheckTypeTree(file.types);
    file.mobTypes = ReadTable(reader, ReadMobTypeRecord);
    ReadStringsTable(file, stringBytes, reader);
    file.idArrays = ReadTable(reader, ReadIdArray);
    file.procs = ReadTable(reader, ReadProcRecord);
    file.varDefs = ReadTable(reader, ReadVarDefRecord);
    if (HasGlobalVarList(reader.format)) file.globalVars = reader.ReadU32();
    file.argumentProcs = ReadTable(reader, [](WorldReader& from) { return from.ReadId(); });
    file.resourceRefs = ReadTable(reader, ReadResourceRef);
}

void ReadMapInstances(WorldFile& file, WorldReader& reader) {
    uint64_t cell = 0;
    for (uint32_t left = reader.ReadU32(); left > 0; --left) {
        const MapPlacement placement = ReadMapPlacement(reader);
        CheckWorldRead(reader);
        // Cells are stored as distances from the last placement: 3, 0 and 2 give cells 3, 3 and 5,
        // so one cell can hold several.
        cell += placement.cellsAhead;
        const bool isKnown = placement.instance == kNoId || placement.instance < file.resourceRefs.size();
        if (cell >= file.mapSize.CellCount() || !isKnown) ThrowCorruptWorld(kCorruptMap);
        file.placements.push_back({static_cast<uint32_t>(cell), placement.instance});
    }
}

void CheckHubDigest(const WorldFile& file) {
    const uint32_t version = file.header.format.worldVersion;
    if (version >= kBareHubDigestUntil || file.settings.hubPassword >= file.strings.size()) return;
    const std::string& digest = file.strings[file.settings.hubPassword];
    // An empty digest passes in any version. Before version 342 a digest of 10 characters passes
    // too, but one of 40, or one of 32 that are not all hex digits, is refused.
    if (digest.empty() || (version < kStrictHubDigestSince && digest.size() < kHubDigestLength)) return;
    if (digest.size() != kHubDigestLength || !std::ranges::all_of(digest, IsHexDigit)) ThrowCorruptWorld();
}

WorldFile ReadWithLineEndsRepaired(std::string_view bytes) {
    ServerLogPrintf("end of line corruption: attempting conversion...\n");
    std::string repaired(bytes);
    ReplaceAll(repaired, "\r\n", "\n");

    // One repair is all that a text-mode transfer calls for.
    WorldReader probe(AsBytes(SkipCommentLines(repaired)));
    WorldHeader header;
    // Without this probe, a header still damaged after the repair would send `ReadWorldFile` back
    // here again and again.
    if (ReadWorldHeader(header, probe) == HeaderStatus::kLineEndsDamaged) ThrowCorruptWorld(kCorruptHeaders);

    // No options are passed, since the executor line was already checked on the original bytes.
    WorldFile file = ReadWorldFile(repaired, std::nullopt);
    // Moved only now, because the read above works on a view of `repaired`.
    file.repairedBytes = std::move(repaired);
    return file;
}

}  // namespace

WorldFile ReadWorldFile(std::string_view bytes, const std::optional<std::string>& executorOptions) {
    // Cutting at either "\r" or "\n" keeps a stray "\r" out of the compared options.
    if (executorOptions) CheckExecutorLine(bytes.substr(0, bytes.find_first_of("\r\n")), *executorOptions);

    WorldFile file;
    WorldReader reader(AsBytes(SkipCommentLines(bytes)));
    const HeaderStatus status = ReadWorldHeader(file.header, reader);
    if (status == HeaderStatus::kLineEndsDamaged) return ReadWithLineEndsRepaired(bytes);
    CheckHeaderStatus(status, file.header.format);

    ReadMapSection(file, reader);
    ReadWorldTables(file, reader);
    ReadMapInstances(file, reader);
    file.settings = ReadWorldSettings(reader);
    file.resources = ReadResourceList(reader, reader.format.largeIds);
    // Covers the settings and resources, which have no check of their own here, before the digest
    // check uses the settings.
    CheckWorldRead(reader);
    CheckHubDigest(file);
    return file;
}

}  // namespace orvak::server
