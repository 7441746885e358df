/*
 * Builds the display list of the main map or of a secondary map control, and tells the caller
 * whether the picture differs from the last one. BuildMapIcons is the way in: it refreshes stale
 * screen objects, picks the pair of lists, and returns early when neither the change count nor a
 * redraw flag asks for a build. Otherwise BuildList swaps the two lists, sets the geometry, fills
 * a pane, turns it into entries, then bounds, purges, sorts and groups them. The new list is then
 * compared with the previous one. The main map's mapping and the tile contents keep the state of
 * the last main build for later queries, so the geometry has to be set before the panes are
 * filled.
 */
#include "client/display/list/map_display.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "client/display/expansion/appearance_animation.h"
#include "client/display/list/map_icons_json.h"
#include "client/display/list/tile_math.h"
#include "client/world/cid_queries.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {

// The lists.

int8_t MapDisplay::BuildMapIcons(std::string_view mapId, MapIconList** out, bool textMode, bool rebuild) {
    // With built cleared, the next rebuild cannot be skipped as unchanged, even if the world's
    // change count has not moved since. The lists of secondary controls are left as they are.
    if (!out) {
        main.built = false;
        for (MapIconList* list :
             {static_cast<MapIconList*>(&main.working), static_cast<MapIconList*>(&main.previous)}) {
            ZalkLocker lock(list->mutex);
            list->Free();
            list->Init();
        }
        return 1;
    }
    // This comes before the lookup because placing the screen objects is what makes and sizes the
    // secondary controls; a control named for the first time would otherwise be reported as
    // unknown.
    RefreshScreensIfStale();
    MapControl* control = nullptr;
    if (!mapId.empty()) {
        control = controls.Find(mapId);
        if (!control) {
            *out = nullptr;
            return 0;
        }
        // The pair is made even when no rebuild is asked for, so a known control gives a list,
        // though one that has not been built yet.
        if (!control->lists) control->lists = std::make_unique<MapListPair>();
    }
    MapListPair& pair = control ? *control->lists : main;
    *out = &pair.working;
    // Without a rebuild the answer 1 means only that the list exists; nothing was compared.
    if (!rebuild) return 1;
    // Until the map has come whole, and while a batch of it goes on in the next message, the front end keeps the
    // last complete picture.
    if (!control && (world.mapUpdating || !world.mapReady)) return 1;
    // A main grid of screen objects that changed its size or its placement changes the picture's frame, though no
    // entry may have moved.
    const bool gridChanged = !control && screens.TakeChanged();
    // Nothing that the list is made of has changed since it was built: a new build would give the same list.
    if (!gridChanged && IsUnchanged(pair, textMode)) return 0;
    // These three values are what IsUnchanged checks at the next request, so they have to describe
    // the build that follows.
    pair.builtAt = world.displayChanges;
    pair.built = true;
    pair.textMode = textMode;
    ++world.framesBuilt;

    // The front end may be drawing the working list on its own thread: both locks are held while the lists change.
    ZalkLocker lockWorking(pair.working.mutex);
    // BuildList exchanges the contents of the two lists, so holding only one lock would let a
    // reader of the other see it change.
    ZalkLocker lockPrevious(pair.previous.mutex);
    BuildList(pair, control, textMode);
    // The cheap tests come first: a changed grid or particles settle the answer without the walk
    // over all entries in Differs.
    const bool changed = gridChanged || pair.working.has_particles || Differs(pair.working, pair.previous, textMode);
    CarryMapTextLinks(pair.working, pair.previous);
    // Particles move every frame, whatever else stays.
    if (pair.working.has_particles) world.redraw = true;
    // A 0 with a list in the out pointer means the same picture as before; a 0 with null there
    // means an unknown control.
    return changed ? 1 : 0;
}

// The clock is read only when a profiler is set, so a build that nobody measures does not pay for
// it.
MapDisplay::PhaseTimer::PhaseTimer(const MapDisplay& display, ClientProfileCategory category)
    : display(display), category(category), started(display.profiler ? TimeLib::Ticks() : 0) {}

// Reporting from the destructor covers every way out of the scope. Scopes nest: the time told for
// kBuild contains that of the phases inside BuildList, so the two must not be added together.
MapDisplay::PhaseTimer::~PhaseTimer() {
    if (display.profiler) display.profiler(category, TimeLib::Ticks() - started);
}

