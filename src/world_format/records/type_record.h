#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "utils/containers/flags.h"
#include "world_format/records/appearance_flags.h"
#include "world_format/values/direction.h"
#include "world_format/values/ids.h"

namespace orvak {

class WorldReader;
class WorldWriter;

/// `_qx_interface`: the built-in behaviour that a type's instances have.
enum class TypeFlag : uint32_t {
    kDatum = 0x1,
    kAtom = 0x2,
    kMovable = 0x4,
    kCgiRequest = 0x8,  ///< Never declared: set at run time on the object through which a CGI world sees its request.
    kSound = 0x20,
    kImage = 0x40,
    kZipArchive = 0x80,
    kIcon = 0x100,
    kRscFile = 0x200,
    kMatrix = 0x400,
    kDatabase = 0x1000,
    kRegex = 0x2000,
    kSpecial = 0x4000,
    kWrapper = 0x8000,
};

using TypeFlags = Flags<TypeFlag>;

/// The second word of each pair in a type's declaration list.
enum class VarFlag : uint32_t {
    kGlobal = 0x1,  ///< Constants have it too.
    kConst = 0x2,
    kTmp = 0x4,
};

using VarFlags = Flags<VarFlag>;

/// A type as the world file holds it: only what the type itself declares.
struct TypeRecord {
    StringId path = kNoId;
    TypeId parent = kNoId;
    StringId name = kNoId;
    StringId desc = kNoId;
    ResourceId icon = kNoId;
    StringId iconState = kNoId;
    uint8_t dir = kSouth;
    TypeFlags typeFlags = TypeFlag::kDatum;
    StringId text = kNoId;
    StringId maptext = kNoId;
    uint16_t maptextWidth = 0;
    uint16_t maptextHeight = 0;
    int16_t maptextX = 0;
    int16_t maptextY = 0;
    StringId suffix = kNoId;
    AppearanceFlags flags;
    IdArrayId verbs = kNoId;  ///< Proc ids.
    IdArrayId procs = kNoId;  ///< Proc ids.
    ProcId initProc = kNoId;
    IdArrayId overrides = kNoId;     ///< Keyed values, by var definition id.
    IdArrayId declarations = kNoId;  ///< Pairs of a var definition id and its `VarFlags`.
    IdArrayId extra = kNoId;         ///< Carried by newer files; means nothing yet.
    float layer = -1.0f;
    std::optional<std::array<float, 6>> transform;  ///< a to f.
    std::optional<std::array<float, 20>> colorMatrix;
    IdArrayId hardVars = kNoId;  ///< Keyed values, by name id: the built-in vars that have no field here.

    friend bool operator==(const TypeRecord&, const TypeRecord&) = default;
};

TypeRecord ReadTypeRecord(WorldReader& reader);
void WriteTypeRecord(const TypeRecord& type, WorldWriter& writer);

/// A mob's `sight`, with `see_infrared` above it.
enum class SightFlag : uint32_t {
    kBlind = 0x1,
    kSeeInvisible = 0x2,
    kSeeMobs = 0x4,
    kSeeObjs = 0x8,
    kSeeTurfs = 0x10,
    kSeeSelf = 0x20,
    kSeeInfra = 0x40,
    kSeePixels = 0x100,
    kSeeThrough = 0x200,
    kSeeBlackness = 0x400,
    kSightVar = 0xFFFF,  ///< All that the var `sight` holds.
    kSeeInfraredVar = 0x10000,
};

using SightFlags = Flags<SightFlag>;

/// What a mob type has beyond its `TypeRecord`.
struct MobTypeRecord {
    static constexpr uint8_t kDefaultSeeInDark = 2;

    TypeId type = kNoId;
    StringId key = kNoId;
    SightFlags sight;
    uint8_t seeInDark = kDefaultSeeInDark;
    uint8_t seeInvisible = 0;

    friend bool operator==(const MobTypeRecord&, const MobTypeRecord&) = default;
};

MobTypeRecord ReadMobTypeRecord(WorldReader& reader);
void WriteMobTypeRecord(const MobTypeRecord& mobType, WorldWriter& writer);

}  // namespace orvak
