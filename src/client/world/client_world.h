#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "client/world/cell_effects.h"
#include "client/world/flicks.h"
#include "client/world/glides_view.h"
#include "client/world/icon_animations.h"
#include "client/world/id_table.h"
#include "client/world/map_cells.h"
#include "client/world/state_sweep.h"
#include "client/world/world_tables.h"
#include "utils/containers/cid.h"

namespace orvak::client {

/// The client's copy of what the world has shown it: the movables, areas, verbs, appearances, appearance lists and
/// the map cells with their spatial index, the counters that animations run on, and the flags that ask for a redraw
/// or for the next request pass. One lives in the client core for the life of the client; the message handlers fill
/// it, the display and the command parser read it, and the state sweep bounds it.
///
/// Records are owned by their tables and found by the world's ids. A pointer handed out is good until the next call
/// that can delete or move records (a message handler, `sweep.Run`, a window move): keep ids or coordinates across
/// those. Client thread only.
class ClientWorld : public WorldTables {
public:
    ClientWorld();

    /// The movable, made when there is none; a known one named with another non-zero serial is made anew. Null for
    /// an id that cannot be stored.
    ClientMovable* CreateMovable(MovableKind kind, uint32_t index, uint16_t serial);
    /// Creates or updates the movable and gives it the appearance.
    ClientMovable* SetMovableAppearance(MovableKind kind, uint32_t index, uint16_t serial, uint32_t appearance);
    /// Marks the movable seen; with another serial it is made anew, and unless `keepMissing` a missing one is made
    /// as an empty record that asks the world for its data.
    ClientMovable* TouchMovable(MovableKind kind, uint32_t index, uint16_t serial, bool keepMissing);
    void ResetMovable(MovableKind kind, uint32_t index);
    /// Deletes the record, and has the movables on the map checked a few ticks later.
    void DeleteMovable(MovableKind kind, uint32_t index);
    /// Once a tick: a few ticks after a deletion, every movable on the map that its cell's list leaves out of any
    /// chain is asked of the world again.
    void RecheckMovablesOnMap();
    /// Told of each movable as it is deleted, so that what the display keeps of it goes with it; nothing by default.
    std::function<void(MovableKind kind, uint32_t index)> movableDeleted;

    ClientArea* SetAreaAppearance(uint32_t index, uint32_t appearance);
    void DeleteArea(uint32_t index);
    ClientVerb* GetOrCreateVerb(uint32_t id);
    void ReferenceVerb(uint32_t id);
    AppearanceList* GetOrCreateAppearanceList(uint32_t id);

    /// Every appearance id that a message names passes here: a missing one becomes a placeholder that is asked for.
    void ReferenceAppearance(uint32_t id);
    /// The appearance of a movable, or its fallback while that one is a placeholder.
    uint32_t ShownAppearance(const ClientMovable& movable) const;

    // Images: each is on the list of its atom, or parked until that atom is known.

    ClientImage* GetImage(uint32_t id) { return images.Get(id); }
    IdTable<ClientImage>& Images() { return images; }
    /// Makes or changes an image and attaches it to the atom at `location`; for a world that queues its images, the
    /// change waits for `RunImageSync`.
    ClientImage* ShowImage(uint32_t id, uint32_t appearance, Cid location, bool create);
    void DeleteImage(uint32_t id);
    /// The objects that an image shows within it, at once or with its next sync as `ShowImage`.
    void SetImageContents(ClientImage& image, std::vector<ServerRef> contents);
    /// Puts `list` in place of a visual-contents list, keeping the counts of the map cells that such lists name.
    void ReplaceVisContents(std::vector<ServerRef>& held, std::vector<ServerRef> list);
    /// The world's atoms are in step with its images: the queued changes take effect, and parked images whose atoms
    /// have become known are attached.
    void RunImageSync();
    /// The head of the image list of an atom; null for one that has no list (a turf without a cell).
    uint32_t* ImageListOfCid(Cid location);
    /// Attaches the parked images whose atoms have become known.
    void AttachParkedImages();
    /// The images on a list, in their order.
    std::vector<uint32_t> ImagesOn(uint32_t head) const;
    uint32_t ParkedImages() const { return parkedHead; }

    // Missiles.