// Both lists of the pair must be locked by the caller. A null control means the main map, which
// alone gets the view geometry, the client's look and its tint.
void MapDisplay::BuildList(MapListPair& pair, const MapControl* control, bool textMode) {
    const PhaseTimer whole(*this, ClientProfileCategory::kBuild);
    MapIconList& list = pair.working;
    // After the swap the last picture is the previous list, which Differs and CarryMapTextLinks
    // read once the build is done. The working list now holds the older picture, so its counts,
    // flags and other data are reset before anything is added.
    list.Swap(pair.previous);
    pair.working.findParticles = findParticles;
    list.count = list.total_count = 0;
    list.world_version = world.server.worldVersion;
    list.InitFlags();
    list.ClearMiscData();

    MapIconContext context;
    // This has to be set before the geometry, since both geometry methods choose the tile size by
    // it.
    context.text_mode = textMode ? 1 : 0;
    ClientLook look;
    if (control) {
        SetControlGeometry(context, *control);
    } else {
        // The look is resolved first because its shift goes into the geometry, and the mapping is
        // copied to the tile contents last because SetViewGeometry fills in its centre.
        look = ResolveClientLook();
        SetViewGeometry(context, mapping, look.shift);
        tiles.mapping = mapping;
    }
    list.context = context;
    ExpansionScope scope{.world = world,
                         .mapping = mapping,
                         .topDown = context.format == MapFormat::kTopDown,
                         .viewDir = context.dir,
                         .tiles = &tiles};
    MapPane* pane = &mainPane;
    if (control) {
        pane = FindMapPane(control->id);
        if (!pane) {
            // The pane is kept for later builds of the same control. The map holds it by pointer,
            // so adding other panes does not move it.
            pane = panes.emplace(control->id, std::make_unique<MapPane>()).first->second.get();
            pane->name = control->id;
        }
    }
    {
        const PhaseTimer phase(*this, ClientProfileCategory::kFillPanes);
        FillPanes(*pane, control, context, scope, textMode);
    }
    {
        const PhaseTimer phase(*this, ClientProfileCategory::kPopulate);
        Populate(pair, *pane, control == nullptr);
    }
    {
        // Bounds are set before the purge, which drops what lies outside the view, and sorting
        // comes after it so that dropped entries are not sorted.
        const PhaseTimer phase(*this, ClientProfileCategory::kGroupAndBounds);
        RotateEntryBounds(list);
        SetBounds(list, scratch);
    }
    {
        const PhaseTimer phase(*this, ClientProfileCategory::kSort);
        PurgeOutOfView(list);
        SortMapIcons(list, scratch);
    }
    const PhaseTimer phase(*this, ClientProfileCategory::kWrapup);
    if (!control) TintByClientLook(list, look);
    GroupPlanes(list, scratch);
    SetParents(list);
    if (list.has_targets) FillTargets(list);
}

MapDisplay::MapPane* MapDisplay::FindMapPane(std::string_view id) {
    if (id.empty()) return &mainPane;
    const auto found = panes.find(id);
    return found == panes.end() ? nullptr : found->second.get();
}

// The animated look wins; the client's own appearance is used only when there is no animation or
// it yields no look. The shift stays zero in that second case, because the client's plain pixel
// offsets already arrive with the view's adjustment and would be counted twice.
MapDisplay::ClientLook MapDisplay::ResolveClientLook() const {
    ClientLook resolved;
    if (world.viewAnimation) {
        const AnimationClock clock{.appearances = world.Appearances(), .time = world.time, .building = true};
        uint32_t animated = 0;
        resolved.look =
            ResolveAnimatedAppearance(clock, world.viewAnimation, world.verbOwner, world.verbOwner, nullptr, &animated);
        // An animation that changes, say, only the colour leaves the shift at zero.
        if (resolved.look && (animated & kAnimPixelOffsets)) {
            const ClientAppearance& look = *resolved.look;
            resolved.shift = PixelOffsets(look.pixelX, look.pixelY, look.pixelW, look.pixelZ);
        }
    }
    if (!resolved.look) {
        // A placeholder counts as no look, so the map is not tinted by it.
        const ClientAppearance* own = world.Appearances().GetOrFallback(world.verbOwner, world.verbOwner);
        if (own && !own->IsPlaceholder()) resolved.look = own;
    }
    return resolved;
}

void MapDisplay::TintByClientLook(MapIconList& list, const ClientLook& look) {
    if (look.look) ApplyClientColor(list, look.look->color, look.look->colorMatrix.Get());
}

