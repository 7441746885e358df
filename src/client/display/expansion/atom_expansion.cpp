#include "client/display/expansion/atom_expansion.h"

#include <cmath>
#include <cstdlib>
#include <span>

#include "icons/color/color_math.h"
#include "icons/model/icon_directions.h"
#include "utils/numbers/conversions.h"

namespace orvak::client {

namespace {

/// What a parent hands down to the icons that it expands into.
struct IconRenderState {
    uint32_t icon = kNoIcon;
    std::string_view iconState;
    uint8_t dir = kSouth;
    Cid cid;
    float layer = 0;
    float layerBias = 0;
    PixelOffsets offsets;
    uint16_t appearanceFlags = 0;
    int16_t plane = 0;
    uint32_t color = kNoColor;
    uint8_t blendMode = 0;
    uint32_t entryFlags = 0;
    uint16_t instance = 0;
    bool hasTransform = false;
    Matrix2D transform;
    SharedColorMatrix colorMatrix;
    std::shared_ptr<const std::vector<FilterBase>> filters;
};

/// How an appearance's own pixel offsets count: a movable's record stands for those of its own appearance.
enum class OffsetMode { kAdd, kRecordHolds };

constexpr uint32_t kMouseOpacityBits = 12;
/// Bits of an appearance's flag word: it carries a dir of its own; as an image, it takes the place of its object.
constexpr uint64_t kOwnDirBit = uint64_t{1} << 9, kOverrideBit = uint64_t{1} << 18;
constexpr float kFlyLayer = 5;

uint32_t MultiplyColors(uint32_t a, uint32_t b) {
    if (a == kNoColor) return b;
    if (b == kNoColor) return a;
    return ColorTou4c(ColorMultiply(u4cToColor(a), u4cToColor(b)));
}

/// A plane of an overlay is relative to its parent's when its value plus 16384 has bit 15 set.
int16_t ResolvePlane(int16_t parent, int16_t own) {
    if ((static_cast<uint16_t>(own + 16384) & 0x8000) == 0) return own;
    return static_cast<int16_t>(parent + own + 32767);
}

void ApplyAppearance(const ClientAppearance& appearance, IconRenderState& state, OffsetMode mode) {
    // A look with an icon state but no icon of its own shows its parent's icon in that state.
    if (appearance.icon != kNoIcon) {
        state.icon = appearance.icon;
    } else if (appearance.iconState.empty()) {
        state.icon = kNoIcon;
    }
    state.iconState = appearance.iconState;
    // A negative layer floats on its parent's; a NaN that the world sent stays what it is.
    if (!(appearance.layer < 0)) state.layer = appearance.layer;
    state.plane = ResolvePlane(state.plane, appearance.plane);
    state.appearanceFlags = appearance.AppearanceFlags();
    state.blendMode = appearance.blendMode;
    state.color =
        (state.appearanceFlags & kResetColor) ? appearance.color : MultiplyColors(state.color, appearance.color);
    if (appearance.colorMatrix) state.colorMatrix = appearance.colorMatrix;
    if (appearance.filters) state.filters = appearance.filters;
    if (appearance.hasTransform) {
        const Matrix2D own = Matrix2D::FromFloats(appearance.transform);
        state.transform =
            state.hasTransform && !(state.appearanceFlags & kResetTransform) ? own * state.transform : own;
        state.hasTransform = true;
    }
    if (mode == OffsetMode::kAdd) {
        state.offsets.x = static_cast<int16_t>(state.offsets.x + appearance.pixelX);
        state.offsets.y = static_cast<int16_t>(state.offsets.y + appearance.pixelY);
        state.offsets.w = static_cast<int16_t>(state.offsets.w + appearance.pixelW);
        state.offsets.z = static_cast<int16_t>(state.offsets.z + appearance.pixelZ);
    }
    state.entryFlags = (state.entryFlags & ~uint32_t{kMouseOpacityMask}) |
                       (uint32_t{appearance.MouseOpacity()} << kMouseOpacityBits & kMouseOpacityMask);
}

/// One atom's expansion: the state of the atom itself and the box that every icon of it takes.
class AtomEmitter {
public:
    AtomEmitter(ExpansionScope& scope, std::vector<AtomIcon>& out, PixelBounds box)
        : scope(scope), out(out), box(box) {}