    /// A missile from a tile to a target (or to the end tile when it has none); null when it cannot be stored.
    ClientMissile* CreateMissile(uint32_t appearance, uint16_t x, uint16_t y, Cid target, uint16_t endX, uint16_t endY);
    /// Moves every missile once; those that arrive or leave the window go.
    void StepMissiles();
    size_t MissileCount() const;
    const std::vector<std::optional<ClientMissile>>& Missiles() const { return missiles; }

    // Geometry of movables: each change leaves the spatial index in step.

    void MoveMovable(ClientMovable& movable, uint16_t x, uint16_t y, uint16_t z);
    /// Moves a movable to a tile as a step of the world's, which it then glides: it is drawn from where it was and
    /// shifts towards the new tile over the next ticks. Whether it glides.
    bool StepGlide(ClientMovable& movable, uint16_t x, uint16_t y, uint16_t z);
    /// Takes it off the map, to no place, with its box and step back to the defaults.
    void TakeOffMap(ClientMovable& movable);
    void SetBounds(ClientMovable& movable, int16_t x, int16_t y, int16_t width, int16_t height);
    void SetStep(ClientMovable& movable, int16_t x, int16_t y, float glideSize);
    void SetPixelOffsets(ClientMovable& movable, int16_t x, int16_t y, int16_t w, int16_t z);
    /// Turns the movable to `dir`. Where pixels are the world's steps, a turn ends the glide under way (the view's
    /// pending shift too, for the player's own mob), except for a SLIDE_STEPS look and for a turn that an icon of
    /// fewer than 8 directions shows as no turn, since the old and new directions share a bit.
    void SetDir(ClientMovable& movable, uint8_t dir);

    // Glides. See glides.cpp.

    /// How steps glide, as the display effects and the world decide.
    enum GlideRule : uint8_t { kTileGliding = 1, kPixelRules = 2, kTileMovement = 4 };
    uint8_t glideRules = kTileGliding;
    /// Advances every glide by `serverTicks`, the time since the last step in ticks of the world.
    void StepGlides(float serverTicks);
    void AddGlidingAtom(Cid atom);
    std::span<const Cid> GlidingAtoms() const { return gliding; }
    /// Asks the next glide step to find again the leaders of the SYNC_STEPS atoms. See sync_leaders.cpp.
    bool relinkRequest = false;
    /// Gives each gliding SYNC_STEPS atom the atom that it glides with, keeping a leader that is still in place.
    void ResolveSyncLeaders();
    static constexpr int kLeaderDepth = 100;
    /// Takes what the pixel moves of the message just read mean for each glide: a step glides on, a jump or an
    /// arrival from nowhere is drawn in place at once. Runs at the end of every message that moves mobs or objs.
    void ReconcileGlides();
    /// Every glide ends at once, the view's too: for a new world, and when the view goes to another level.
    void ResetMovableMotion();

    // The view's glides. See glides_view.cpp.

    ViewGlide viewGlide;
    /// The glide step of a tick at `nowMilliseconds`: its length in ticks of the world is the time since the last
    /// step, or `firstFactor` for the first step after the clock was reset.
    void GlideStep(double nowMilliseconds, float serverTickMilliseconds, float firstFactor);
    void ResetGlideClock();
    /// Where the eye wants the view, within the range in which the world lets it move.
    EyeTarget ComputeEyeTarget();
    /// The shift, in the list's pixels, by which the map is drawn while the view glides: (0, 0) without a view.
    std::pair<int16_t, int16_t> ViewDrawingOffset() const;
    /// The view as it was before a view message changed it.
    struct ViewBefore {
        uint16_t centreX, centreY, viewerX, viewerY;
        uint16_t shiftX, shiftY, shiftZ;
    };
    ViewBefore SnapshotView() const {
        return {view.centreX,      view.centreY,      view.viewerX,     view.viewerY,
                view.viewShift[0], view.viewShift[1], view.viewShift[3]};
    }
    /// A view message moved the view: its centre and the perspective centre glide from where they were, and in a
    /// pixel world the change of its pixel offset waits for `ReconcileGlides`. `eyeFollowsBoth`: the view follows
    /// the eye on both axes; without `glideSent` the view glides at the eye atom's own glide size.
    void ViewMoved(const ViewBefore& before, bool eyeFollowsBoth, bool glideSent);
    void SetViewDirection(uint8_t direction);
    /// False with (0, 0) while the position is unknown.
    bool GetViewCentre(uint16_t& x, uint16_t& y) const;
    bool GetPerspectiveCentre(uint16_t& x, uint16_t& y) const;
    bool GetSightPosition(uint16_t& x, uint16_t& y) const;
    /// The session setup's word that the player sees from the view's centre, not from the sight position: the
    /// view's sight, the reach of infrared and the player's own light go by it. Kept across a cleared client.
    bool sightFromViewCentre = false;
    ClientMovable* MovableOf(Cid atom);
    static Cid MovableCid(const ClientMovable& movable) {
        return movable.kind == MovableKind::kMob ? MakeMobCid(movable.index) : MakeObjCid(movable.index);
    }
    bool SyncsSteps(const ClientMovable& movable) const;
    /// How well `candidate` would lead `atom`: 0 not at all, 3 best.
    int LeaderScore(Cid atom, const ClientMovable& movable, Cid candidate);
    Cid FindLeader(Cid atom, const ClientMovable& movable);
    void SetLeader(ClientMovable& movable, Cid leader);
    bool LeaderStillAdjacent(ClientMovable& movable);
    /// The glide offsets that keep `movable` where it was beside its leader.
    bool OffsetsFromLeader(const ClientMovable& movable, float& dx, float& dy, float& glideSize);

