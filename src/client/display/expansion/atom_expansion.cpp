#include "client/display/expansion/atom_expansion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>

#include "client/display/expansion/appearance_animation.h"
#include "client/display/expansion/icon_frames.h"
#include "client/world/cid_queries.h"
#include "icons/color/color_math.h"
#include "utils/numbers/conversions.h"

namespace orvak::client {

namespace {

/// What a parent hands down to the icons that it expands into. Texts point into appearance records, which outlive
/// the expansion; the transform and colour matrix are held inline, so a copy for each overlay allocates nothing.
struct IconRenderState {
    uint32_t icon = kNoIcon;
    std::string_view iconState;
    Cid cid;
    float layer = 0;
    float layerBias = 0;
    PixelOffsets offsets;
    uint16_t appearanceFlags = 0;
    int16_t plane = 0;
    uint32_t color = kNoColor;
    uint8_t dir = kSouth, dir4 = kSouth;
    uint8_t blendMode = 0;
    bool moving = false;
    uint32_t entryFlags = 0;
    std::string_view maptext;
    int16_t maptextX = 0, maptextY = 0;
    uint16_t maptextWidth = 0, maptextHeight = 0;
    bool hasTransform = false;
    Matrix2D transform;
    bool hasColorMatrix = false;
    ColorMatrix colorMatrix;
    uint16_t instance = 0;
    bool keepOffsets = false;
    FilterChainRef filters;
    std::string_view renderSource, renderTarget;