std::string MapDisplay::WorkingListJson(std::string_view mapId) {
    MapIconList* list = &main.working;
    if (!mapId.empty()) {
        const MapControl* control = controls.Find(mapId);
        // A control that is known but has not been asked for yet has no lists, and gives empty
        // text as well.
        if (!control || !control->lists) return {};
        list = &control->lists->working;
    }
    // The lock is held for the whole conversion, so a build cannot change the entries halfway
    // through.
    ZalkLocker lock(list->mutex);
    return MapIconListToJson(*list, [this](Cid cid) { return ClientGetCidName(world, cid); });
}

// A matching count is not enough: a pending redraw or display change forces a build, as does a
// switch between text and icons. With builtAt 41, a count of 41, the same mode and both flags
// clear, the list stands; at 42 it is built again.
bool MapDisplay::IsUnchanged(const MapListPair& pair, bool textMode) const {
    return pair.built && pair.textMode == textMode && pair.builtAt == world.displayChanges && !world.redraw &&
           !world.displayChanged;
}

// The screens serve all controls, so they keep a count apart from those of the lists: when several
// controls are requested with no change between, the screens are placed once.
void MapDisplay::RefreshScreensIfStale() {
    if (screensPlaced && screensAt == world.displayChanges && !world.redraw && !world.displayChanged) return;
    RefreshScreens();
}

void MapDisplay::RefreshScreens() {
    screensPlaced = true;
    // The count is noted before the work, so a change counted while the screens are being placed
    // leaves them stale and they are placed again at the next request.
    screensAt = world.displayChanges;
    const auto expand = [this](Cid cid, std::vector<AtomIcon>& icons) {
        // Screen objects are expanded as top-down whatever the format of the map.
        ExpansionScope scope{.world = world, .mapping = mapping, .topDown = true, .tiles = &tiles};
        ExpandAtomIcons(scope, cid, icons, kExpandScreen | kExpandHidden, kSeeMobs | kSeeObjs | kSeeTurfs);
    };
    screens.Refresh(world, controls, world.view.viewWidth, world.view.viewHeight, fixedView, expand);
}

// The controls own their lists, so list pointers handed out for secondary controls end here. The
// panes go too, being keyed by the same ids, and clearing screensPlaced makes the next request
// place the screens even if the count is the same.
void MapDisplay::ClearControls() {
    screens.Clear();
    controls.Clear();
    panes.clear();
    screensPlaced = false;
}

// The view.