    // The map.

    uint16_t mapWidth = 0, mapHeight = 0;  ///< 0 while unknown.
    /// A new size of the map: images anchored to turfs by their place on the map keep their tiles, or lose them when
    /// the map no longer holds them.
    void SetMapSize(uint16_t width, uint16_t height);
    ViewWindow window;
    MapCellGrid& Grid() { return grid; }
    const MapCellGrid& Grid() const { return grid; }
    SideCells& Side() { return side; }

    /// The cell of a tile, or null when the client knows nothing of it.
    MapCell* GetMapCell(uint16_t x, uint16_t y, uint16_t z);
    /// The tile of a turf that the world names by its place on the whole map; nothing while the map's size is unknown.
    std::optional<std::array<uint16_t, 3>> TileOfMapIndex(uint32_t index) const;
    /// The cell of such a turf; `add` makes it when it lies outside the window.
    MapCell* CellAtMapIndex(uint32_t index, bool add = false);
    MapCell* FindOrAddMapCell(uint16_t x, uint16_t y, uint16_t z);
    /// Gives the cell a turf appearance as a map message does: the old one becomes the fallback when defined.
    void SetTurf(MapCell& cell, uint32_t appearance);
    void ApplyCellChange(MapCell& cell, const CellChange& change);
    /// The changes of one message, for cells outside the window; those inside it are applied at once.
    void MergeCellChanges(std::span<CellChange> changes);

    /// The storage for a window of that size.
    void ResizeWindowStorage(uint16_t width, uint16_t height, bool keep);
    /// Moves the window to a new origin and level, keeping every cell on its tile.
    void MoveViewWindow(uint16_t x, uint16_t y, uint16_t z);
    /// Brings side cells that now lie in the window into it, and drops empty ones.
    void MergeSideCellsIntoWindow();
    void ClearView();

    /// Enters and leaves the cells that the movable's box covers.
    void PlaceMovable(MovableKind kind, uint32_t index);
    void UnplaceMovable(MovableKind kind, uint32_t index);
    void ClearSpatialIndex();
    /// Empties the covering index, and tells each movable in it that it has no place there any more.
    void ForgetCoveringIndex();
    void RebuildCoveringEntries();
    std::span<const CoveringEntry> CoveringIndex() const { return coveringIndex; }
    /// Lists every mob (or obj) that stands on a turf in its cell's list, tied ones after what they are tied to.
    void RebuildCellLists(MovableKind kind);

    // The state sweep. See state_sweep.h.

    StateSweep sweep{*this};

    /// The directions that an appearance's icon has (1, 4 or 8), cached in the record; -1 for a missing or
    /// placeholder appearance and for an icon that is not known. One with overlays or underlays counts as 8.
    int8_t GetAppearanceDirCount(uint32_t id);
    /// The one kind of memory that the front end reports which the sweep counts.
    static constexpr uint8_t kSweptMemoryKind = 1;
    /// Memory that the front end reports: only `kSweptMemoryKind` counts.
    void ClientUsingMemory(uint8_t kind, bool freeing, uint32_t bytes);

    // Icon animations and flicks. See icon_animations.cpp and flicks.cpp.

