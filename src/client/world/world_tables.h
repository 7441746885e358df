#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "client/world/appearance_table.h"
#include "client/world/client_records.h"
#include "client/world/id_table.h"
#include "utils/containers/cid.h"

// The tables of the client's copy of the world, with the counters, versions and session values that every part of
// it reads: `ClientWorld` builds the rest (images, missiles, the map, glides, the sweep) on them.

namespace orvak::client {

/// What the connection learned of the world's program at login, and the world's own versions from message 59.
struct ServerVersions {
    uint32_t version = 0;       ///< Of the server program: the gate of most layouts.
    uint32_t build = 0;         ///< From message 59.
    uint32_t worldVersion = 0;  ///< The version that the world was compiled with.
    bool wideIds = false;       ///< Ids of records come in 32 bits, else 16.
    bool wideVerbIds = false;

    /// From this version on, mobs and objs come with their serial.
    static constexpr uint32_t kSerialsSince = 447;
    bool HasSerials() const { return version >= kSerialsSince; }
    /// Before this version, the world's image messages only queue their changes, which take effect together at the
    /// points where it says that its atoms are in step with them.
    static constexpr uint32_t kImagesAtOnceSince = 510;
    bool QueuesImages() const { return version < kImagesAtOnceSince; }
};

/// The world's icon size and the shape of its map, from message 200.
struct TileGeometry {
    enum Format : uint16_t { kTopDown = 0, kIsometric = 1, kSide = 2 };
    static constexpr uint16_t kNotNativeSize = 0x8000;

    uint16_t iconWidth = 32;
    uint16_t iconHeight = 32;
    uint16_t tileHeight = 32;  ///< The icon height, or the icon width on isometric and side maps.
    uint16_t defaultStepSize = 32;
    uint16_t format = kNotNativeSize;
};

/// The sight flags of the view message, by the names that the game language gives them.
enum SightFlag : uint32_t {
    kBlind = 0x1,
    kSeeInvisibleAll = 0x2,
    kSeeMobs = 0x4,
    kSeeObjs = 0x8,
    kSeeTurfs = 0x10,
    kSeeSelf = 0x20,
    kSeePixels = 0x100,
    kSeeThrough = 0x200,
    kSeeBlackness = 0x400,
    kSeeInfrared = 0x10000,
};

/// The x of a tile of the view that the world has not told yet.
inline constexpr uint16_t kUnknownTile = 0xFFFF;

/// What the world's eye and view messages say of how the player looks: kept for the display and the commands.
struct ViewState {
    /// The tile from which ranges and views are counted, unknown until the eye's first message.
    uint16_t sightX = kUnknownTile, sightY = kUnknownTile;
    uint16_t centreX = 5, centreY = 5;  ///< The tile at the view's centre.
    /// The eye's perspective centre, unknown until the eye's first message.
    uint16_t viewerX = kUnknownTile, viewerY = kUnknownTile;
    uint16_t viewWidth = 11, viewHeight = 11;
    uint16_t paddedWidth = 11, paddedHeight = 11;
    uint16_t margins[4] = {1, 1, 1, 1};  ///< Left, bottom, right and top.
    Cid eye = MakeMobCid(kNoClientId);
    bool eyeIsPlayer = true;
    uint8_t eyeMode = 0;
    uint64_t viewerFlags = 0;
    float firstGlide = 0, secondGlide = 32.0f, fallbackGlide = 4.0f;
    uint32_t sightFlags = 0;
    uint8_t seeInDark = 0, seeInvisible = 0;
    int16_t viewerOffsets[4] = {};
    uint16_t clientPixels[2] = {};
    uint16_t viewShift[4] = {};
    int16_t edgeLimit[4] = {};  ///< In tiles.
    Cid area;                   ///< The area that holds the player.
    uint8_t direction = 1;      ///< North up.
    uint8_t facing = 1;         ///< The cardinal direction that the map is turned to, from `direction`.
};

/// Ids of atoms that some list of the session holds.
struct SessionLists {
    std::vector<uint32_t> areaMobs, areaObjs;      ///< Directly in the player's area.
    std::vector<uint32_t> playerMobs, playerObjs;  ///< In the player's contents.
    std::vector<uint32_t> ownMobs;                 ///< The mobs that belong to this client.
    std::vector<Cid> screen;                       ///< The screen objects, in order.
    std::vector<Cid> panels;                       ///< The objects that the stat panels show.