void MapDisplay::SetViewGeometry(MapIconContext& context, ViewMapping& viewMapping,
                                 const PixelOffsets& lookShift) const {
    const TileGeometry& geometry = world.geometry;
    const ViewState& view = world.view;
    const ScreenGrid& grid = screens.MainGrid();
    // The size flag shares the field with the format and is masked off, or the switch below would
    // match no case.
    context.format = static_cast<MapFormat>(geometry.format & ~TileGeometry::kNotNativeSize);
    context.dir = view.facing;
    // Text mode draws a character cell for each tile.
    context.tile_width = context.text_mode ? kTextCellSize : geometry.iconWidth;
    context.tile_height = context.text_mode ? kTextCellSize : geometry.iconHeight;
    context.icon_width = geometry.iconWidth;
    context.tile_depth = geometry.tileHeight;
    // Facing east or west, the view lies on its side: a view 17 wide and 15 high is drawn 15 wide
    // and 17 high.
    const bool turned = context.dir == kFacingEast || context.dir == kFacingWest;
    context.view_width = static_cast<int16_t>(turned ? view.viewHeight : view.viewWidth);
    context.view_height = static_cast<int16_t>(turned ? view.viewWidth : view.viewHeight);
    context.clip_width = static_cast<uint16_t>(context.view_width);
    context.clip_height = static_cast<uint16_t>(context.view_height);
    // The image holds the view and the columns and rows that screen objects add around it.
    context.clip_x = static_cast<int16_t>(grid.originX);
    context.clip_y = static_cast<int16_t>(grid.originY);
    context.margin_x = static_cast<int16_t>(grid.rightMargin);
    context.margin_y = static_cast<int16_t>(grid.topMargin);
    context.screen_origin_x = static_cast<int16_t>(view.margins[0]);
    context.screen_origin_y = static_cast<int16_t>(view.margins[1]);
    context.view_origin_x = static_cast<int16_t>(context.clip_x + context.screen_origin_x);
    context.view_origin_y = static_cast<int16_t>(context.clip_y + context.screen_origin_y);

    // The map is drawn shifted while the view glides, by the client's own pixel offsets (which the world sends
    // together with the view's adjustment), and by those of the client's animated look.
    const auto [glideX, glideY] = world.ViewDrawingOffset();
    // The sum is made in map directions and then turned to the facing, so the switch below works
    // on offsets as they appear on the screen.
    const PixelPoint shift = context.RotateOffset(
        PixelPoint(static_cast<int16_t>(glideX - static_cast<int16_t>(view.viewShift[0]) - lookShift.x),
                   static_cast<int16_t>(glideY - static_cast<int16_t>(view.viewShift[1]) - lookShift.y)));
    const int x = shift.x, y = shift.y;
    int w = -static_cast<int16_t>(view.viewShift[2]) + lookShift.w;
    int z = static_cast<int16_t>(view.viewShift[3]) + lookShift.z;
    switch (context.format) {
        case MapFormat::kIsometric: {
            const int tw = context.tile_width, th = context.tile_height;
            const int hw = tw / 2;
            const int extra = std::max(th - hw, 0);
            // The width of the diamond: a view of 15 by 15 with icons 64 wide gives 30 / 2 * 64 =
            // 960 pixels. The halving comes first, so an odd sum loses its half tile.
            const auto span = static_cast<int16_t>((view.viewWidth + view.viewHeight) / 2 * geometry.iconWidth);
            // Half the span, and the part of a tile that rises above its diamond. With tiles 64 by
            // 64 that is 480 + 32 = 512 pixels, which makes the clip 15 tiles wide and 8 high.
            const int half = (span >> 1) + extra;
            context.clip_width = static_cast<uint16_t>(CeilDivide(span, tw));
            context.clip_height = static_cast<uint16_t>(CeilDivide(half, th));
            // Rounding up to whole tiles may leave pixels over; half of them go before the picture
            // to centre it.
            context.origin_x = static_cast<int16_t>(tw * context.clip_x + (context.clip_width * tw - span) / 2);
            context.origin_y = static_cast<int16_t>(((context.view_height - 1) * hw) / 2 + th * context.margin_y +
                                                    (context.clip_height * th - half) / 2);
            // A map offset follows the slopes of the diamond: x of 32 with y of 0 moves the
            // picture 16 right and 8 down.
            w += (x + y) >> 1;
            z += (x - y) >> 2;
            break;
        }
        case MapFormat::kSide:
            w += x;
            // Height is scaled to the shape of the icon: with icons 32 wide and 64 high, y of 8
            // lifts the picture by 16. Multiplying first keeps the fraction until the end, and the
            // test avoids dividing by a zero width.
            z -= geometry.iconWidth > 0 ? (y * geometry.iconHeight) / geometry.iconWidth : 0;
            break;
        default:
            w += x;
            // Map y grows upward and image y downward, hence the minus.
            z -= y;
            break;
    }
    context.offsets = PixelOffsets(x, y, w, z);  // As turned and added to, for the dump.
    // This follows the switch because the isometric case replaces the clip size. A clip 15 wide
    // with 1 column before it and 2 after gives 18 tiles, or 576 pixels at 32 each.
    context.tiles_x = static_cast<uint16_t>(context.clip_width + context.clip_x + context.margin_x);
    context.tiles_y = static_cast<uint16_t>(context.clip_height + context.clip_y + context.margin_y);
    context.origin_x = static_cast<int16_t>(context.origin_x + w);
    context.origin_y = static_cast<int16_t>(context.origin_y + z);
    context.pixel_width = static_cast<uint16_t>(context.tiles_x * context.tile_width);
    context.pixel_height = static_cast<uint16_t>(context.tiles_y * context.tile_height);
    // Without a view centre the view is placed as though it stood at the map's corner.
    world.GetViewCentre(viewMapping.centreX, viewMapping.centreY);
    viewMapping.centreViewX = static_cast<int16_t>(context.view_origin_x + view.viewWidth / 2);
    viewMapping.centreViewY = static_cast<int16_t>(context.view_origin_y + view.viewHeight / 2);
}

