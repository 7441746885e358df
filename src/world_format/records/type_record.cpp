#include "world_format/records/type_record.h"

#include "world_format/values/world_stream.h"

namespace orvak {
namespace {

// The version with which each field came, by the compiler's version...
constexpr uint32_t kLayerSince = 267;
constexpr uint32_t kWideFlagsSince = 306;
constexpr uint32_t kHardVarsSince = 306;
constexpr uint32_t kTypeFlagsSince = 307;
constexpr uint32_t kAnimateMovementSince = 318;
// ...and by `FeatureVersion`.
constexpr uint32_t kMaptextSince = 494;
constexpr uint32_t kTransformSince = 500;
constexpr uint32_t kMaptextPositionSince = 508;
constexpr uint32_t kColorMatrixSince = 509;
constexpr uint32_t kHighFlagsSince = 514;

/// In place of the type flags' byte: they follow as a whole word.
constexpr uint8_t kLongTypeFlags = 15;
/// In the sight byte: the whole word and two more fields follow.
constexpr uint8_t kLongSight = 0x80;

/// For a stretch of versions, compilers chose a type's fields by the client version that the world needs.
uint32_t FeatureVersion(const WorldFormat& format) {
    const bool byClient = format.worldVersion >= 494 && format.worldVersion <= 514;
    return byClient ? format.minClientVersion : format.minServerVersion;
}

template <size_t kCount>
void ReadOptionalFloats(std::optional<std::array<float, kCount>>& floats, WorldReader& reader) {
    if (reader.ReadU8() == 0) return;
    for (float& number : floats.emplace()) number = reader.ReadFloat();
}

template <size_t kCount>
void WriteOptionalFloats(const std::optional<std::array<float, kCount>>& floats, WorldWriter& writer) {
    writer.WriteU8(floats.has_value());
    if (!floats) return;
    for (const float number : *floats) writer.WriteFloat(number);
}

TypeFlags ReadTypeFlags(WorldReader& reader) {
    const uint8_t shortForm = reader.ReadU8();
    return TypeFlags::FromBits(shortForm == kLongTypeFlags ? reader.ReadU32() : shortForm);
}

void WriteTypeFlags(TypeFlags flags, WorldWriter& writer) {
    if (flags.Bits() < kLongTypeFlags) return writer.WriteU8(static_cast<uint8_t>(flags.Bits()));
    writer.WriteU8(kLongTypeFlags);
    writer.WriteU32(flags.Bits());
}

AppearanceFlags ReadAppearanceFlags(WorldReader& reader) {
    const uint32_t version = reader.format.worldVersion;
    uint64_t bits = version >= kWideFlagsSince ? reader.ReadU32() : reader.ReadU8();
    if (FeatureVersion(reader.format) >= kHighFlagsSince) bits |= uint64_t{reader.ReadU32()} << 32;

    auto flags = AppearanceFlags::FromBits(bits);
    if (version < kAnimateMovementSince && flags.Has(AppearanceFlag::kNoAnimateMovement)) SetAnimateMovement(flags, 0);
    return flags;
}

}  // namespace

TypeRecord ReadTypeRecord(WorldReader& reader) {
    const uint32_t version = reader.format.worldVersion;
    const uint32_t features = FeatureVersion(reader.format);
    TypeRecord type;
    for (uint32_t* id : {&type.path, &type.parent, &type.name, &type.desc, &type.icon, &type.iconState}) {
        *id = reader.ReadId();
    }
    type.dir = reader.ReadU8();
    if (version >= kTypeFlagsSince) type.typeFlags = ReadTypeFlags(reader);
    type.text = reader.ReadId();
    if (features >= kMaptextSince) {
        type.maptext = reader.ReadId();
        type.maptextWidth = reader.ReadU16();
        type.maptextHeight = reader.ReadU16();
    }
    if (features >= kMaptextPositionSince) {
        type.maptextX = reader.ReadI16();
        type.maptextY = reader.ReadI16();
    }
    type.suffix = reader.ReadId();
    type.flags = ReadAppearanceFlags(reader);
    for (uint32_t* id : {&type.verbs, &type.procs, &type.initProc, &type.overrides, &type.declarations}) {
        *id = reader.ReadId();
    }
    if (features >= kHighFlagsSince) type.extra = reader.ReadId();
    if (version >= kLayerSince) type.layer = reader.ReadFloat();
    if (features >= kTransformSince) ReadOptionalFloats(type.transform, reader);
    if (features >= kColorMatrixSince) ReadOptionalFloats(type.colorMatrix, reader);
    if (version >= kHardVarsSince) type.hardVars = reader.ReadId();
    return type;
}

void WriteTypeRecord(const TypeRecord& type, WorldWriter& writer) {
    const uint32_t features = FeatureVersion(writer.format);
    for (const uint32_t id : {type.path, type.parent, type.name, type.desc, type.icon, type.iconState}) {
        writer.WriteId(id);
    }
    writer.WriteU8(type.dir);
    WriteTypeFlags(type.typeFlags, writer);
    writer.WriteId(type.text);
    if (features >= kMaptextSince) {
        writer.WriteId(type.maptext);
        writer.WriteU16(type.maptextWidth);
        writer.WriteU16(type.maptextHeight);
    }
    if (features >= kMaptextPositionSince) {
        writer.WriteI16(type.maptextX);
        writer.WriteI16(type.maptextY);
    }
    writer.WriteId(type.suffix);
    writer.WriteU32(static_cast<uint32_t>(type.flags.Bits()));
    if (features >= kHighFlagsSince) writer.WriteU32(static_cast<uint32_t>(type.flags.Bits() >> 32));
    for (const uint32_t id : {type.verbs, type.procs, type.initProc, type.overrides, type.declarations}) {
        writer.WriteId(id);
    }
    if (features >= kHighFlagsSince) writer.WriteId(type.extra);
    writer.WriteFloat(type.layer);
    if (features >= kTransformSince) WriteOptionalFloats(type.transform, writer);
    if (features >= kColorMatrixSince) WriteOptionalFloats(type.colorMatrix, writer);
    writer.WriteId(type.hardVars);
}

MobTypeRecord ReadMobTypeRecord(WorldReader& reader) {
    MobTypeRecord mobType;
    mobType.type = reader.ReadId();
    mobType.key = reader.ReadId();
    const uint8_t shortForm = reader.ReadU8();
    if (shortForm & kLongSight) {
        mobType.sight = SightFlags::FromBits(reader.ReadU32() & ~uint32_t{kLongSight});
        mobType.seeInDark = reader.ReadU8();
        mobType.seeInvisible = reader.ReadU8();
    } else {
        mobType.sight = SightFlags::FromBits(shortForm);
        mobType.seeInvisible = mobType.sight.Has(SightFlag::kSeeInvisible);
    }
    return mobType;
}

void WriteMobTypeRecord(const MobTypeRecord& mobType, WorldWriter& writer) {
    writer.WriteId(mobType.type);
    writer.WriteId(mobType.key);
    const uint32_t sight = mobType.sight.Bits();
    if (sight < kLongSight && mobType.seeInDark == MobTypeRecord::kDefaultSeeInDark && mobType.seeInvisible == 0) {
        return writer.WriteU8(static_cast<uint8_t>(sight));
    }
    writer.WriteU8(static_cast<uint8_t>(sight | kLongSight));
    writer.WriteU32(sight | kLongSight);
    writer.WriteU8(mobType.seeInDark);
    writer.WriteU8(mobType.seeInvisible);
}

}  // namespace orvak
