/*
 * Translates proc records and their argument entries between the words of a world file and
 * structs. Reading follows the layout of the world's version, while writing has one layout, with
 * the path and four-word arguments, so what is written here reads back only under a format that
 * has both.
 */
#include "world_format/code/proc_record.h"

#include "world_format/values/world_stream.h"

namespace orvak {
namespace {

constexpr uint32_t kPathSince = 224;
constexpr uint8_t kLongForm = ToUnderlying(ProcFlag::kLongForm);

}  // namespace

size_t ProcRecordHash::operator()(const ProcRecord& proc) const {
    constexpr size_t kPrime = 0x100000001B3;
    size_t hash = 0;
    // Five of the fields are mixed; records that differ only in the others collide, and equality
    // tells them apart.
    for (const uint32_t id : {proc.path, proc.name, proc.code, proc.locals, proc.arguments})
        hash = (hash ^ id) * kPrime;
    return hash;
}

ProcRecord ReadProcRecord(WorldReader& reader) {
    ProcRecord proc;
    if (reader.format.largeIds || reader.format.worldVersion >= kPathSince) proc.path = reader.ReadId();
    for (StringId* id : {&proc.name, &proc.desc, &proc.category}) *id = reader.ReadId();
    proc.range = reader.ReadU8();
    proc.srcKind = static_cast<SourceKind>(reader.ReadU8());
    proc.flags = ProcFlags::FromBits(reader.ReadU8());
    // The first byte holds the flags themselves unless it has the mark; then a 32-bit word
    // replaces it and the invisibility follows. In the short form 0x08 without 0x10 means -1, and
    // both together mean 1.
    if (proc.flags.Has(ProcFlag::kLongForm)) {
        proc.flags = ProcFlags::FromBits(reader.ReadU32());
        proc.invisibility = reader.ReadI8();
    } else if (proc.flags.Has(ProcFlag::kInvisibilityGiven)) {
        proc.invisibility = proc.flags.Has(ProcFlag::kInvisible) ? 1 : -1;
    }
    for (IdArrayId* id : {&proc.code, &proc.locals, &proc.arguments}) *id = reader.ReadId();
    return proc;
}

void WriteProcRecord(const ProcRecord& proc, WorldWriter& writer) {
    for (const StringId id : {proc.path, proc.name, proc.desc, proc.category}) writer.WriteId(id);
    writer.WriteU8(proc.range);
    writer.WriteU8(ToUnderlying(proc.srcKind));
    // Flags from 0x80 up do not fit the short byte, and an invisibility other than 0 needs its own
    // byte. Flags 0x104 go out as 0x80, then 0x184.
    if (proc.flags.Bits() >= kLongForm || proc.invisibility != 0) {
        writer.WriteU8(kLongForm);
        writer.WriteU32(proc.flags.Bits() | kLongForm);
        writer.WriteI8(proc.invisibility);
    } else {
        writer.WriteU8(static_cast<uint8_t>(proc.flags.Bits()));
    }
    for (const IdArrayId id : {proc.code, proc.locals, proc.arguments}) writer.WriteId(id);
}

ProcArgument DecodeProcArgument(std::span<const uint32_t> words, size_t index) {
    // The index must be below CountProcArguments, since subspan requires a range within the words.
    const auto entry = words.subspan(index * ProcArgument::kWords, ProcArgument::kWords);
    return {.name = entry[2],
            .types = InputTypes::FromBits((entry[0] & 0xFFFF) | entry[3] << 16),
            .source = static_cast<SourceKind>(entry[1] & 0xFF),
            .range = static_cast<uint8_t>(entry[1] >> 8)};
}

ProcArgument DecodeProcArgument(std::span<const uint32_t> words, size_t index, uint32_t worldVersion) {
    const size_t width = ProcArgumentWords(worldVersion);
    if (width == ProcArgument::kWords) return DecodeProcArgument(words, index);
    const auto entry = words.subspan(index * width, width);
    // These entries hold the type bits whole in the first word; the two-word ones have no name.
    return {.name = width > 2 ? entry[2] : kNoId,
            .types = InputTypes::FromBits(entry[0]),
            .source = static_cast<SourceKind>(entry[1] & 0xFF),
            .range = static_cast<uint8_t>(entry[1] >> 8)};
}

std::array<uint32_t, ProcArgument::kWords> EncodeProcArgument(const ProcArgument& argument) {
    const uint32_t types = argument.types.Bits();
    // Types 0x20001 become a first word of 1 and a last word of 2.
    return {types & 0xFFFF, uint32_t{argument.range} << 8 | ToUnderlying(argument.source), argument.name, types >> 16};
}

}  // namespace orvak
