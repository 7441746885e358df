#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/client_profile.h"
#include "api/map_icons.h"
#include "client/display/expansion/atom_expansion.h"
#include "client/display/expansion/tile_contents.h"
#include "client/display/list/client_map_view.h"
#include "client/display/list/draw_order.h"
#include "client/display/list/list_passes.h"
#include "client/display/list/map_controls.h"
#include "client/display/list/screen_objects.h"
#include "client/world/client_world.h"
#include "utils/strings/unicode/ascii.h"

// The display lists of the map controls, built each frame from the client's copy of the world: the pane of each
// control is filled tile by tile with the icons of its screen objects and (for the main map) of what the player sees
// there, each icon is placed in the list's image, groups are folded, what lies outside the view goes, and the rest is
// put in the order in which the front end draws it.

namespace orvak::client {

/// In text mode a tile is drawn as one character cell of this many pixels square.
inline constexpr uint16_t kTextCellSize = 16;

/// Appends an entry for each icon, placed as the frame's build places the icons of the pane tile `tile` whose pixels
/// begin at `pixel`, in the list's context, with the tile's text-mode cells when given; false, with the entries added
/// so far, when the list cannot grow.
bool AddAtomIconsToList(MapIconList& list, std::span<const AtomIcon> icons, PixelPoint tile, PixelPoint pixel,
                        const ViewMapping& mapping, const TmovieFrame* mapText = nullptr,
                        const TmovieFrame* screenText = nullptr);

/// The lists of the main map and of the secondary map controls, with the screen objects that fill them. Client
/// thread only, but for the front end's reading under each list's lock.
class MapDisplay : private PaneSight {
public:
    explicit MapDisplay(ClientWorld& world) : world(world) { tiles.pane = this; }
    /// Its lister of the tiles' contents reads its own pane.
    MapDisplay(const MapDisplay&) = delete;
    MapDisplay& operator=(const MapDisplay&) = delete;

    /// The display list of the map control `mapId` (empty for the main map) in `*out`. With `rebuild` the list is
    /// built anew; the answer is then 1 when it differs from the one before. An unknown control gives null and 0.
    /// A null `out` frees both lists of the main map.
    int8_t BuildMapIcons(std::string_view mapId, MapIconList** out, bool textMode, bool rebuild);

    AuxMapIconInfo& Working() { return main.working; }

    /// What the tiles of the map show the player, as the last build placed the main pane and the view.
    TileContents& Tiles() { return tiles; }
    /// The view position of a map tile in the last build's view.
    PixelPoint MapToView(uint16_t x, uint16_t y) const { return mapping.MapToView(x, y); }
    const ViewMapping& Mapping() const { return mapping; }
    /// The working list of the map control as the last build left it, as JSON text; empty for an unknown control.
    std::string WorkingListJson(std::string_view mapId = {});

    /// Places the screen objects anew in their grids, and makes and sizes the secondary map controls they name.
    void RefreshScreens();
    const ScreenObjectMap& Screens() const { return screens; }
    ScreenObjectMap& Screens() { return screens; }
    const MapControls& Controls() const { return controls; }
    /// Forgets the screen objects' grids and the secondary map controls with their lists, as for a new world.
    void ClearControls();

    /// The interface gave the map a fixed size.
    bool fixedView = false;

    /// The front end's loaded icon of a resource, for the pictures of single objects.
    std::function<const QXIcon*(uint32_t resource)> findIcon;
    /// Told how long each phase of a build took, in `TimeLib::Ticks`; may be empty.
    std::function<void(ClientProfileCategory category, uint64_t ticks)> profiler;
    /// The particle set of an object, which every list that shows the object keeps while it does; null for none.
    std::function<std::shared_ptr<const ParticleSource>(Cid object)> findParticles;

private:
    /// Tells the profiler, at its end, how long the scope that it lives in took.
    class PhaseTimer {
    public:
        PhaseTimer(const MapDisplay& display, ClientProfileCategory category);
        ~PhaseTimer();
        PhaseTimer(const PhaseTimer&) = delete;
        PhaseTimer& operator=(const PhaseTimer&) = delete;

    private:
        const MapDisplay& display;
        ClientProfileCategory category;
        uint64_t started;
    };

    /// One tile of a pane and the runs of the frame's icons that its screen objects and its map contents gave.
    struct PaneTile {
        int16_t x = 0, y = 0;
        uint16_t pixelX = 0, pixelY = 0;
        uint32_t screenFirst = 0, screenEnd = 0;
        uint32_t mapFirst = 0, mapEnd = 0;
        TmovieFrame mapText, screenText;
        bool visible = false;
        bool covered = false;  ///< A large screen object of an older world lies over it.
    };
    /// The tiles of one map control this frame, row by row, and the extra tiles after them.
    struct MapPane {
        std::string name;
        int width = 0, height = 0;
        std::vector<PaneTile> tiles;
        std::vector<PaneTile> extra;

