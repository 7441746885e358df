#include "client/display/expansion/text_cells.h"

#include "client/display/expansion/atom_expansion.h"

namespace orvak::client {

namespace {

/// The look's own glyph in force, over what the cell holds: the character where the look lies at least as high as
/// the character there (or there is none yet), the background likewise by its own layer. The glyph's style comes with
/// its character; whether the cell has a background stays the background's own, so that a glyph without one leaves
/// the background that a look beneath it painted.
void PaintGlyph(const TmovieFrame& glyph, float layer, TmovieFrame& frame) {
    const bool framed = frame.flags.Has(TmovieFlag::kHasBackground);
    if ((layer >= frame.layer || frame.codePoint == TmovieFrame::kEmpty) && glyph.codePoint != TmovieFrame::kEmpty) {
        frame.codePoint = glyph.codePoint;
        frame.foreground = glyph.foreground;
        frame.flags = glyph.flags;
        frame.flags.Set(TmovieFlag::kHasBackground, framed);
        frame.layer = layer;
    }
    if ((layer >= frame.backgroundLayer || !framed) && glyph.flags.Has(TmovieFlag::kHasBackground)) {
        frame.background = glyph.background;
        frame.flags.Set(TmovieFlag::kHasBackground);
        frame.backgroundLayer = layer;
    }
}

uint32_t PaintTree(ClientWorld& world, uint32_t id, uint32_t fallback, TmovieFrame& frame, int depth) {
    // Looks that hold each other, or go deeper than any world draws, end here.
    if (depth >= kMaxAppearanceDepth) return kNoClientId;
    AppearanceTable& table = world.Appearances();
    ClientAppearance* look = table.GetOrFallback(id, fallback);
    if (!look || look->IsPlaceholder()) return kNoClientId;
    // The underlays and overlays may grow the table, which moves no record; the id is kept all the same.
    const uint32_t used = look->id;
    const std::vector<uint32_t> underlays = look->underlays, overlays = look->overlays;
    for (uint32_t underlay : underlays) PaintTree(world, underlay, kNoClientId, frame, depth + 1);
    if (ClientAppearance* self = table.Get(used)) {
        if (const TextMovie* glyphs = table.Glyphs(*self); glyphs && glyphs->CurrentFrame()) {
            PaintGlyph(*glyphs->CurrentFrame(), self->layer, frame);
        }
    }
    for (uint32_t overlay : overlays) PaintTree(world, overlay, kNoClientId, frame, depth + 1);
    return used;
}

void PaintImages(ClientWorld& world, uint32_t head, TmovieFrame& frame) {
    for (uint32_t id : world.ImagesOn(head)) {
        if (const ClientImage* image = world.GetImage(id)) {
            OverlayAppearanceText(world, image->appearance, kNoClientId, frame);
        }
    }
}

/// The look of a visible object, then its images; an unseen object is skipped, and ends the lookup unless
/// `kExpandHidden` asks for its images all the same.
uint32_t PaintObject(ClientWorld& world, bool visible, uint32_t appearance, uint32_t fallback, uint32_t imageHead,
                     TmovieFrame& frame, uint32_t callFlags) {
    uint32_t used = kNoClientId;
    if (visible) {
        used = OverlayAppearanceText(world, appearance, fallback, frame);
    } else if (!(callFlags & kExpandHidden)) {
        return kNoClientId;
    }
    if (imageHead != kNoClientId) PaintImages(world, imageHead, frame);
    return used;
}

uint32_t MovableTextCell(ClientWorld& world, MovableKind kind, uint32_t index, TmovieFrame& frame, uint32_t callFlags) {
    const ClientMovable* record = world.GetMovable(kind, index);
    if (!record) return kNoClientId;
    const uint32_t sight = world.view.sightFlags;
    const bool visible = kind == MovableKind::kMob ? IsMobVisible(world, index, callFlags, sight)
                                                   : IsObjVisible(world, *record, callFlags, sight);
    return PaintObject(world, visible, record->appearance, record->fallbackAppearance, record->imageHead, frame,
                       callFlags);
}

uint32_t TurfTextCell(ClientWorld& world, uint16_t x, uint16_t y, uint16_t z, TmovieFrame& frame, uint32_t callFlags) {
    // Images whose turf has only now become known are put on it first.
    if (world.ParkedImages() != kNoClientId) world.AttachParkedImages();
    const MapCell* cell = world.GetMapCell(x, y, z);
    if (!cell) return kNoClientId;
    const bool visible = IsTurfVisible(world, *cell, x, y, callFlags, world.view.sightFlags);
    return PaintObject(world, visible, cell->turf, cell->turfFallback, cell->imageHead, frame, callFlags);
}

uint32_t AreaTextCell(ClientWorld& world, uint32_t index, TmovieFrame& frame, uint32_t callFlags) {
    const ClientArea* area = world.GetArea(index);
    if (!area) return kNoClientId;
    const bool visible = IsAreaVisible(world, *area, 0, 0, callFlags, world.view.sightFlags);
    return PaintObject(world, visible, area->appearance, area->fallbackAppearance, area->imageHead, frame, callFlags);
}

}  // namespace

uint32_t OverlayAppearanceText(ClientWorld& world, uint32_t appearance, uint32_t fallback, TmovieFrame& frame) {
    return PaintTree(world, appearance, fallback, frame, 0);
}

uint32_t GetCidTextCell(ClientWorld& world, Cid cid, TmovieFrame& frame, uint32_t callFlags) {
    switch (cid.kind) {
        case CidKind::kMob: return MovableTextCell(world, MovableKind::kMob, cid.index, frame, callFlags);
        case CidKind::kObj: return MovableTextCell(world, MovableKind::kObj, cid.index, frame, callFlags);
        case CidKind::kTurf:
            return TurfTextCell(world, static_cast<uint16_t>(cid.index), static_cast<uint16_t>(cid.index >> 16),
                                world.window.z, frame, callFlags);
        case CidKind::kTurfIndex: {
            const auto tile = world.TileOfMapIndex(cid.index);
            if (!tile) return kNoClientId;
            return TurfTextCell(world, (*tile)[0], (*tile)[1], world.window.z, frame, callFlags);
        }
        case CidKind::kArea: return AreaTextCell(world, cid.index, frame, callFlags);
        default: return kNoClientId;
    }
}

uint32_t GetMissileTextCell(ClientWorld& world, const ClientMissile& missile, TmovieFrame& frame) {
    return OverlayAppearanceText(world, missile.appearance, kNoClientId, frame);
}

}  // namespace orvak::client
