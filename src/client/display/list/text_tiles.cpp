// The map in text mode: each tile of a pane is one character cell, which the objects on it paint, and an entry of the
// list for each of them that lets the front end find what lies on the tile.

#include <vector>

#include "client/display/expansion/text_cells.h"
#include "client/display/list/map_display.h"

namespace orvak::client {

namespace {

void BlankToSpace(TmovieFrame& frame) {
    if (frame.codePoint == TmovieFrame::kEmpty) frame.codePoint = U' ';
}

}  // namespace

void MapDisplay::FillTextModeTile(PaneTile& tile, std::string_view control) {
    tile.screenFirst = tile.screenEnd = tile.mapFirst = static_cast<uint32_t>(arena.size());
    // Both runs of entries are kept as one: each entry takes the cell of its own kind.
    if (control.empty()) {
        FillTextTile(tile);
        AddTextScreenObjects(control, tile.x - frame.ml, tile.y - frame.mb, tile.screenText);
    } else {
        AddTextScreenObjects(control, tile.x, tile.y, tile.screenText);
    }
    tile.mapEnd = static_cast<uint32_t>(arena.size());
}

void MapDisplay::FillTextTile(PaneTile& tile) {
    tile.visible = IsTileSeen(tile);
    const ViewState& view = world.view;
    const int clipX = frame.ox + frame.ml, clipY = frame.oy + frame.mb;
    if (tile.x < clipX || tile.x >= clipX + view.viewWidth || tile.y < clipY || tile.y >= clipY + view.viewHeight) {
        return;
    }
    PixelPoint map;
    const MapCell* cell = CellOfTile(tile, map);
    if (!cell) return;
    const auto mapX = static_cast<uint16_t>(map.x), mapY = static_cast<uint16_t>(map.y);
    const uint32_t sight = view.sightFlags;
    const bool visible = tile.visible;
    const uint32_t callFlags = visible ? uint32_t{kExpandHidden} : 0;
    const auto paint = [&](Cid cid) { AddTextEntry(cid, GetCidTextCell(world, cid, tile.mapText, callFlags), 0); };
    // Painting may attach waiting images to cells; the lists are read before it starts.
    const uint32_t area = cell->area, turf = cell->turf;
    const std::vector<uint32_t> objs = cell->objs, mobs = cell->mobs;
    if (visible || (sight & kSeeTurfs)) {
        if (area != kNoClientId) paint({CidKind::kArea, area});
        if (turf != kNoClientId) paint(MakeTurfCid(mapX, mapY));
    }
    if (visible || (sight & kSeeObjs)) {
        for (auto obj = objs.rbegin(); obj != objs.rend(); ++obj) paint(MakeObjCid(*obj));
    }
    for (auto mob = mobs.rbegin(); mob != mobs.rend(); ++mob) {
        if (visible || (sight & kSeeMobs) || ((sight & kSeeSelf) && *mob == world.playerMob)) paint(MakeMobCid(*mob));
    }
    if (visible) {
        const uint32_t missile = FindMissileAt(world, mapX, mapY, callFlags);
        if (missile != kNoClientId) {
            AddTextEntry({}, GetMissileTextCell(world, *world.Missiles()[missile], tile.mapText), 0);
        }
    }
    BlankToSpace(tile.mapText);
}

void MapDisplay::AddTextScreenObjects(std::string_view control, int gridX, int gridY, TmovieFrame& cell) {
    cids.clear();
    screens.GetScreenObjectsAt(control, gridX, gridY, cids, nullptr, nullptr);
    for (const Cid cid : cids) AddTextEntry(cid, GetCidTextCell(world, cid, cell, kExpandHidden), kScreenObject);
    BlankToSpace(cell);
}

void MapDisplay::AddTextEntry(Cid cid, uint32_t appearance, uint32_t flags) {
    if (appearance == kNoClientId) return;
    const ClientAppearance* look = world.Appearances().Get(appearance);
    if (!look) return;
    AtomIcon& entry = arena.emplace_back();
    entry.icon = kNoIcon;
    entry.icon_width = entry.icon_height = kTextCellSize;
    entry.flags = flags;
    entry.cid = cid;
    entry.layer = look->layer;
    entry.color = kNoColor;
}

}  // namespace orvak::client
