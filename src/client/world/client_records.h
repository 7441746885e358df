#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/world/animation_chain.h"
#include "client/world/id_table.h"
#include "utils/containers/cid.h"
#include "utils/containers/flags.h"

// The records of the client's copy of the world: what the world has shown the player of its mobs, objs, areas, verbs
// and appearance lists. Each table of them (`ClientWorld`) owns its records; other parts of the client hold ids, not
// pointers, across anything that can handle a message, since a message may delete or replace any record.

namespace orvak::client {

/// A value that the world names by a reference type and an id: the entries of `vis_contents`.
struct ServerRef {
    enum Type : uint8_t { kTurf = 1, kObj = 2, kMob = 3, kArea = 4 };

    uint8_t type = 0;
    uint32_t id = kNoClientId;
    friend bool operator==(ServerRef, ServerRef) = default;
};

/// The two kinds of movable; the numbers are the reference types of the covering entries.
enum class MovableKind : uint8_t { kObj = 2, kMob = 3 };

enum class MovableFlag : uint32_t {
    kReleased = 0x1,
    kDataRequested = 0x2,  ///< The next request pass asks the world for it.
    kUndefined = 0x4,      ///< Made by a reset and not yet described.
    kInUse = 0x8,          ///< The state sweep's mark.
};
using MovableFlags = Flags<MovableFlag>;

/// What makes a movable's box or step fall between tiles.
enum class MotionFlag : uint32_t {
    kBoundsOffGrid = 0x1,
    kStepOffGrid = 0x2,
    kStepWasOffGrid = 0x4,
};
using MotionFlags = Flags<MotionFlag>;

inline constexpr uint16_t kNotOnMap = 0xFFFF;
inline constexpr uint8_t kSouth = 2;
inline constexpr uint32_t kNotCovering = 0xFFFFFFFF;

/// A mob or an obj: one layout for both. Its position, box and step are changed only through `ClientWorld`, which
/// keeps the spatial index of the map cells in step with them.
struct ClientMovable {
    explicit ClientMovable(uint32_t index) : index(index) {}

    uint32_t index;
    MovableKind kind = MovableKind::kObj;
    uint32_t appearance = kNoClientId;
    uint32_t flick = kNoClientId;
    uint32_t fallbackAppearance = kNoClientId;  ///< Shown while the current one is still a placeholder.
    int16_t pixelX = 0, pixelY = 0, pixelW = 0, pixelZ = 0;
    int16_t boundX = 0, boundY = 0;  ///< Within its tile, in pixels.
    int16_t boundWidth = 32, boundHeight = 32;
    int16_t stepX = 0, stepY = 0;
    float glideSize = 0;
    uint16_t x = kNotOnMap, y = 0, z = 0;
    uint32_t container = kNoClientId;  ///< The next object of its location's chain.
    uint16_t serial = 0;               ///< The world's generation of the id; 0 while unknown.
    float motion[4] = {};              ///< The glide offsets that the display consumes.
    int16_t previousStepX = 0, previousStepY = 0;
    /// Its tile before the last message that moved it, as the end of that message judges its glide by.
    uint16_t reconciledX = kNotOnMap, reconciledY = 0;
    /// Pixel moves of a message, not yet taken into `motion`.
    float pendingGlide[2] = {};
    MotionFlags motionFlags;
    uint32_t animationStartTick = 0;
    float animationStartTime = 0;
    uint32_t lastAppearanceChangeTick = 0xFFFFFFFF;
    uint32_t lastSeenTick = 0;
    uint32_t link = kNoClientId;      ///< Another movable of its kind that it is tied to.
    uint32_t backLink = kNoClientId;  ///< The movable tied to this one.
    float glideValue = 0;
    bool glideActive = false;
    float ownGlideSize = 4.0f;   ///< Pixels per server tick of its glide between tiles.
    uint32_t moveTick = 0;       ///< When it last stepped to another tile.
    uint8_t glideDirection = 0;  ///< The direction bits of its last step.
    bool onGlideList = false;
    uint32_t lastGlideTick = 0xFFFFFFFF;  ///< A movable glides once a tick, however often it is listed.
    float linger = 0;                     ///< Server ticks that it stays on the gliding list once its glide has ended.
    /// For SYNC_STEPS: the atom that it glides with, and that atom's tile less its own when it was taken.
    Cid leader;
    int8_t leaderDx = 0, leaderDy = 0;
    bool leaderValid = false;
    uint32_t leaderCheckTick = 0;
    uint32_t imageHead = kNoClientId;
    uint8_t dir = kSouth, derivedDir = kSouth, previousDir = kSouth;
    std::vector<ServerRef> visContents;
    uint32_t visContentsTick = 0;
    uint32_t particleSet = kNoClientId;
    AnimationChain animation;
    MovableFlags flags;
    uint32_t coveringSlot = kNotCovering;  ///< Its place in the world's covering index, while it has one.