    /// The appearance's underlays, its own icon and its overlays, each under the state that it was given.
    void Emit(const ClientAppearance& appearance, const IconRenderState& state, int depth) {
        for (uint32_t underlay : appearance.underlays) EmitOverlay(underlay, state, depth);
        if (state.icon != kNoIcon || !appearance.maptext.empty()) Push(appearance, state, depth == 0);
        for (uint32_t overlay : appearance.overlays) EmitOverlay(overlay, state, depth);
    }

    /// The images that the world attached to the object, in their chain's order, each over a copy of the object's
    /// state: an image draws the object's icon at FLY_LAYER unless its own look says otherwise, and a look that
    /// overrides the object takes the place of all that the object drew. `first` is where the object's icons begin.
    void EmitImages(uint32_t head, const IconRenderState& objectState, uint32_t objectIcon, size_t first) {
        // A chain that the world has broken into a loop is walked no further than the table is long.
        size_t left = scope.world.Images().Count() + 1;
        for (uint32_t id = head; id != kNoClientId && left-- > 0;) {
            const ClientImage* image = scope.world.GetImage(id);
            if (!image) return;
            id = image->next;
            IconRenderState state = objectState;
            state.icon = objectIcon;
            state.layer = kFlyLayer;
            const ClientAppearance* look = scope.world.Appearances().Get(image->appearance);
            if (!look || look->IsPlaceholder()) continue;
            if (look->flags & kOverrideBit) out.resize(first);
            const uint8_t dir = (look->flags & kOwnDirBit) ? look->dir : state.dir;
            ApplyAppearance(*look, state, OffsetMode::kAdd);
            state.dir = dir;
            if (!(look->flags & kOverrideBit)) state.entryFlags &= ~uint32_t{kParticles};
            Emit(*look, state, 0);
        }
    }

private:
    /// The frame's handle and size; an icon that is not loaded yet draws nothing for now.
    void SetFrame(AtomIcon& icon, const IconRenderState& state) const {
        if (state.icon == kNoIcon) return;
        const QXIcon* loaded = scope.findIcon ? scope.findIcon(state.icon) : nullptr;
        const QXFrame* frame = loaded ? SelectIconFrame(*loaded, state.iconState, state.dir) : nullptr;
        if (!frame) {
            icon.flags |= kIconPending;
            return;
        }
        icon.icon = static_cast<uint32_t>(frame->block);
        if (frame->SharedBits().operator->()) {
            icon.icon_width = static_cast<uint16_t>(frame->Bits().Width());
            icon.icon_height = static_cast<uint16_t>(frame->Bits().Height());
        }
    }

    void EmitOverlay(uint32_t id, const IconRenderState& parent, int depth) {
        if (depth + 1 >= kMaxAppearanceDepth) return;
        const ClientAppearance* appearance = scope.world.Appearances().Get(id);
        if (!appearance || appearance->IsPlaceholder()) return;
        IconRenderState state = parent;
        state.entryFlags |= kOverlay;
        ApplyAppearance(*appearance, state, OffsetMode::kAdd);
        Emit(*appearance, state, depth + 1);
    }

    void Push(const ClientAppearance& appearance, const IconRenderState& state, bool own) {
        AtomIcon& icon = out.emplace_back();
        icon.icon_width = scope.world.geometry.iconWidth;
        icon.icon_height = scope.world.geometry.iconHeight;
        icon.flags = state.entryFlags;
        SetFrame(icon, state);
        icon.cid = state.cid;
        icon.layer = state.layer + state.layerBias;
        if (own && !appearance.maptext.empty()) {
            icon.maptext = QXString(appearance.maptext);
            icon.maptext_x = appearance.maptextX;
            icon.maptext_y = appearance.maptextY;
            icon.maptext_width = appearance.maptextWidth;
            icon.maptext_height = appearance.maptextHeight;
        }
        icon.plane = state.plane;
        icon.blend_mode = state.blendMode;
        icon.appearance_flags = state.appearanceFlags;
        icon.instance = state.instance;
        icon.color = state.color;
        icon.filters = state.filters;
        if (!appearance.renderSource.empty()) icon.render_source = QXString(appearance.renderSource);
        if (!appearance.renderTarget.empty()) icon.render_target = QXString(appearance.renderTarget);
        icon.bound_x = box.x0;
        icon.bound_y = box.y0;
        icon.bound_width = static_cast<int16_t>(box.Width());
        icon.bound_height = static_cast<int16_t>(box.Height());
        icon.offsets = state.offsets;
        if (state.hasTransform) {
            icon.flags |= kHasTransform;
            icon.transform = state.transform;
        }
        if (state.colorMatrix) {
            icon.flags |= kHasColorMatrix;
            icon.color_matrix = *state.colorMatrix;
        }
    }