    void Clear() { *this = {}; }
};

/// The records of the world by the world's ids, and the values that describe the session they belong to. Part of
/// `ClientWorld`, whose operations keep them consistent; see there for the lifetime of records. Client thread only.
class WorldTables {
public:
    // Counters and flags.

    uint32_t tick = 0;
    float time = 0;
    bool redraw = false;
    bool mapChanged = false;
    bool pendingRequest = false;  ///< Something is wanted of the world; the next request pass asks for it.
    bool displayChanged = false;
    bool viewChanged = false;
    /// A batch of the map's mobs or objs goes on in the next message: the map is half way through an update.
    bool mapUpdating = false;
    /// A whole update of the map has come since the view was last set up; until then there is nothing to draw.
    bool mapReady = false;
    /// Counts the ticks that found the map changed (`redraw` or `displayChanged` taken, or animations live): a
    /// display list built at the same count, with neither flag set since, would come out as the last one did.
    uint32_t displayChanges = 0;
    /// Display lists built: each frame of a map control, and each picture of a single object.
    uint32_t framesBuilt = 0;
    ServerVersions server;
    TileGeometry geometry;
    uint32_t clientTicksPer100ms = 1;  ///< From message 55; the sweep's keep times scale with it.
    /// From message 55: how long a movable stays gliding after its glide is over, and how often it counts as moving.
    uint32_t serverTicksPer100ms = 1;
    uint32_t playerMob = kNoClientId;
    uint32_t verbOwner = kNoClientId;
    SessionLists lists;
    ViewState view;
    /// The animation of the client's own screen.
    AnimationChain viewAnimation;
    /// Where the window stood before its last move; nothing while it stands nowhere.
    bool windowPlaced = false;
    /// The new cells of the last window message, in the cell walk, for the area and list messages that follow it.
    std::vector<std::pair<uint16_t, uint16_t>> newCells;
    bool areaPassArmed = false;
    bool listPassArmed = false;

    // Tables.

    IdTable<ClientMovable>& Movables(MovableKind kind) { return kind == MovableKind::kMob ? mobs : objs; }
    ClientMovable* GetMovable(MovableKind kind, uint32_t index) { return Movables(kind).Get(index); }
    const ClientMovable* GetMovable(MovableKind kind, uint32_t index) const {
        return (kind == MovableKind::kMob ? mobs : objs).Get(index);
    }
    ClientMovable* GetMob(uint32_t index) { return mobs.Get(index); }
    ClientMovable* GetObj(uint32_t index) { return objs.Get(index); }
    ClientArea* GetArea(uint32_t index) { return areas.Get(index); }
    ClientVerb* GetVerb(uint32_t id) { return verbs.Get(id); }
    AppearanceList* GetAppearanceList(uint32_t id) { return appearanceLists.Get(id); }
    AppearanceTable& Appearances() { return appearances; }
    const AppearanceTable& Appearances() const { return appearances; }
    IdTable<ClientArea>& Areas() { return areas; }
    IdTable<ClientVerb>& Verbs() { return verbs; }
    IdTable<AppearanceList>& AppearanceLists() { return appearanceLists; }

protected:
    IdTable<ClientMovable> mobs;
    IdTable<ClientMovable> objs;
    IdTable<ClientArea> areas;
    IdTable<ClientVerb> verbs;
    IdTable<AppearanceList> appearanceLists;
    IdTable<ClientImage> images;
    AppearanceTable appearances;
};

}  // namespace orvak::client