    bool Grouped() const { return (appearanceFlags & (kKeepTogether | kKeepApart)) != 0; }
};

/// How an appearance folds into a state: fully (its icon, state and dir as a child's), and whether its own pixel
/// offsets count (a movable's record stands for those of its appearance).
enum ApplyMode : uint8_t { kApplyPartly = 0, kApplyFull = 1, kApplyKeepOffsets = 2 };

/// The vis_flags that the display reads.
enum VisFlag : uint16_t {
    kVisInheritIcon = 1,
    kVisInheritIconState = 2,
    kVisInheritDir = 4,
    kVisInheritLayer = 8,
    kVisInheritPlane = 16,
    kVisInheritId = 32,
    kVisUnderlayFlag = 64,
    kVisHide = 128,
};

constexpr uint32_t kMouseOpacityBits = 12;
/// Bits of an appearance's flag word: it carries a dir of its own; an empty icon state is one of its own.
constexpr uint64_t kOwnDirBit = uint64_t{1} << 9, kOwnEmptyStateBit = uint64_t{1} << 16;
constexpr float kFlyLayer = 5;
/// The call flags' byte that an effect reads as its draw flag.
constexpr uint32_t kDrawFlagBits = 0xFF;
constexpr uint16_t kCarriedFlags = kLongGlide | kNoClientColor | kTileBound;
/// The alpha column and row of a colour matrix, which RESET_COLOR keeps.
constexpr size_t kAlphaEntries[] = {3, 7, 11, 12, 13, 14, 15, 19};

bool IsFloatingPlane(int16_t plane) {
    return (static_cast<uint16_t>(plane + 16384) & 0x8000) != 0;
}

int16_t ResolvePlane(int16_t parent, int16_t own) {
    if (!IsFloatingPlane(own)) return own;
    return static_cast<int16_t>(parent + own + 32767);
}

bool HasOwnDir(const ClientAppearance& look) {
    return (look.flags & kOwnDirBit) != 0;
}

uint16_t MouseOpacityFlags(const ClientAppearance& look) {
    return static_cast<uint16_t>(uint32_t{look.MouseOpacity()} << kMouseOpacityBits & kMouseOpacityMask);
}

void DropColors(IconRenderState& state) {
    state.hasTransform = false;
    state.color = kNoColor;
    state.hasColorMatrix = false;
    state.blendMode = 0;
}

void ResetColorChannels(IconRenderState& state, uint16_t ownFlags) {
    if (ownFlags & kResetTransform) state.hasTransform = false;
    if (ownFlags & kResetColor) {
        if (state.color != kNoColor) {
            ColRGBA color = u4cToColor(state.color);
            color.r = color.g = color.b = 255;
            state.color = ColorTou4c(color);
        }
        if (state.hasColorMatrix) {
            ColorMatrix reset = kIdentityColorMatrix;
            for (size_t entry : kAlphaEntries) reset[entry] = state.colorMatrix[entry];
            state.colorMatrix = reset;
        }
    }
    if (ownFlags & kResetAlpha) {
        if (state.color != kNoColor) {
            ColRGBA color = u4cToColor(state.color);
            color.a = 255;
            state.color = ColorTou4c(color);
        }
        if (state.hasColorMatrix) {
            for (size_t entry : {3, 7, 11, 12, 13, 14, 19}) state.colorMatrix[entry] = 0;
            state.colorMatrix[15] = 1;
        }
    }
}

void ComposeColor(IconRenderState& state, const ClientAppearance& look) {
    if (look.colorMatrix) {
        if (state.hasColorMatrix) {
            state.colorMatrix = ColorMatrixMultiply(*look.colorMatrix, state.colorMatrix);
        } else if (state.color != kNoColor) {
            state.colorMatrix = ColorMatrixMultiply(*look.colorMatrix, u4cToColor(state.color));
        } else {
            state.colorMatrix = *look.colorMatrix;
        }
        state.hasColorMatrix = true;
    } else if (look.color != kNoColor) {
        if (state.hasColorMatrix) {
            state.colorMatrix = ColorMatrixPremultiply(u4cToColor(look.color), state.colorMatrix);
        } else {
            state.color = state.color == kNoColor
                              ? look.color
                              : ColorTou4c(ColorMultiply(u4cToColor(look.color), u4cToColor(state.color)));
        }
    }
}

/// Folds an appearance's visual settings into the state that its icons are drawn with.
void ApplyAppearanceToRenderState(IconRenderState& state, const ClientAppearance& look, uint8_t mode,
                                  uint16_t visFlags) {
    const bool full = (mode & kApplyFull) != 0;
    if (full) {
        if (!look.iconState.empty() || (look.flags & kOwnEmptyStateBit)) state.iconState = look.iconState;
        if (look.iconState.empty() && look.icon == kNoIcon) state.icon = kNoIcon;
        if (look.icon != kNoIcon) state.icon = look.icon;
        if (HasOwnDir(look)) {
            state.dir = look.dir;
            state.dir4 = look.dir;
        }
    } else {
        if (!(visFlags & kVisInheritIcon)) state.icon = look.icon;
        if (!(visFlags & kVisInheritIconState)) state.iconState = look.iconState;
        if (!(visFlags & kVisInheritDir)) {
            state.dir = look.dir;
            state.dir4 = look.dir;
        }
    }
    // A negative layer floats on its neighbours'; a NaN that the world sent stays what it is.
    if (!(look.layer < 0) && (full || !(visFlags & kVisInheritLayer))) state.layer = look.layer;
    if (!(mode & kApplyKeepOffsets)) {
        state.offsets.x = static_cast<int16_t>(state.offsets.x + look.pixelX);
        state.offsets.y = static_cast<int16_t>(state.offsets.y + look.pixelY);
        state.offsets.w = static_cast<int16_t>(state.offsets.w + look.pixelW);
        state.offsets.z = static_cast<int16_t>(state.offsets.z + look.pixelZ);
    }
    state.maptext = look.maptext;
    state.maptextX = look.maptextX;
    state.maptextY = look.maptextY;
    state.maptextWidth = look.maptextWidth;
    state.maptextHeight = look.maptextHeight;
    const uint16_t own = look.AppearanceFlags();
    uint16_t carried = state.appearanceFlags & kCarriedFlags;
    if (own & kResetColor) carried &= ~kNoClientColor;
    uint16_t flags = own | carried;
    const int16_t plane = (visFlags & kVisInheritPlane) ? state.plane : ResolvePlane(state.plane, look.plane);
    const bool together = (state.appearanceFlags & kKeepTogether) != 0;
    if (plane != state.plane && together) flags |= kKeepApart;
    if (together && !(flags & kKeepApart)) {
        // A child of a group is drawn with the group's colour and transform, not with them again on its own.
        DropColors(state);
    } else {
        ResetColorChannels(state, own);
    }
    if (look.hasTransform) {
        const Matrix2D mine = Matrix2D::FromFloats(look.transform);
        state.transform = state.hasTransform ? mine * state.transform : mine;
        state.hasTransform = true;
    }
    ComposeColor(state, look);
    if (look.blendMode != 0) state.blendMode = look.blendMode;
    state.plane = plane;
    state.appearanceFlags = flags;
    state.filters = look.filters;
    state.renderSource = look.renderSource;
    state.renderTarget = look.renderTarget;
}

/// A negative layer stands for that of the nearest icon with one: the one before it, or for a run at the start, the
/// first one after it.
void ResolveFloatLayers(std::span<AtomIcon> icons) {
    if (icons.size() < 2) return;
    const auto pass = [](auto begin, auto end) {
        float kept = begin->layer;
        for (auto it = std::next(begin); it != end; ++it) {
            if (!(it->layer < 0)) {
                kept = it->layer;
            } else if (!(kept < 0)) {
                it->layer = kept;
            }
        }
    };
    pass(icons.begin(), icons.end());
    pass(icons.rbegin(), icons.rend());
}

/// The run of entries of one object in the output, which its images and visual contents may grow or replace.
struct IconRange {
    size_t first = 0;
    size_t count = 0;
};

void TakeGroupMarksBack(std::vector<AtomIcon>& out, const IconRange& range) {
    if (range.count == 0) return;
    AtomIcon& first = out[range.first];
    AtomIcon& last = out[range.first + range.count - 1];
    if (first.group_open > 0) --first.group_open;
    if (last.group_close > 0) --last.group_close;
}

void SetGroupMarks(std::vector<AtomIcon>& out, size_t first) {
    if (first >= out.size()) return;
    ++out[first].group_open;
    ++out.back().group_close;
}

/// One expansion: the appearance trees of the objects that a scope draws.
class Expander {
public:
    Expander(ExpansionScope& scope, std::vector<AtomIcon>& out)
        : scope(scope),
          world(scope.world),
          out(out),
          frames{.animations = world.iconAnimations,
                 .resources = world.iconResources,
                 .iconWidth = world.geometry.iconWidth,
                 .iconHeight = world.geometry.iconHeight,
                 .viewDir = scope.viewDir,
                 .time = world.time,
                 .iconUsed = &scope.iconUsed},
          clock{.appearances = world.Appearances(), .time = world.time, .building = scope.building} {}

    uint32_t EmitAppearanceIcons(uint32_t id, uint32_t fallback, uint8_t dir, uint8_t dir4, IconRenderState state,
                                 bool applied, bool sharedClock, float elapsed, int depth = 0);
    uint32_t EmitFlickIcons(uint32_t flickId, uint8_t dir, uint8_t dir4, IconRenderState state, int depth = 0);
    uint32_t AddAtomImages(uint32_t head, IconRange& range, IconRenderState state);
    void ExpandVisContents(const std::vector<ServerRef>& contents, IconRange& range, IconRenderState parent,
                           uint32_t sightFlags);

