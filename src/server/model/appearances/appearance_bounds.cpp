/*
 * Measures how far an appearance reaches, with its icon, maptext and layers. Layers that bring
 * their own icon are taken by the bounds stored on them, so a layer needs its bounds before the
 * record that wears it is measured. The pool keeps the result both before and after the record's
 * transform.
 */
#include "server/model/appearances/appearance_bounds.h"

#include "server/model/appearances/appearance_pool.h"
#include "server/model/tables/id_arrays.h"

namespace orvak::server {
namespace {

// One icon of the world's size stands in when there is no icon, no cache or no known size.
QXRectLite IconRect(ResourceId icon) {
    const auto size = icon != kNoId && world.iconCache ? world.iconCache->IconSize(icon) : std::nullopt;
    return size ? QXRectLite(0, 0, size->w, size->h) : WorldIconRect();
}

/// The icon and the maptext, where the pixel offsets put them.
QXRectLite OwnExtent(const Appearance& appearance, ResourceId icon) {
    QXRectLite extent = IconRect(icon);
    PixelShift shift = world.tile.Project(appearance.pixelOffsets);
    // A wide isometric icon stands on the middle of its footprint.
    if (world.tile.projection == MapProjection::kIsometric) shift.y -= (extent.x2 - world.tile.iconWidth) / 4;

    // Joined only now, since the isometric shift needs the icon's width alone: 128 on tiles 64
    // wide lowers y by 16.
    if (appearance.maptext != kNoId) {
        const auto [corner, size] = appearance.maptextBox;
        extent.Union({corner.x, corner.y, corner.x + size.w, corner.y + size.h});
    }
    extent.Offset(shift.x, shift.y);
    return extent;
}

/// An overlay's own bounds serve unless it borrows the icon. Its overlays never borrow it in turn, so this goes no
/// deeper.
QXRectLite OverlayExtent(const PooledAppearance& overlay, ResourceId atomIcon) {
    if (overlay.icon != kNoId || atomIcon == kNoId) return overlay.visualBounds;
    // The stored bounds lack the borrowed icon, so they are measured anew and transformed as the
    // stored ones were.
    QXRectLite extent = ComputeAppearanceExtent(overlay, atomIcon);
    if (overlay.HasTransform()) extent.Transform(overlay.transform);
    return extent;
}

}  // namespace

QXRectLite ComputeAppearanceExtent(const Appearance& appearance, ResourceId defaultIcon) {
    QXRectLite extent = OwnExtent(appearance, appearance.icon != kNoId ? appearance.icon : defaultIcon);
    for (const IdArrayId layers : {appearance.overlays, appearance.underlays}) {
        for (const AppearanceId id : IdArrayItems(layers)) {
            // Passes on the appearance's own icon, not `defaultIcon`: a borrower has none to lend,
            // which ends the recursion.
            if (const PooledAppearance* layer = GetAppearance(id)) extent.Union(OverlayExtent(*layer, appearance.icon));
        }
    }
    return extent;
}

void UpdateAppearanceBounds(PooledAppearance& appearance) {
    appearance.rawBounds = appearance.visualBounds = ComputeAppearanceExtent(appearance);
    if (appearance.HasTransform()) appearance.visualBounds.Transform(appearance.transform);
    appearance.drawsFar = BoundsBeyondTile(appearance.visualBounds);
}

bool BoundsBeyondTile(const QXRectLite& bounds) {
    const TileMetrics& tile = world.tile;
    // On flat 32 by 32 tiles both axes may run from -32 to 64; an unshifted icon 96 wide reaches
    // beyond.
    const int verticalMargin = tile.projection == MapProjection::kIsometric ? tile.iconWidth / 2 : tile.iconHeight;
    return bounds.x1 < -tile.iconWidth || bounds.x2 > 2 * tile.iconWidth || bounds.y1 < -verticalMargin ||
           bounds.y2 > tile.iconHeight + verticalMargin;
}

QXRectLite WorldIconRect() {
    return {0, 0, world.tile.iconWidth, world.tile.iconHeight};
}

}  // namespace orvak::server