    ExpansionScope& scope;
    std::vector<AtomIcon>& out;
    PixelBounds box;
};

int16_t RoundMotion(float motion) {
    return RoundFloatToShort(motion);
}

uint32_t ExpandMovable(ExpansionScope& scope, MovableKind kind, uint32_t index, std::vector<AtomIcon>& out,
                       uint32_t callFlags, uint32_t sightFlags) {
    ClientWorld& world = scope.world;
    const ClientMovable* record = world.GetMovable(kind, index);
    if (!record) return kNoIcon;
    const bool isMob = kind == MovableKind::kMob;
    const uint16_t instance = scope.nextInstance++;
    bool visible;
    if (isMob && index == world.playerMob && (sightFlags & kSeeSelf)) {
        visible = true;
    } else {
        if (sightFlags & (isMob ? kSeeMobs : kSeeObjs)) callFlags |= kExpandHidden;
        visible = IsAppearanceVisible(world, record->appearance, record->fallbackAppearance, callFlags, record->x,
                                      record->y, sightFlags);
    }
    const ClientAppearance* appearance =
        world.Appearances().GetOrFallback(record->appearance, record->fallbackAppearance);
    if (!visible || !appearance || appearance->IsPlaceholder()) return kNoIcon;

    IconRenderState state;
    state.cid = isMob ? MakeMobCid(index) : MakeObjCid(index);
    state.instance = instance;
    state.layer = isMob ? kMobLayer : kObjLayer;
    state.dir = record->dir;
    if (!(callFlags & kExpandScreen)) {
        state.offsets = PixelOffsets(record->pixelX + record->stepX + RoundMotion(record->motion[0]),
                                     record->pixelY + record->stepY + RoundMotion(record->motion[1]), record->pixelW,
                                     record->pixelZ);
        state.layerBias = LayerBias(scope, record->x, record->y, state.offsets.x, state.offsets.y, record->glideActive);
    }
    ApplyAppearance(*appearance, state, OffsetMode::kRecordHolds);
    const PixelBounds box(record->boundX, record->boundY, record->boundX + record->boundWidth,
                          record->boundY + record->boundHeight);
    AtomEmitter emitter(scope, out, box);
    const size_t first = out.size();
    const IconRenderState objectState = state;
    emitter.Emit(*appearance, state, 0);
    emitter.EmitImages(record->imageHead, objectState, appearance->icon, first);
    return appearance->icon;
}

uint32_t ExpandCellAppearance(ExpansionScope& scope, Cid cid, uint32_t id, uint32_t fallback, float layer, uint16_t x,
                              uint16_t y, uint32_t images, std::vector<AtomIcon>& out, uint32_t callFlags,
                              uint32_t sightFlags) {
    ClientWorld& world = scope.world;
    const uint16_t instance = scope.nextInstance++;
    if (sightFlags & kSeeTurfs) callFlags |= kExpandHidden;
    if (id == kNoClientId || !IsAppearanceVisible(world, id, fallback, callFlags, x, y, sightFlags)) return kNoIcon;
    const ClientAppearance* appearance = world.Appearances().GetOrFallback(id, fallback);
    if (!appearance || appearance->IsPlaceholder()) return kNoIcon;
    IconRenderState state;
    state.cid = cid;
    state.instance = instance;
    state.layer = layer;
    state.layerBias = LayerBias(scope, x, y, 0, 0, false);
    ApplyAppearance(*appearance, state, OffsetMode::kAdd);
    const PixelBounds box(0, 0, world.geometry.iconWidth, world.geometry.tileHeight);
    AtomEmitter emitter(scope, out, box);
    const size_t first = out.size();
    const IconRenderState objectState = state;
    emitter.Emit(*appearance, state, 0);
    emitter.EmitImages(images, objectState, appearance->icon, first);
    return appearance->icon;
}

}  // namespace

const QXFrame* SelectIconFrame(const QXIcon& icon, std::string_view state, uint8_t dir) {
    const QXGraphic* chosen = nullptr;
    for (const QXGraphic& candidate : icon.States()) {
        if (candidate.name == state) {
            chosen = &candidate;
            break;
        }
    }
    if (!chosen && state.empty() && icon.StateCount() > 0) chosen = &icon.State(0);
    if (!chosen || chosen->FrameCount() == 0 || chosen->DirCount() == 0) return nullptr;
    const int index = IconDirIndex(dir);
    return &chosen->At(0, index >= 0 && index < chosen->DirCount() ? index : 0);
}

uint32_t ViewMapping::ViewToMapPacked(int16_t x, int16_t y) const {
    if (x < 0 || y < 0) return 0xFFFF;
    const PixelPoint map = ViewToMap(x, y);
    return uint32_t{static_cast<uint16_t>(map.x)} | uint32_t{static_cast<uint16_t>(map.y)} << 16;
}

bool IsAppearanceVisible(const ClientWorld& world, uint32_t appearance, uint32_t fallback, uint32_t callFlags,
                         uint16_t x, uint16_t y, uint32_t sightFlags) {
    const ClientAppearance* record = world.Appearances().GetOrFallback(appearance, fallback);
    if (!record) return false;
    if (record->invisibility > 100) return false;
    if ((callFlags & kExpandUnlit) && !(callFlags & kExpandHidden)) {
        const int reach = record->infraLuminosity;
        if (std::abs(world.view.viewerX - x) + 1 > reach || std::abs(world.view.viewerY - y) + 1 > reach) {
            return false;
        }
    }
    if (sightFlags & kSeeInvisibleAll) return true;
    return world.view.seeInvisible >= record->invisibility;
}

float LayerBias(const ExpansionScope& scope, uint16_t x, uint16_t y, int16_t pixelX, int16_t pixelY, bool moving) {
    if (!scope.topDown || x == kNotOnMap) return 0;
    const int width = scope.world.geometry.iconWidth, height = scope.world.geometry.iconHeight;
    if (pixelX < 0 && width > 0) x = static_cast<uint16_t>(x + (pixelX - width + 1) / width);
    if (pixelY < 0 && height > 0) y = static_cast<uint16_t>(y + (pixelY - height + 1) / height);
    const PixelPoint view = scope.mapping.MapToView(x, y);
    const int weight = 32 * view.y - (moving ? 1 : 0) + view.x;
    return static_cast<float>(weight) * (-1.0f / 262144.0f);
}

uint32_t ExpandAtomIcons(ExpansionScope& scope, Cid cid, std::vector<AtomIcon>& out, uint32_t callFlags,
                         uint32_t sightFlags) {
    ClientWorld& world = scope.world;
    switch (cid.kind) {
        case CidKind::kMob: return ExpandMovable(scope, MovableKind::kMob, cid.index, out, callFlags, sightFlags);
        case CidKind::kObj: return ExpandMovable(scope, MovableKind::kObj, cid.index, out, callFlags, sightFlags);
        case CidKind::kTurf: {
            const auto x = static_cast<uint16_t>(cid.index), y = static_cast<uint16_t>(cid.index >> 16);
            const MapCell* cell = world.GetMapCell(x, y, world.window.z);
            if (!cell) return kNoIcon;
            return ExpandCellAppearance(scope, cid, cell->turf, cell->turfFallback, kTurfLayer, x, y, cell->imageHead,
                                        out, callFlags, sightFlags);
        }
        case CidKind::kArea: {
            const ClientArea* area = world.GetArea(cid.index);
            if (!area) return kNoIcon;
            return ExpandCellAppearance(scope, cid, area->appearance, area->fallbackAppearance, kAreaLayer, 0, 0,
                                        area->imageHead, out, callFlags | kExpandHidden, sightFlags);
        }
        default: return kNoIcon;
    }
}

}  // namespace orvak::client