    uint32_t ExpandMovable(MovableKind kind, uint32_t index, uint32_t callFlags, uint32_t sightFlags,
                           const IconRenderState* parent);
    uint32_t ExpandTurf(uint16_t x, uint16_t y, uint16_t z, uint32_t callFlags, uint32_t sightFlags,
                        const IconRenderState* parent);
    uint32_t ExpandArea(uint32_t index, uint32_t callFlags, uint32_t sightFlags, uint16_t x, uint16_t y);
    uint32_t ExpandBareAppearance(uint32_t id);
    uint32_t ExpandEffect(uint32_t index, bool draw, uint32_t sightFlags, bool screen);
    void ExpandMissile(const ClientMissile& missile, uint16_t x, uint16_t y);

    IconRenderState NewState() const {
        IconRenderState state;
        state.moving = false;
        return state;
    }

private:
    uint32_t AddImageIcons(uint32_t imageId, IconRange& range, IconRenderState state);
    void AppendEntry(const IconRenderState& state, const FrameResult& frame, uint32_t flags);
    void SetBox(size_t first, PixelBounds box);
    const ClientAppearance* Animated(AnimationChain& chain, uint32_t appearance, uint32_t fallback, float* start,
                                     uint32_t* mask) {
        return ResolveAnimatedAppearance(clock, chain, appearance, fallback, start, mask);
    }

