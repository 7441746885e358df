/*
 * Reads and writes the start of a world file: a line with the world version, a line with the
 * server and client versions it needs, then one or two 32-bit flag words. Reading consumes the
 * text piece by piece and stops with a status at the first piece that does not fit. On success the
 * format is stored in the reader, where ReadWorldSettings looks up its versions, so the header has
 * to be read first.
 */
#include "world_format/records/world_header.h"

#include <charconv>
#include <optional>
#include <string>

namespace orvak {
namespace {

constexpr std::string_view kVersionLine = "world bin v";
constexpr std::string_view kCompatibilityLine = "min compatibility v";

constexpr uint32_t kOldestWorldVersion = 222;
/// Older clients than this are not named in the compatibility line.
constexpr uint32_t kClientVersionStatedSince = 415;

bool SkipText(WorldReader& reader, std::string_view text) {
    if (!AsText(reader.Rest()).starts_with(text)) return false;
    reader.Skip(text.size());
    return true;
}

// A lead that does not match leaves the reader where it was. A missing or overflowing number is
// noticed only after the lead has been consumed.
std::optional<uint32_t> ReadNumberAfter(WorldReader& reader, std::string_view lead) {
    if (!SkipText(reader, lead)) return std::nullopt;
    const std::string_view rest = AsText(reader.Rest());
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc{}) return std::nullopt;
    reader.Skip(end - rest.data());
    return number;
}

}  // namespace

HeaderStatus ReadWorldHeader(WorldHeader& header, WorldReader& reader) {
    const auto worldVersion = ReadNumberAfter(reader, kVersionLine);
    if (!worldVersion) return HeaderStatus::kCorrupt;
    // Tested before the age of the version and the plain line feed, so that "\r\n" gets a status
    // of its own rather than kCorrupt.
    if (SkipText(reader, "\r")) return HeaderStatus::kLineEndsDamaged;
    header.format.worldVersion = *worldVersion;
    if (*worldVersion < kOldestWorldVersion) return HeaderStatus::kWorldTooOld;
    if (!SkipText(reader, "\n")) return HeaderStatus::kCorrupt;

    const auto serverVersion = ReadNumberAfter(reader, kCompatibilityLine);
    if (!serverVersion) return HeaderStatus::kCorrupt;
    header.format.minServerVersion = *serverVersion;
    // The client version is optional: "v515" gives 515 for both, "v515 516" gives 515 and 516.
    header.format.minClientVersion = ReadNumberAfter(reader, " ").value_or(*serverVersion);
    if (*serverVersion > kWorldFormatVersion) return HeaderStatus::kServerTooOld;
    if (!SkipText(reader, "\n")) return HeaderStatus::kCorrupt;

    header.flags = WorldFlags::FromBits(reader.ReadU32());
    header.secondFlags =
        SecondWorldFlags::FromBits(header.flags.Has(WorldFlag::kHasSecondFlags) ? reader.ReadU32() : 0);
    header.format.largeIds = header.flags.Has(WorldFlag::kLargeIds);
    reader.format = header.format;
    return HeaderStatus::kOk;
}

void WriteWorldHeader(const WorldHeader& header, WorldWriter& writer) {
    const WorldFormat& format = writer.format = header.format;
    writer.WriteText(kVersionLine);
    writer.WriteText(std::to_string(format.worldVersion) + "\n");
    writer.WriteText(kCompatibilityLine);
    writer.WriteText(std::to_string(format.minServerVersion));
    // When the number is left out, ReadWorldHeader uses the server version for the client too.
    if (format.minClientVersion >= kClientVersionStatedSince) {
        writer.WriteText(" " + std::to_string(format.minClientVersion));
    }
    writer.WriteText("\n");

    // Works on a copy, in which the bits that shape the file follow the data: the reader expects a
    // second word only if its bit is set.
    WorldFlags flags = header.flags;
    flags.Set(WorldFlag::kLargeIds, format.largeIds);
    flags.Set(WorldFlag::kHasSecondFlags, !header.secondFlags.IsEmpty());
    writer.WriteU32(flags.Bits());
    if (flags.Has(WorldFlag::kHasSecondFlags)) writer.WriteU32(header.secondFlags.Bits());
}

}  // namespace orvak