    /// The icon resources that animations and flicks read; none by default.
    IconResources* iconResources = nullptr;
    IconAnimations iconAnimations;
    FlickTable flicks;
    /// The client's own effects, which map cells list among their contents.
    EffectTable effects;
    /// One tick of icon animation: movies to the client time, then the flicks.
    void StepIconAnimations(bool animateIcons);

    // Lifetime.

    /// Frees every record and table, as for a new world.
    void ClearWorldState();
    /// Returns the session's values to their defaults, as when a connection starts or ends.
    void ResetClientWorld();

private:
    /// Counts the ticks since a movable was deleted; 0 while no check is due.
    uint8_t recheckCountdown = 0;
    struct TileRange {
        int firstX, lastX, firstY, lastY;
    };
    bool CoveredTiles(const ClientMovable& movable, TileRange& range) const;
    void CoverTiles(const ClientMovable& movable, CoveringEntry entry);
    void SaveCellToSide(MapCell& cell, uint16_t x, uint16_t y, uint16_t z);
    void SaveWindowToSide(uint16_t originX, uint16_t originY, uint16_t z);
    void StashWindow();
    /// Restarts the animation at the client's time unless the two looks share icon and icon state; whether it did.
    bool RestartAnimationIfChanged(uint32_t oldAppearance, uint32_t newAppearance, float& startTime);
    /// What an atom shows and since when: the fields that a change of its appearance moves.
    struct ShownLook {
        uint32_t& appearance;
        uint32_t& fallback;
        uint32_t& startTick;
        float& startTime;
        AnimationChain& animation;
    };
    /// The old appearance becomes the fallback while it is defined, unless `dropFallback`; a new icon or icon state
    /// restarts the animation.
    void ChangeAppearance(const ShownLook& look, uint32_t appearance, bool dropFallback);
    void AttachImage(ClientImage& image, uint32_t& head, Cid location);
    void UnlinkImage(ClientImage& image, uint32_t& head);
    void ParkImage(ClientImage& image);
    void ParkImagesOf(uint32_t& head);
    /// Takes the image off the list it is on and puts it on that of its atom, or parks it.
    void PlaceImage(ClientImage& image, Cid location);
    void RemoveImage(uint32_t id);
    ClientImage* QueueImageChange(uint32_t id, uint32_t appearance, Cid location, bool create);
    void QueueImageSync(ClientImage& image);
    void SyncImage(ClientImage& image);
    float GlideSizeOf(const ClientMovable& movable) const;
    float GlideStepLimit(const ClientMovable& movable) const;
    /// False when the movable is gone or its glide is over. A SYNC_STEPS atom glides with its leader, which glides
    /// first, down a chain of at most `depth` leaders.
    bool GlideMovable(ClientMovable& movable, float serverTicks, int depth = kLeaderDepth);
    /// After a glide step: true while offsets remain, and for the linger after them while the glide is active.
    bool StillGliding(ClientMovable& movable, float serverTicks);
    bool TakePendingGlide(ClientMovable& movable);
    bool KeepsTileGlide(ClientMovable& movable);
    void TakePendingViewShift();
    void ClampEyeAxis(int16_t& tile, float& glide, int16_t pixelCentre, int axis, uint16_t tileSize, bool valid) const;
    float ViewGlideSize() const;
    void GlideView();
    /// Whether the perspective centre glided this step; a catch-up raises `step` for the view's centre too.
    bool GlidePerspective(float& step, float limitX, float limitY, bool longGlide);
    void GlideViewCentre(float step, float limitX, float limitY, bool longGlide, bool eyeGlided, bool pixelWorld);
    void SnapViewToEye(const EyeTarget& target);
    void MoveViewGlide(float& glideX, float& glideY, int oldX, int oldY, int newX, int newY);
    static bool KnownPosition(uint16_t atX, uint16_t atY, uint16_t& x, uint16_t& y);

    std::vector<std::optional<ClientMissile>> missiles;
    uint32_t parkedHead = kNoClientId;
    uint32_t imageSerial = 0;
    /// The images whose changes wait for the next sync, the latest last; each has `ImageFlag::kNeedsSync`.
    std::vector<uint32_t> imageSyncQueue;
    /// The movables whose glide is in progress, walked from the last.
    std::vector<Cid> gliding;
    MapCellGrid grid;
    SideCells side;
    std::vector<CoveringEntry> coveringIndex;
};

}  // namespace orvak::client