        void Reset(int newWidth, int newHeight, const TileGeometry& geometry);
        PaneTile* At(int x, int y) {
            return x < 0 || y < 0 || x >= width || y >= height ? nullptr : &tiles[static_cast<size_t>(y * width + x)];
        }
        const PaneTile* At(int x, int y) const { return const_cast<MapPane*>(this)->At(x, y); }
    };
    /// The main map's pane geometry of this frame: the view's margins, the screen grid's origin and the used size.
    struct PaneFrame {
        int ml = 0, mb = 0, mr = 0, mt = 0;
        int ox = 0, oy = 0;
        int uw = 0, uh = 0;
    };

    /// The pane of the map control `id`, whatever the case of its letters; the main map's for an empty id, null for
    /// a control that has none yet.
    MapPane* FindMapPane(std::string_view id);
    bool IsUnchanged(const MapListPair& pair, bool textMode) const;
    void RefreshScreensIfStale();
    void BuildList(MapListPair& pair, const MapControl* control, bool textMode);
    /// The client's own look (message 56), as its animation shows it now; and, when that animation moves its pixel
    /// offsets, how far the map is shifted by them.
    struct ClientLook {
        const ClientAppearance* look = nullptr;
        PixelOffsets shift;
    };
    ClientLook ResolveClientLook() const;
    /// The look tints the main map by its colour or colour matrix.
    static void TintByClientLook(MapIconList& list, const ClientLook& look);
    void SetViewGeometry(MapIconContext& context, ViewMapping& mapping, const PixelOffsets& lookShift) const;
    void SetControlGeometry(MapIconContext& context, const MapControl& control) const;
    void FillPanes(MapPane& pane, const MapControl* control, const MapIconContext& context, ExpansionScope& scope,
                   bool textMode);
    void FillScreenTile(PaneTile& tile, std::string_view control, int gridX, int gridY, ExpansionScope& scope,
                        bool markCovered, MapPane& pane);
    void FillMapTile(PaneTile& tile, const MapIconContext& context, ExpansionScope& scope);
    /// Whether the player sees the tile: the view's sight, inside the view and its margins.
    bool IsTileSeen(const PaneTile& tile) const;
    bool InView(int16_t x, int16_t y) const override;
    bool SeesTile(int16_t x, int16_t y) const override;
    /// The map cell that the tile shows, when it lies inside the view and its margins.
    const MapCell* CellOfTile(const PaneTile& tile, PixelPoint& map) const;
    /// In text mode: the character cell of the tile's map contents, and an entry for each object that paints it.
    void FillTextTile(PaneTile& tile);
    /// In text mode: the character cell of the screen objects in a cell of a control's grid, with their entries.
    void AddTextScreenObjects(std::string_view control, int gridX, int gridY, TmovieFrame& frame);
    /// The entry that stands for an object in a text-mode tile, drawn at the layer of the look it painted with.
    void AddTextEntry(Cid cid, uint32_t appearance, uint32_t flags);
    /// In text mode: the whole of one tile of a pane, its map contents (main map only) and its screen objects.
    void FillTextModeTile(PaneTile& tile, std::string_view control);
    void MarkCoveredTiles(uint32_t first, MapPane& pane, const PaneTile& tile);
    /// What the player sees this frame, from the view message's sight position and flags.
    void ComputeClientView();
    /// Whether an unseen tile is drawn dark, by the sight flags and its place in the pane.
    bool IsDarkTile(const PaneTile& tile) const;
    void AddDarkness();
    /// The tiles outside the pane, or unseen in it, whose large objects reach into what the player sees.
    void FillExtraTiles(MapPane& pane, ExpansionScope& scope);
    /// The pixel box of an icon about its tile.
    static PixelBounds AtomIconBounds(const AtomIcon& icon);
    /// Drops the runs of the tile's new icons that neither the sight flags show nor reach a seen tile of the pane.
    void KeepRunsThatReachTheView(const MapPane& pane, const PaneTile& tile);
    void Populate(MapListPair& pair, const MapPane& pane, bool mainMap);
    bool Differs(const MapIconList& list, const MapIconList& before, bool textMode) const;
    static void CarryMapTextLinks(MapIconList& list, const MapIconList& before);

    ClientWorld& world;
    MapListPair main;
    MapControls controls;
    ScreenObjectMap screens;
    /// The frame's icons, of every tile: one arena, kept between frames.
    std::vector<AtomIcon> arena;
    MapPane mainPane;
    /// The panes of the secondary controls, by their ids in any case.
    std::unordered_map<std::string, std::unique_ptr<MapPane>, NoCaseHash, NoCaseEqual> panes;
    PaneFrame frame;
    std::vector<Cid> cids;
    std::vector<uint16_t> cellXs, cellYs;
    std::vector<MapIcon> scratch;
    ViewMapping mapping;
    ClientMapView sightView{world};
    TileContents tiles{world};
    /// The world's change count when the screens were last placed.
    uint32_t screensAt = 0;
    bool screensPlaced = false;
};

}  // namespace orvak::client