    bool OnMap() const { return x != kNotOnMap; }
};

enum class AreaFlag : uint32_t {
    kNoAppearance = 0x3,
    kDataRequested = 0x2,  ///< The part of `kNoAppearance` that the request pass clears.
    kInUse = 0x4,
};
using AreaFlags = Flags<AreaFlag>;

struct ClientArea {
    explicit ClientArea(uint32_t index) : index(index) {}

    uint32_t index;
    uint32_t appearance = kNoClientId;
    uint32_t fallbackAppearance = kNoClientId;
    uint32_t imageHead = kNoClientId;
    uint32_t flick = kNoClientId;
    uint32_t animationStartTick = 0;
    float animationStartTime = 0;
    AnimationChain animation;
    AreaFlags flags = AreaFlag::kNoAppearance;
};

enum class VerbFlag : uint32_t {
    kReleased = 0x1,
    kAwaitingDefinition = 0x6,
    kDataRequested = 0x2,  ///< The part of `kAwaitingDefinition` that the request pass clears.
    kReferenced = 0x8,
};
using VerbFlags = Flags<VerbFlag>;

/// One argument of a verb as its definition gives it.
struct ClientVerbArgument {
    uint32_t typeMask = 0;
    uint8_t range = 0;
    uint8_t source = 0;
    std::vector<std::string> choices;
};

/// A verb, as message 17 defines it.
struct ClientVerb {
    explicit ClientVerb(uint32_t id) : id(id) {}

    uint32_t id;
    std::string name;
    std::string description;
    /// None when the world gave the verb no category: it is left out of the player's verb lists.
    std::optional<std::string> category;
    uint8_t sourceRange = 0;
    uint8_t sourceKind = 0;
    uint32_t verbFlags = 0;
    uint8_t level = 255;
    std::vector<ClientVerbArgument> arguments;
    VerbFlags flags = VerbFlag::kAwaitingDefinition;
};

enum class ImageFlag : uint32_t {
    kNeedsSync = 0x1,
    kReplacePending = 0x2,
    kDeletePending = 0x4,
    kParked = 0x8,  ///< On the list of images whose atom is not known.
};
using ImageFlags = Flags<ImageFlag>;

/// An image that the world attached to an atom, on the list of that atom in the order of creation.
struct ClientImage {
    explicit ClientImage(uint32_t id) : id(id) {}

    uint32_t id;
    uint32_t appearance = kNoClientId;
    uint32_t pendingAppearance = kNoClientId;
    uint32_t flick = kNoClientId;
    Cid location;
    Cid pendingLocation;
    std::vector<ServerRef> visContents;
    uint32_t animationStartTick = 0;
    float animationStartTime = 0;
    /// What a world that queues its images has changed, until the next sync.
    std::vector<ServerRef> pendingVisContents;
    uint32_t pendingStartTick = 0;
    float pendingStartTime = 0;
    uint32_t sortKey = 0;  ///< The order of creation.
    uint32_t next = kNoClientId, previous = kNoClientId;
    AnimationChain animation;
    ImageFlags flags;
};

/// A missile on its way to its target; it flies a tile at a time, or at its appearance's glide size.
struct ClientMissile {
    Cid target;
    uint32_t appearance = kNoClientId;
    float x = 0, y = 0;  ///< In tiles.
    uint8_t dir = kSouth, derivedDir = kSouth;
    int16_t targetX = 0, targetY = 0;  ///< Where the target last stood.
    uint32_t createdTick = 0;
    float createdTime = 0;
};

enum class AppearanceListFlag : uint8_t {
    kDataRequested = 0x2,
    kAwaitingContents = 0x3,
    kMarkUsed = 0x4,  ///< Its appearances are marked in use when its contents arrive.
};
using AppearanceListFlags = Flags<AppearanceListFlag>;

/// The appearances of a cell's turf beyond the first, as message 104 lists them.
struct AppearanceList {
    explicit AppearanceList(uint32_t id) : id(id) {}

    uint32_t id;
    std::vector<uint32_t> appearances;
    AppearanceListFlags flags = AppearanceListFlag::kAwaitingContents;
};

}  // namespace orvak::client