// A secondary control is always drawn facing north and takes no glide or look shift, so the main
// map's movement does not reach it.
void MapDisplay::SetControlGeometry(MapIconContext& context, const MapControl& control) const {
    const TileGeometry& geometry = world.geometry;
    context.name = QXString(control.id);
    context.format = static_cast<MapFormat>(geometry.format & ~TileGeometry::kNotNativeSize);
    context.dir = kFacingNorth;
    // Text mode draws a character cell for each tile.
    context.tile_width = context.text_mode ? kTextCellSize : geometry.iconWidth;
    context.tile_height = context.text_mode ? kTextCellSize : geometry.iconHeight;
    context.icon_width = geometry.iconWidth;
    context.tile_depth = geometry.tileHeight;
    context.view_width = static_cast<int16_t>(control.right);
    context.view_height = static_cast<int16_t>(control.top);
    // The size is the box's right and top edges, not their distance from left and bottom. A
    // control with either edge at 0 gets an image of no pixels.
    context.clip_width = context.tiles_x = control.right;
    context.clip_height = context.tiles_y = control.top;
    context.pixel_width = static_cast<uint16_t>(context.tiles_x * context.tile_width);
    context.pixel_height = static_cast<uint16_t>(context.tiles_y * context.tile_height);
}

// Sight is normally taken from the viewer's own tile; when the world asks for sight from the view
// centre, that tile is used instead and ownLight is off.
void MapDisplay::ComputeClientView() {
    const ViewState& view = world.view;
    SightSetup setup{.centreX = view.centreX,
                     .centreY = view.centreY,
                     .sightX = world.sightFromViewCentre ? view.centreX : view.sightX,
                     .sightY = world.sightFromViewCentre ? view.centreY : view.sightY,
                     .viewWidth = view.viewWidth,
                     .viewHeight = view.viewHeight,
                     .sightFlags = view.sightFlags,
                     .viewerLight = view.seeInDark,
                     .ownLight = !world.sightFromViewCentre};
    std::ranges::copy(view.margins, setup.margins);
    // With no known tile to look from there is nothing to compute, and the player sees nothing.
    if (setup.centreX == kUnknownTile || setup.sightX == kUnknownTile) return sightView.MakeBlind();
    const PhaseTimer sight(*this, ClientProfileCategory::kVisParams);
    sightView.Compute(setup);
}

void MapDisplay::CarryMapTextLinks(MapIconList& list, const MapIconList& before) {
    // The front end laid out the text of the last frame's entry; while the text is the same, so are its links.
    for (uint32_t i = 0; i < std::min(list.total_count, before.total_count); ++i) {
        MapIcon& entry = list.icons[i];
        const MapIcon& old = before.icons[i];
        // Entries are matched by their place in the list only. That is enough, since links belong
        // to the text: an equal text at the same place has the same links, whichever object it is
        // on.
        if (!old.maptext_link || entry.maptext.IsEmpty() || entry.maptext != old.maptext) continue;
        entry.maptext_link = old.maptext_link;
        list.AddMapTextLinks(entry.maptext_link);
    }
}

bool MapDisplay::Differs(const MapIconList& list, const MapIconList& before, bool textMode) const {
    // Equal totals also keep the loop within both lists.
    if (list.count != before.count || list.total_count != before.total_count) return true;
    for (uint32_t i = 0; i < list.total_count; ++i) {
        const MapIcon& a = list.icons[i];
        const MapIcon& b = before.icons[i];
        // Two NaN layers count as equal, because NaN never equals itself and such an entry would
        // otherwise report a change at every build. The text links are left out, as they follow
        // from the text.
        const bool same =
            a.x == b.x && a.y == b.y && (a.layer == b.layer || (std::isnan(a.layer) && std::isnan(b.layer))) &&
            a.icon == b.icon && a.cid == b.cid && a.color == b.color && a.blend_mode == b.blend_mode &&
            a.flags == b.flags && a.maptext == b.maptext && a.maptext_x == b.maptext_x && a.maptext_y == b.maptext_y &&
            a.maptext_width == b.maptext_width && a.maptext_height == b.maptext_height && a.transform == b.transform &&
            a.color_matrix == b.color_matrix && a.percent_x == b.percent_x && a.percent_y == b.percent_y &&
            a.first_child == b.first_child && a.first_over_child == b.first_over_child && a.child_end == b.child_end &&
            a.filters == b.filters && a.render_source == b.render_source && a.render_target == b.render_target &&
            a.appearance_flags == b.appearance_flags;
        if (!same) return true;
        // Character cells are compared only in text mode, where they are part of what is drawn.
        if (textMode && !TmovieFramesEqual(&a.text_frame, &b.text_frame)) return true;
    }
    return false;
}

}  // namespace orvak::client
