#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "client/world/client_world.h"
#include "utils/containers/cid.h"

// Who may be the source of a verb and which atoms an argument may name: the reach of a source setting, the distance of
// an atom from the player in tiles, and the order of candidates by name and nearness. All read the client's copy of
// the world and change nothing but the caches they are named with.

namespace orvak::client {

/// Where a verb's source or an argument's value may come from: a type mask, a range byte and a source kind.
struct SourceSetting {
    uint32_t typeMask = 0;
    uint8_t range = 0;
    uint8_t source = 0;
};

/// The source kinds that the world's own enumeration lacks.
inline constexpr uint8_t kSourceChoices = 129;  ///< One of the argument's own choice texts.

/// Tiles from the player on each axis, with three marked values.
struct TileDistance {
    int16_t dx = 0, dy = 0;
    friend bool operator==(TileDistance, TileDistance) = default;
};
inline constexpr TileDistance kHeld{-1, -1};
inline constexpr TileDistance kAtPlayer{0, 0};
inline constexpr TileDistance kOutOfReach{127, 127};

/// The first and last column and row that something covers.
struct TileBox {
    int16_t x1 = -1, y1 = -1, x2 = -1, y2 = -1;
};

/// The `Cid` of the client itself, the source of the verbs that the client object has.
inline constexpr Cid kClientObjectCid{CidKind::kClientObject, Cid::kNoIndex};

bool CidMatchesVerbSource(ClientWorld& world, Cid cid, const SourceSetting& setting);
bool IsVerbSourceVisible(ClientWorld& world, Cid cid);
bool IsInVerbRange(ClientWorld& world, Cid cid, uint32_t sightFlags, int8_t minimum, uint8_t range);
void GetMovableTileBox(ClientWorld& world, Cid cid, TileBox& box);
bool IsAtomSeenAtTile(ClientWorld& world, Cid cid, uint16_t x, uint16_t y, uint32_t sightFlags);
TileDistance GetCidDistance(ClientWorld& world, Cid cid, uint32_t sightFlags, const TileBox& reference);
/// The larger axis distance, from the sight position.
int8_t GetCidOrderDistance(ClientWorld& world, Cid cid, uint32_t sightFlags);
/// By how well their names match the text, the nearer first among equal names; equal entries keep their order.
void SortCidsByName(ClientWorld& world, std::string_view text, std::span<Cid> cids);

/// Where the player is: the turf under the player's mob, or the view's location when the mob is directly in it.
Cid ClientGetPlayerLoc(ClientWorld& world);
bool AppearanceHasVerb(ClientWorld& world, uint32_t appearance, uint32_t verb);
bool CidListsVerb(ClientWorld& world, Cid cid, uint32_t verb);
SourceSetting GetVerbSourceSetting(ClientWorld& world, Cid candidate);
bool IsVerbAccessible(ClientWorld& world, uint32_t verb);
/// The atoms that list the verb, whose name the text names (an empty text names all) and that the verb may come
/// from; at most `maximum` of them (0 for no limit).
std::vector<Cid> FindVerbSources(ClientWorld& world, std::string_view text, bool partial, uint32_t verb,
                                 size_t maximum);
Cid FindVerbSource(ClientWorld& world, uint32_t verb);
/// Whether the candidate can be run from anything that the client sees; anything but a verb can.
bool HasVerbSource(ClientWorld& world, Cid candidate);
/// 1 when the first is the better source, -1 when the second is, 0 for a tie.
int CompareVerbSources(ClientWorld& world, Cid a, Cid b);

}  // namespace orvak::client
