#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/world/client_world.h"
#include "utils/containers/cid.h"
#include "world_format/values/value_tag.h"

// What the command parser, the mouse code and the display ask of a `Cid`: where it stands, how it looks, what it is
// called, and its text form in the reference syntax "[0x...]". All read the world's tables and change nothing.

namespace orvak::client {

struct CidCoords {
    uint16_t x = 0, y = 0, z = 0;
    friend bool operator==(CidCoords, CidCoords) = default;
};

/// A turf by map index, or a mob or obj on a turf; nothing for anything else, or while the map's size is unknown.
std::optional<CidCoords> GetCidCoords(const ClientWorld& world, Cid cid);
/// Also true for the two kinds of turf reference when they name one tile.
bool CidsEqual(const ClientWorld& world, Cid a, Cid b);
/// Whether the list holds the object, a turf matched by its place however either names it.
bool CidListContains(const ClientWorld& world, const std::vector<Cid>& list, Cid cid);
/// The appearance shown for it, and in `fallback` the one shown while that is a placeholder; none when unknown.
uint32_t GetCidAppearance(ClientWorld& world, Cid cid, uint32_t* fallback = nullptr);
/// The turf appearance of a cell, with its fallback and the cell's area in the outputs that are given; none (and none
/// in both outputs) without a cell, or unless `all` or SEE_TURFS asks for turfs.
uint32_t GetCellTurfAppearance(const MapCell* cell, uint32_t* fallback, bool all, uint32_t sightFlags,
                               uint32_t* area = nullptr);
/// The look whose name and suffix a player sees for an atom: that of the first image on it that overrides it with a
/// name of its own, else its appearance, or the fallback of a placeholder that has no name yet. Null for none.
const ClientAppearance* NamingAppearance(ClientWorld& world, Cid cid);
/// The name that a player sees: a verb's name, an appearance's, or the text itself.
std::string ClientGetCidName(ClientWorld& world, Cid cid);
/// The suffix of the look that gives the name.
std::string GetCidSuffix(ClientWorld& world, Cid cid);
/// The defined look of an object: its appearance, or its fallback while that is a placeholder; null for neither.
const ClientAppearance* DefinedLookOf(ClientWorld& world, Cid cid);
/// Whether things may be dropped on the object.
bool CidIsDropZone(ClientWorld& world, Cid cid);
/// The object's mouse_opacity; 0 when it has no defined look.
uint8_t GetCidMouseOpacity(ClientWorld& world, Cid cid);
/// A turf's place in the whole map; nothing for anything else, or for a turf off the map.
std::optional<uint32_t> TurfMapIndex(const ClientWorld& world, Cid cid);
/// The reference text of a world value: "[0x" and hexadecimal digits of (tag << 24 | index), or the long form
/// "[0x%x%08x]" for an index of 24 bits or more. A whole number or a number is written as it reads; a literal text
/// (which indexes `literalTexts`, the texts of whoever made it) between double quotes with the script's escapes.
/// "null" for anything else.
std::string CidToRef(const ClientWorld& world, Cid cid, std::span<const std::string> literalTexts = {});
/// What `CidToEmbeddedDotNum` gives for a reference that the world cannot be told of this way.
inline constexpr uint32_t kNoEmbeddedDotNum = 0xFFFFFFFF;
/// The number by which a name's index suffix ("sword.0x2000005") picks one object: the value's tag in the top byte
/// and its index in the low 24 bits, the form in which the world matches it. Only mobs, objs, areas and turfs have
/// one; anything else is reported as a fault and gives `kNoEmbeddedDotNum`.
uint32_t CidToEmbeddedDotNum(const ClientWorld& world, Cid cid);
/// The inverse of `CidToRef` for the tags that a player may type; nothing for any other text.
std::optional<Cid> RefTextToCid(std::string_view text);
/// The kind of `Cid` for a value's tag; null for tags that the client does not refer to.
Cid RefTagToCid(ValueTag tag, uint32_t index);
/// Where the client last saw the object: the turf under a mob or obj (by coordinates on the view's level, else by map
/// index), the player for what the player holds, and the view's location for what is directly in it and for the turfs
/// on the view's level. Null for anything else.
Cid ClientGetCidLoc(const ClientWorld& world, Cid cid);
/// A turf on the view's level by coordinates, or by map index on another; null for negative coordinates.
Cid MakeTurfCidForCoords(const ClientWorld& world, int x, int y, int z);
/// Whether a verb argument of that type mask may be it.
bool CidMatchesTypeMask(Cid cid, uint32_t mask, bool strict);
/// A mob that the client knows nothing of yet, or only as a placeholder.
bool IsMobUndefined(ClientWorld& world, uint32_t index);

}  // namespace orvak::client