    ExpansionScope& scope;
    ClientWorld& world;
    std::vector<AtomIcon>& out;
    FrameSource frames;
    AnimationClock clock;
};

void Expander::AppendEntry(const IconRenderState& state, const FrameResult& frame, uint32_t flags) {
    AtomIcon& icon = out.emplace_back();
    icon.icon = frame.icon;
    icon.icon_width = frame.width;
    icon.icon_height = frame.height;
    icon.flags = flags;
    icon.cid = state.cid;
    if (!state.maptext.empty()) {
        icon.maptext = QXString(state.maptext);
        icon.maptext_x = state.maptextX;
        icon.maptext_y = state.maptextY;
        icon.maptext_width = state.maptextWidth;
        icon.maptext_height = state.maptextHeight;
    }
    icon.layer = state.layer + state.layerBias;
    icon.plane = state.plane;
    icon.offsets = state.offsets;
    if (state.hasTransform) {
        icon.flags |= kHasTransform;
        icon.transform = state.transform;
    }
    if (state.hasColorMatrix) {
        icon.flags |= kHasColorMatrix;
        icon.color_matrix = state.colorMatrix;
    } else {
        icon.color = state.color;
    }
    icon.blend_mode = state.blendMode;
    icon.filters = state.filters;
    if (!state.renderSource.empty()) icon.render_source = QXString(state.renderSource);
    if (!state.renderTarget.empty()) icon.render_target = QXString(state.renderTarget);
    icon.instance = state.instance;
    icon.appearance_flags = state.appearanceFlags;
}

uint32_t Expander::EmitAppearanceIcons(uint32_t id, uint32_t fallback, uint8_t dir, uint8_t dir4, IconRenderState state,
                                       bool applied, bool sharedClock, float elapsed, int depth) {
    // Overlays that hold each other, or go deeper than any world draws, end here.
    if (depth >= kMaxAppearanceDepth) return kNoIcon;
    ClientAppearance* look = world.Appearances().Get(id);
    if (!look) return kNoIcon;
    if (look->IsPlaceholder()) {
        if (fallback == id || fallback == kNoClientId) return kNoIcon;
        return EmitAppearanceIcons(fallback, kNoClientId, dir, dir4, state, applied, sharedClock, elapsed, depth + 1);
    }
    const size_t first = out.size();
    const uint32_t baseFlags = state.entryFlags;
    if (!applied) ApplyAppearanceToRenderState(state, *look, kApplyFull, 0);
    if (applied || HasOwnDir(*look)) {
        dir = state.dir;
        dir4 = state.dir4;
    }
    // The state that the children start from, made only for an appearance that has any.
    std::optional<IconRenderState> child;
    const auto childState = [&]() -> const IconRenderState& {
        if (!child) {
            child = state;
            child->entryFlags = (baseFlags | kOverlay) & ~uint32_t{kParticles};
        }
        return *child;
    };
    for (uint32_t underlay : look->underlays) {
        EmitAppearanceIcons(underlay, kNoClientId, dir, dir4, childState(), false, sharedClock, elapsed, depth + 1);
    }
    look->lastUsedTick = world.tick;

    const bool ownIcon = look->icon != kNoIcon;
    uint32_t flags = baseFlags;
    FrameResult frame =
        BuildAtomIcon(frames, state.icon, dir, dir4, state.iconState, state.moving, ownIcon, sharedClock, elapsed);
    if (frame.pending) {
        flags |= kIconPending;
        if (ownIcon && look->icon != state.icon) {
            state.icon = look->icon;
            frame = BuildAtomIcon(frames, state.icon, dir, dir4, state.iconState, state.moving, ownIcon, sharedClock,
                                  elapsed);
        }
    }
    if (frame.pending && fallback != id && fallback != kNoClientId) {
        // The fallback's records and icons are kept in use while the real icon loads, but not drawn.
        IconRenderState substitute = state;
        substitute.entryFlags |= kIconPending;
        if (applied) {
            if (const ClientAppearance* other = world.Appearances().Get(fallback); other && other->icon != kNoIcon) {
                substitute.icon = other->icon;
            }
        }
        const size_t mark = out.size();
        EmitAppearanceIcons(fallback, kNoClientId, dir, dir4, substitute, applied, sharedClock, elapsed, depth + 1);
        out.resize(mark);
    }
    // An entry that shows nothing, names no target and carries no text is left out of the list.
    if (state.icon != kNoIcon || !state.maptext.empty() || !state.renderTarget.empty() ||
        (state.appearanceFlags & kPlaneMaster)) {
        AppendEntry(state, frame, flags);
    }
    for (uint32_t overlay : look->overlays) {
        EmitAppearanceIcons(overlay, kNoClientId, dir, dir4, childState(), false, sharedClock, elapsed, depth + 1);
    }
    if (state.Grouped()) SetGroupMarks(out, first);
    return frame.icon;
}

uint32_t Expander::EmitFlickIcons(uint32_t flickId, uint8_t dir, uint8_t dir4, IconRenderState state, int depth) {
    const ClientFlick* flick = world.flicks.Get(flickId);
    if (!flick) return kNoIcon;
    const size_t first = out.size();
    state.icon = flick->icon;
    state.iconState = flick->iconState ? std::string_view(*flick->iconState) : std::string_view();
    IconRenderState child = state;
    child.entryFlags |= kOverlay;
    for (uint32_t underlay : flick->underlays) {
        EmitAppearanceIcons(underlay, kNoClientId, dir, dir4, child, false, false, flick->elapsed, depth + 1);
    }
    const FrameResult frame =
        BuildAtomIcon(frames, state.icon, dir, dir4, state.iconState, state.moving, true, false, flick->elapsed);
    uint32_t base = frame.icon;
    if (frame.pending) {
        IconRenderState substitute = state;
        substitute.entryFlags |= kIconPending;
        base = EmitAppearanceIcons(flick->appearance, kNoClientId, dir, dir4, substitute, true, false, flick->elapsed,
                                   depth + 1);
    } else if (frame.icon != kNoIcon) {
        AppendEntry(state, frame, state.entryFlags);
    }
    for (uint32_t overlay : flick->overlays) {
        EmitAppearanceIcons(overlay, kNoClientId, dir, dir4, child, false, false, flick->elapsed, depth + 1);
    }
    ResolveFloatLayers(std::span(out).subspan(first));
    if (state.Grouped() && out.size() > first) SetGroupMarks(out, first);
    return base;
}

uint32_t Expander::AddAtomImages(uint32_t head, IconRange& range, IconRenderState state) {
    if (range.count > 0 && state.Grouped()) TakeGroupMarksBack(out, range);
    uint32_t result = kNoIcon;
    // A chain that the world has broken into a loop is walked no further than the table is long.
    size_t left = world.Images().Count() + 1;
    for (uint32_t id = head; id != kNoClientId && left-- > 0;) {
        const ClientImage* image = world.GetImage(id);
        if (!image) break;
        id = image->next;
        result = AddImageIcons(image->id, range, state);
    }
    if (range.count > 0 && state.Grouped()) SetGroupMarks(out, range.first);
    return result;
}

uint32_t Expander::AddImageIcons(uint32_t imageId, IconRange& range, IconRenderState state) {
    ClientImage* image = world.GetImage(imageId);
    if (!image) return kNoIcon;
    const ClientAppearance* look = image->animation ? Animated(image->animation, image->appearance, kNoClientId,
                                                               &image->animationStartTime, nullptr)
                                                    : world.Appearances().Get(image->appearance);
    if (look && look->IsPlaceholder()) look = nullptr;
    if (const ClientAppearance* located = world.Appearances().Get(GetCidAppearance(world, image->location))) {
        state.icon = located->icon;
    }
    state.layer = kFlyLayer;
    const bool overrides = look && (look->flags & uint64_t{ToUnderlying(AppearanceBit::kOverride)});
    if (look) {
        const uint8_t dir = HasOwnDir(*look) ? look->dir : state.dir;
        const uint8_t dir4 = HasOwnDir(*look) ? look->dir : state.dir4;
        if (overrides) {
            out.erase(out.begin() + static_cast<ptrdiff_t>(range.first),
                      out.begin() + static_cast<ptrdiff_t>(range.first + range.count));
            range = {.first = out.size(), .count = 0};
        }
        const uint32_t locatedIcon = state.icon;
        ApplyAppearanceToRenderState(state, *look, kApplyPartly, 0);
        // A look that names only a state shows it in the icon of the object that it is attached to.
        if (look->icon == kNoIcon && !look->iconState.empty()) state.icon = locatedIcon;
        state.dir = dir;
        state.dir4 = dir4;
    }
    if (!overrides) state.entryFlags &= ~uint32_t{kParticles};
    uint32_t base;
    const ClientFlick* flick = world.flicks.Get(image->flick);
    if (flick) {
        base = EmitFlickIcons(image->flick, state.dir, state.dir4, state);
    } else {
        base = EmitAppearanceIcons(image->appearance, kNoClientId, state.dir, state.dir4, state, look != nullptr, true,
                                   world.time - image->animationStartTime);
    }
    if (!image->visContents.empty()) {
        if (flick) {
            state.icon = flick->icon;
            state.iconState = flick->iconState ? std::string_view(*flick->iconState) : std::string_view();
        }
        ExpandVisContents(image->visContents, range, state, 0);
    }
    if (overrides) range.count = out.size() - range.first;
    return base;
}

void Expander::ExpandVisContents(const std::vector<ServerRef>& contents, IconRange& range, IconRenderState parent,
                                 uint32_t sightFlags) {
    // An object that holds itself is cut at its second visit, and nesting ends at a depth no world needs.
    if (std::ranges::find(scope.busyContents, &contents) != scope.busyContents.end()) return;
    if (scope.visDepth >= kMaxVisContentsDepth) return;
    scope.busyContents.push_back(&contents);
    ++scope.visDepth;
    parent.entryFlags &= ~uint32_t{kParticles};
    parent.keepOffsets = false;
    if (range.count > 0 && parent.Grouped()) TakeGroupMarksBack(out, range);
    int originX = INT32_MAX, originY = INT32_MAX;
    for (const ServerRef& entry : contents) {
        if (entry.type != ServerRef::kTurf) continue;
        if (const auto tile = world.TileOfMapIndex(entry.id)) {
            originX = std::min<int>(originX, (*tile)[0]);
            originY = std::min<int>(originY, (*tile)[1]);
        }
    }
    if (originX == INT32_MAX) originX = originY = 0;
    size_t insertAt = range.first;
    for (const ServerRef& entry : contents) {
        const size_t before = out.size();
        if (entry.type == ServerRef::kObj || entry.type == ServerRef::kMob) {
            ++scope.nextInstance;
            ExpandMovable(entry.type == ServerRef::kMob ? MovableKind::kMob : MovableKind::kObj, entry.id,
                          kExpandHidden, sightFlags, &parent);
        } else if (entry.type == ServerRef::kTurf) {
            const auto tile = world.TileOfMapIndex(entry.id);
            MapCell* cell = tile ? world.GetMapCell((*tile)[0], (*tile)[1], (*tile)[2]) : nullptr;
            if (!cell) continue;
            parent.keepOffsets = true;
            const std::vector<uint32_t> mobs = cell->mobs, objs = cell->objs;
            for (uint32_t mob : mobs) {
                ++scope.nextInstance;
                ExpandMovable(MovableKind::kMob, mob, kExpandHidden, sightFlags, &parent);
            }
            for (uint32_t obj : objs) {
                ++scope.nextInstance;
                ExpandMovable(MovableKind::kObj, obj, kExpandHidden, sightFlags, &parent);
            }
            ++scope.nextInstance;
            ExpandTurf((*tile)[0], (*tile)[1], (*tile)[2], kExpandHidden, sightFlags, &parent);
            parent.keepOffsets = false;
            const auto dx = static_cast<int16_t>(((*tile)[0] - originX) * world.geometry.iconWidth);
            const auto dy = static_cast<int16_t>(((*tile)[1] - originY) * world.geometry.tileHeight);
            for (size_t index = before; index < out.size(); ++index) {
                out[index].offsets.x = static_cast<int16_t>(out[index].offsets.x + dx);
                out[index].offsets.y = static_cast<int16_t>(out[index].offsets.y + dy);
            }
        }
        if (out.size() > before && out[before].Has(kVisUnderlay)) {
            // Children that draw beneath their parent go before its icons, in their order.
            const size_t moved = out.size() - before;
            std::rotate(out.begin() + static_cast<ptrdiff_t>(insertAt), out.begin() + static_cast<ptrdiff_t>(before),
                        out.end());
            for (size_t index = insertAt; index < insertAt + moved; ++index)
                out[index].flags &= ~uint32_t{kVisUnderlay};
            insertAt += moved;
        }
    }
    if (out.size() > range.first && parent.Grouped()) SetGroupMarks(out, range.first);
    --scope.visDepth;
    scope.busyContents.pop_back();
}

void Expander::SetBox(size_t first, PixelBounds box) {
    for (size_t index = first; index < out.size(); ++index) {
        AtomIcon& icon = out[index];
        icon.bound_x = box.x0;
        icon.bound_y = box.y0;
        icon.bound_width = static_cast<int16_t>(box.Width());
        icon.bound_height = static_cast<int16_t>(box.Height());
    }
}

uint32_t Expander::ExpandMovable(MovableKind kind, uint32_t index, uint32_t callFlags, uint32_t sightFlags,
                                 const IconRenderState* parent) {
    ClientMovable* record = world.GetMovable(kind, index);
    if (!record) return kNoIcon;
    const bool isMob = kind == MovableKind::kMob;
    const float defaultLayer = isMob ? kMobLayer : kObjLayer;
    IconRenderState state = NewState();
    state.layer = defaultLayer;
    const size_t first = out.size();
    if (parent) {
        if (std::ranges::find(scope.busyContents, &record->visContents) != scope.busyContents.end()) return kNoIcon;
        state = *parent;
    }
    uint32_t animated = 0;
    const ClientAppearance* look =
        record->animation ? Animated(record->animation, record->appearance, record->fallbackAppearance,
                                     &record->animationStartTime, &animated)
                          : world.Appearances().GetOrFallback(record->appearance, record->fallbackAppearance);
    if (look && look->IsPlaceholder()) look = nullptr;
    state.cid = isMob ? MakeMobCid(index) : MakeObjCid(index);
    state.instance = scope.nextInstance;
    const bool visible = IsMovableVisible(world, *record, isMob, callFlags, sightFlags);
    const bool screen = (callFlags & kExpandScreen) != 0;
    const uint16_t visFlags = parent && look ? look->visFlags : 0;
    const auto addRecordOffsets = [&](bool withMotion) {
        state.offsets.x = static_cast<int16_t>(state.offsets.x + record->pixelX);
        state.offsets.y = static_cast<int16_t>(state.offsets.y + record->pixelY);
        state.offsets.w = static_cast<int16_t>(state.offsets.w + record->pixelW);
        state.offsets.z = static_cast<int16_t>(state.offsets.z + record->pixelZ);
        if (!withMotion) return;
        state.offsets.x = static_cast<int16_t>(state.offsets.x + record->stepX + RoundFloatToShort(record->motion[0]));
        state.offsets.y = static_cast<int16_t>(state.offsets.y + record->stepY + RoundFloatToShort(record->motion[1]));
    };
    if (!parent) {
        state.moving = record->glideActive;
        // A screen object stands where its screen_loc says, whatever its record's offsets.
        if (!screen) {
            addRecordOffsets(true);
            state.layerBias = LayerBias(scope, record->x, record->y, state.offsets.x, state.offsets.y, state.moving);
        }
        if (look) state.entryFlags = (state.entryFlags & ~uint32_t{kMouseOpacityMask}) | MouseOpacityFlags(*look);
    } else {
        if (!(visFlags & (kVisInheritIcon | kVisInheritIconState | kVisInheritDir | kVisInheritId))) {
            state.moving = record->glideActive;
        }
        if (visFlags & kVisHide) return kNoIcon;
        if (visFlags & kVisInheritId) {
            state.cid = parent->cid;
            state.instance = parent->instance;
            state.entryFlags |= kOverlay;
        } else {
            state.entryFlags &= ~uint32_t{kOverlay};
            if (look) state.entryFlags = (state.entryFlags & ~uint32_t{kMouseOpacityMask}) | MouseOpacityFlags(*look);
        }
        if (visFlags & kVisUnderlayFlag) {
            state.entryFlags |= kVisUnderlay;
        } else {
            state.entryFlags &= ~uint32_t{kVisUnderlay};
        }
        if (!(visFlags & (kVisInheritId | kVisInheritLayer)) && look && !(look->layer < 0)) {
            state.layerBias = LayerBias(scope, record->x, record->y, state.offsets.x, state.offsets.y, state.moving);
        }
        addRecordOffsets(parent->keepOffsets);
    }
    if (look) {
        ApplyAppearanceToRenderState(state, *look, kApplyKeepOffsets, visFlags);
        // The record keeps the way the movable faces; a look that carries a dir of its own overrides it.
        if (!parent && !HasOwnDir(*look)) state.dir = state.dir4 = record->dir;
        if ((animated & kAnimPixelOffsets) && !screen) {
            // The record holds the offsets of the look that the animation ends at: it moves by how far the look of
            // the moment lies from that one, so the offsets are not counted twice.
            const ClientAppearance& real =
                GetAppearanceOrDefault(world.Appearances(), record->appearance, record->fallbackAppearance);
            state.offsets.x = static_cast<int16_t>(state.offsets.x + look->pixelX - real.pixelX);
            state.offsets.y = static_cast<int16_t>(state.offsets.y + look->pixelY - real.pixelY);
            state.offsets.w = static_cast<int16_t>(state.offsets.w + look->pixelW - real.pixelW);
            state.offsets.z = static_cast<int16_t>(state.offsets.z + look->pixelZ - real.pixelZ);
        }
    }
    const ClientFlick* flick = world.flicks.Get(record->flick);
    const auto flickRules = [&] {
        if (!flick) return;
        if (!look) {
            state.layer = defaultLayer;
            return;
        }
        if (!parent && IsFloatingPlane(look->plane)) state.plane = ResolvePlane(0, look->plane);
        if (HasOwnDir(*look)) {
            record->dir = look->dir;
        }
    };
    uint32_t base = kNoIcon;
    if (visible) {
        if (record->particleSet != kNoClientId) state.entryFlags |= kParticles;
        if (!flick) {
            base = EmitAppearanceIcons(record->appearance, record->fallbackAppearance, record->dir, record->dir, state,
                                       true, true, world.time - record->animationStartTime);
        } else {
            flickRules();
            base = EmitFlickIcons(record->flick, record->dir, record->dir, state);
        }
    }
    const bool hasContents = !record->visContents.empty() && visible;
    if ((record->imageHead != kNoClientId && (visible || (callFlags & kExpandHidden))) || hasContents) {
        IconRange range{.first = first, .count = out.size() - first};
        flickRules();
        if (record->imageHead != kNoClientId) {
            const uint32_t fromImages = AddAtomImages(record->imageHead, range, state);
            if (fromImages != kNoIcon) base = fromImages;
        }
        if (hasContents) {
            IconRenderState holder = state;
            if (flick) {
                holder.icon = flick->icon;
                holder.iconState = flick->iconState ? std::string_view(*flick->iconState) : std::string_view();
            }
            ExpandVisContents(record->visContents, range, holder, sightFlags);
        }
    }
    ++scope.nextInstance;
    if (!parent) ResolveFloatLayers(std::span(out).subspan(first));
    SetBox(first, PixelBounds(record->boundX, record->boundY, record->boundX + record->boundWidth,
                              record->boundY + record->boundHeight));
    return base;
}

uint32_t Expander::ExpandTurf(uint16_t x, uint16_t y, uint16_t z, uint32_t callFlags, uint32_t sightFlags,
                              const IconRenderState* parent) {
    MapCell* cell = world.GetMapCell(x, y, z);
    if (!cell) return kNoIcon;
    IconRenderState state = NewState();
    state.layer = kTurfLayer;
    const size_t first = out.size();
    if (parent) {
        if (std::ranges::find(scope.busyContents, &cell->visContents) != scope.busyContents.end()) return kNoIcon;
        state = *parent;
        state.moving = false;
    }
    const ClientAppearance* look =
        cell->animation ? Animated(cell->animation, cell->turf, cell->turfFallback, &cell->iconStartTime, nullptr)
                        : world.Appearances().GetOrFallback(cell->turf, cell->turfFallback);
    if (look && look->IsPlaceholder()) look = nullptr;
    state.cid = MakeTurfCid(x, y);
    state.instance = scope.nextInstance;
    if (sightFlags & kSeeTurfs) callFlags |= kExpandHidden;
    const bool visible = IsTurfVisible(world, *cell, x, y, callFlags, sightFlags);
    const uint16_t visFlags = parent && look ? look->visFlags : 0;
    if (parent && (visFlags & kVisHide)) return kNoIcon;
    state.layerBias = LayerBias(scope, x, y, state.offsets.x, state.offsets.y, false);
    if (look) ApplyAppearanceToRenderState(state, *look, kApplyPartly, visFlags);
    const ClientFlick* flick = world.flicks.Get(cell->flick);
    uint32_t base = kNoIcon;
    if (visible) {
        if (!flick) {
            base = EmitAppearanceIcons(cell->turf, cell->turfFallback, state.dir, state.dir4, state, true, true,
                                       world.time - cell->iconStartTime);
        } else {
            if (!look) state.layer = kTurfLayer;
            base = EmitFlickIcons(cell->flick, state.dir, state.dir4, state);
        }
    }
    const bool hasContents = !cell->visContents.empty() && visible;
    if ((cell->imageHead != kNoClientId && (visible || (callFlags & kExpandHidden))) || hasContents) {
        IconRange range{.first = first, .count = out.size() - first};
        if (cell->imageHead != kNoClientId) {
            const uint32_t fromImages = AddAtomImages(cell->imageHead, range, state);
            if (fromImages != kNoIcon) base = fromImages;
        }
        if (hasContents) ExpandVisContents(cell->visContents, range, state, sightFlags);
    }
    ++scope.nextInstance;
    if (!parent) ResolveFloatLayers(std::span(out).subspan(first));
    SetBox(first, PixelBounds(0, 0, world.geometry.iconWidth, world.geometry.tileHeight));
    return base;
}

uint32_t Expander::ExpandArea(uint32_t index, uint32_t callFlags, uint32_t sightFlags, uint16_t x, uint16_t y) {
    ClientArea* area = world.GetArea(index);
    if (!area) return kNoIcon;
    auto [cached, made] = scope.areas.try_emplace(index);
    if (made) {
        std::vector<AtomIcon>& icons = cached->second.icons;
        Expander inner(scope, icons);
        IconRenderState state = NewState();
        const ClientAppearance* look =
            area->animation ? Animated(area->animation, area->appearance, area->fallbackAppearance,
                                       &area->animationStartTime, nullptr)
                            : world.Appearances().GetOrFallback(area->appearance, area->fallbackAppearance);
        if (look && look->IsPlaceholder()) look = nullptr;
        state.cid = {CidKind::kArea, index};
        state.layerBias = LayerBias(scope, x, y, 0, 0, false);
        if (look) ApplyAppearanceToRenderState(state, *look, kApplyPartly, 0);
        uint32_t base = kNoIcon;
        const bool visible = IsAppearanceVisible(world, area->appearance, area->fallbackAppearance,
                                                 callFlags | kExpandHidden, x, y, sightFlags);
        if (visible) {
            if (world.flicks.Get(area->flick)) {
                state.layer = kAreaLayer;
                base = inner.EmitFlickIcons(area->flick, state.dir, state.dir4, state);
            } else {
                base = inner.EmitAppearanceIcons(area->appearance, area->fallbackAppearance, state.dir, state.dir4,
                                                 state, true, true, world.time - area->animationStartTime);
            }
        }
        IconRange range{.first = 0, .count = icons.size()};
        if (area->imageHead != kNoClientId) inner.AddAtomImages(area->imageHead, range, state);
        ResolveFloatLayers(icons);
        inner.SetBox(0, PixelBounds(0, 0, world.geometry.iconWidth, world.geometry.tileHeight));
        cached->second.base = base;
    }
    for (const AtomIcon& icon : cached->second.icons) {
        out.push_back(icon);
        out.back().instance = scope.nextInstance;
    }
    ++scope.nextInstance;
    return cached->second.base;
}

uint32_t Expander::ExpandBareAppearance(uint32_t id) {
    const ClientAppearance* look = world.Appearances().Get(id);
    if (!look) return kNoIcon;
    IconRenderState state = NewState();
    state.instance = 1;
    ApplyAppearanceToRenderState(state, *look, kApplyKeepOffsets, 0);
    if (IsFloatingPlane(look->plane)) state.plane = ResolvePlane(0, look->plane);
    if (state.layer < 0) state.layer = 1.0f;
    const size_t first = out.size();
    const uint32_t base = EmitAppearanceIcons(id, id, state.dir, state.dir4, state, true, false, 0);
    ResolveFloatLayers(std::span(out).subspan(first));
    return base;
}

uint32_t Expander::ExpandEffect(uint32_t index, bool draw, uint32_t sightFlags, bool screen) {
    const ClientEffect* effect = world.effects.Get(index);
    if (!effect) return kNoIcon;
    IconRenderState state = NewState();
    state.cid = {CidKind::kEffect, index};
    state.instance = scope.nextInstance;
    state.moving = true;
    const size_t first = out.size();
    // Its place in tiles splits into a tile and the pixels into it.
    const float tileX = std::floor(effect->x), tileY = std::floor(effect->y);
    const auto pixelX = FloatToInt16Clamped(std::floor((effect->x - tileX) * world.geometry.iconWidth));
    const auto pixelY = FloatToInt16Clamped(std::floor((effect->y - tileY) * world.geometry.tileHeight));
    draw = draw || (sightFlags & (kSeeObjs | kSeePixels)) != 0;
    if (const ClientAppearance* look = world.Appearances().Get(effect->appearance); look && !look->IsPlaceholder()) {
        ApplyAppearanceToRenderState(state, *look, kApplyPartly, 0);
        if (screen) {
            state.offsets = PixelOffsets(pixelX, pixelY, 0, 0);
        } else {
            state.offsets.x = static_cast<int16_t>(state.offsets.x + pixelX);
            state.offsets.y = static_cast<int16_t>(state.offsets.y + pixelY);
            state.layerBias =
                LayerBias(scope, static_cast<uint16_t>(FloatToInt16Clamped(tileX)),
                          static_cast<uint16_t>(FloatToInt16Clamped(tileY)), state.offsets.x, state.offsets.y, true);
        }
    }
    uint32_t base = kNoIcon;
    if (draw) {
        state.entryFlags |= kEffect;
        base = EmitAppearanceIcons(effect->appearance, kNoClientId, effect->dir, effect->dir4, state, true, true,
                                   world.time - effect->startTime);
    }
    ++scope.nextInstance;
    ResolveFloatLayers(std::span(out).subspan(first));
    SetBox(first, PixelBounds(effect->boundX, effect->boundY, effect->boundX + effect->boundWidth,
                              effect->boundY + effect->boundHeight));
    return base;
}

void Expander::ExpandMissile(const ClientMissile& missile, uint16_t x, uint16_t y) {
    IconRenderState state = NewState();
    state.layer = kFlyLayer;
    state.moving = true;
    state.instance = scope.nextInstance++;
    // How far it has flown off the tile, in pixels.
    state.offsets.x = FloatToInt16Clamped((missile.x - static_cast<float>(x)) * world.geometry.iconWidth + 0.5f);
    state.offsets.y = FloatToInt16Clamped((missile.y - static_cast<float>(y)) * world.geometry.iconHeight + 0.5f);
    const size_t first = out.size();
    EmitAppearanceIcons(missile.appearance, kNoClientId, missile.dir, missile.dir, state, false, true,
                        world.time - missile.createdTime);
    ResolveFloatLayers(std::span(out).subspan(first));
}

/// The missile is seen on the tile as any look is, by the call flags alone.
bool IsMissileVisible(const ClientWorld& world, const ClientMissile& missile, uint16_t x, uint16_t y,
                      uint32_t callFlags) {
    return IsAppearanceVisible(world, missile.appearance, kNoClientId, callFlags, x, y, 0);
}

}  // namespace

void ExpandMissileIcons(ExpansionScope& scope, uint16_t x, uint16_t y, uint32_t callFlags, std::vector<AtomIcon>& out) {
    ClientWorld& world = scope.world;
    Expander expander(scope, out);
    for (const std::optional<ClientMissile>& slot : world.Missiles()) {
        if (!slot) continue;
        // The tile that it has left, whichever way it flies.
        const auto onX = static_cast<uint16_t>(FloatToInt16Clamped(slot->x));
        const auto onY = static_cast<uint16_t>(FloatToInt16Clamped(slot->y));
        if (onX != x || onY != y || !IsMissileVisible(world, *slot, x, y, callFlags)) continue;
        expander.ExpandMissile(*slot, x, y);
    }
}

uint32_t FindMissileAt(const ClientWorld& world, uint16_t x, uint16_t y, uint32_t callFlags) {
    const std::vector<std::optional<ClientMissile>>& missiles = world.Missiles();
    for (size_t index = 0; index < missiles.size(); ++index) {
        const std::optional<ClientMissile>& slot = missiles[index];
        if (!slot) continue;
        // The tile that it is nearest to.
        const auto nearX = static_cast<uint16_t>(FloatToInt16Clamped(std::floor(slot->x + 0.5f)));
        const auto nearY = static_cast<uint16_t>(FloatToInt16Clamped(std::floor(slot->y + 0.5f)));
        if (nearX == x && nearY == y && IsMissileVisible(world, *slot, x, y, callFlags)) {
            return static_cast<uint32_t>(index);
        }
    }
    return kNoClientId;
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

bool IsMovableVisible(const ClientWorld& world, const ClientMovable& record, bool isMob, uint32_t callFlags,
                      uint32_t sightFlags) {
    if (isMob && record.index == world.playerMob && (sightFlags & kSeeSelf)) return true;
    if (sightFlags & (isMob ? kSeeMobs : kSeeObjs)) callFlags |= kExpandHidden;
    return IsAppearanceVisible(world, record.appearance, record.fallbackAppearance, callFlags, record.x, record.y,
                               sightFlags);
}

bool IsTurfVisible(const ClientWorld& world, const MapCell& cell, uint16_t x, uint16_t y, uint32_t callFlags,
                   uint32_t sightFlags) {
    if (cell.turf == kNoClientId) return false;
    if (sightFlags & kSeeTurfs) callFlags |= kExpandHidden;
    return IsAppearanceVisible(world, cell.turf, cell.turfFallback, callFlags, x, y, sightFlags);
}

bool IsAreaVisible(const ClientWorld& world, const ClientArea& area, uint16_t x, uint16_t y, uint32_t callFlags,
                   uint32_t sightFlags) {
    if (sightFlags & kSeeTurfs) callFlags |= kExpandHidden;
    return IsAppearanceVisible(world, area.appearance, area.fallbackAppearance, callFlags, x, y, sightFlags);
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
    Expander expander(scope, out);
    switch (cid.kind) {
        case CidKind::kMob: return expander.ExpandMovable(MovableKind::kMob, cid.index, callFlags, sightFlags, nullptr);
        case CidKind::kObj: return expander.ExpandMovable(MovableKind::kObj, cid.index, callFlags, sightFlags, nullptr);
        case CidKind::kTurf:
            return expander.ExpandTurf(static_cast<uint16_t>(cid.index), static_cast<uint16_t>(cid.index >> 16),
                                       world.window.z, callFlags, sightFlags, nullptr);
        case CidKind::kTurfIndex: {
            const auto tile = world.TileOfMapIndex(cid.index);
            if (!tile) return kNoIcon;
            return expander.ExpandTurf((*tile)[0], (*tile)[1], (*tile)[2], callFlags, sightFlags, nullptr);
        }
        case CidKind::kArea: return expander.ExpandArea(cid.index, callFlags, sightFlags, 0, 0);
        case CidKind::kAppearance: return expander.ExpandBareAppearance(cid.index);
        case CidKind::kEffect:
            return expander.ExpandEffect(cid.index, (callFlags & kDrawFlagBits) != 0, sightFlags,
                                         (callFlags & kExpandScreen) != 0);
        default: return kNoIcon;
    }
}

uint32_t GetAppearanceIcon(ExpansionScope& scope, uint32_t appearance, uint32_t iconSource) {
    std::vector<AtomIcon> scratch;
    Expander expander(scope, scratch);
    IconRenderState state = expander.NewState();
    if (const ClientAppearance* source = scope.world.Appearances().Get(iconSource)) state.icon = source->icon;
    return expander.EmitAppearanceIcons(appearance, kNoClientId, kSouth, kSouth, state, false, true, scope.world.time);
}

}  // namespace orvak::client
