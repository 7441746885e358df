// An object's appearance tree turned into icons: its underlays, its own icon and its overlays, a flick in place of
// its look, the images on it and its visual contents, with the marks of the groups that are drawn as one.

#include "client/display/expansion/expander.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

#include "client/world/cid_queries.h"

namespace orvak::client {

namespace {

// Undoes one earlier marking of the range, so that more icons can be added and the longer run
// marked anew. The counts stop at zero. An empty range leaves at once, since `first + count - 1`
// would name an entry that is not in it.
void TakeGroupMarksBack(std::vector<AtomIcon>& out, const IconRange& range) {
    if (range.count == 0) return;
    AtomIcon& first = out[range.first];
    AtomIcon& last = out[range.first + range.count - 1];
    if (first.group_open > 0) --first.group_open;
    if (last.group_close > 0) --last.group_close;
}

// Marks everything from `first` to the end of the list as one group, so it has to run while the
// group's last icon is still the last entry. The marks are counts because groups nest: with a
// grouped base at 4 and its grouped overlay at 5, entry 4 opens one group, entry 5 opens one and
// closes two.
void SetGroupMarks(std::vector<AtomIcon>& out, size_t first) {
    if (first >= out.size()) return;
    ++out[first].group_open;
    ++out.back().group_close;
}

}  // namespace

// The flags come apart from the state because EmitAppearanceIcons adds kIconPending for its own
// entry alone. The reference into `out` holds only as long as nothing else is appended before the
// function ends.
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
    // The bias joins the layer here and nowhere earlier, so children that copy the state inherit
    // the two parts separately and can replace either one.
    icon.layer = state.layer + state.layerBias;
    icon.plane = state.plane;
    icon.offsets = state.offsets;
    if (state.hasTransform) {
        icon.flags |= kHasTransform;
        icon.transform = state.transform;
    }
    // Matrix and plain colour exclude each other: with a matrix the entry's `color` keeps its
    // initial value, and kHasColorMatrix tells which of the two to read.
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

// Walks the tree depth first and appends in drawing order: underlays, the look's own entry,
// overlays. With `applied` the state already holds this look and is not filled again. The state is
// passed by value, so what a subtree changes never reaches its siblings. The result is the icon of
// the own entry, not of a child.
uint32_t Expander::EmitAppearanceIcons(uint32_t id, uint32_t fallback, uint8_t dir, uint8_t dir4, IconRenderState state,
                                       bool applied, bool sharedClock, float elapsed, int depth) {
    // Overlays that hold each other, or go deeper than any world draws, end here.
    if (depth >= kMaxAppearanceDepth) return kNoIcon;
    ClientAppearance* look = world.Appearances().Get(id);
    if (!look) return kNoIcon;
    // The fallback is tried without a fallback of its own, so two placeholders that name each
    // other end in kNoIcon after one step.
    if (look->IsPlaceholder()) {
        if (fallback == id || fallback == kNoClientId) return kNoIcon;
        return EmitAppearanceIcons(fallback, kNoClientId, dir, dir4, state, applied, sharedClock, elapsed, depth + 1);
    }
    const size_t first = out.size();
    // Read before the look is applied: the own entry and the children both build their flags from
    // what the caller passed.
    const uint32_t baseFlags = state.entryFlags;
    if (!applied) ApplyAppearanceToRenderState(state, *look, kApplyFull, 0);
    // The direction goes down the tree as an argument, so an overlay without a dir of its own
    // faces the way its parent does.
    if (applied || HasOwnDir(*look)) {
        dir = state.dir;
        dir4 = state.dir4;
    }
    // The state that the children start from, made only for an appearance that has any.
    std::optional<IconRenderState> child;
    // The first call fixes the copy that all the children share; what happens to `state` after
    // that does not reach them.
    const auto childState = [&]() -> const IconRenderState& {
        if (!child) {
            child = state;
            // Children are marked as overlays and lose kParticles, which would otherwise be
            // repeated on each entry of the tree.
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
    // An icon taken from an animation or a parent may still be loading when the look's own is
    // ready, so that one is tried second. If state icon 12 is pending and the look's icon 7 is
    // there, 7 is shown, and the entry still carries kIconPending.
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
        // An applied state is not filled from the fallback during the walk, so the fallback's icon
        // has to be put in by hand, or the walk would ask for the same pending icon again.
        if (applied) {
            if (const ClientAppearance* other = world.Appearances().Get(fallback); other && other->icon != kNoIcon) {
                substitute.icon = other->icon;
            }
        }
        const size_t mark = out.size();
        EmitAppearanceIcons(fallback, kNoClientId, dir, dir4, substitute, applied, sharedClock, elapsed, depth + 1);
        // Cutting the list back drops the entries but keeps the side effects of the walk, such as
        // the renewed `lastUsedTick`. It must come before the own entry is appended.
        out.resize(mark);
    }
    // Even without an icon the base entry stays: it heads its group, and its colour is the group's.
    AppendEntry(state, frame, flags);
    for (uint32_t overlay : look->overlays) {
        EmitAppearanceIcons(overlay, kNoClientId, dir, dir4, childState(), false, sharedClock, elapsed, depth + 1);
    }
    // The list cannot be empty here, as the own entry was just added; the group spans the
    // underlays, that entry and the overlays.
    if (state.Grouped()) SetGroupMarks(out, first);
    return frame.icon;
}

// A flick replaces the icon, the icon state, the underlays and the overlays, while the colour,
// transform and layer of the caller's state stay. Its frames run on the flick's own elapsed time,
// not on the shared clock.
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
    // While the flick's icon loads, the flick's appearance stands in. Passed as applied, the state
    // keeps the flick's icon and state name, and the walk turns to the appearance's own icon once
    // it finds the flick's pending.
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
    // Unlike a normal look, a flick that is ready but has no icon adds no base entry, so the run
    // can be empty and must not be marked.
    if (state.Grouped() && out.size() > first) SetGroupMarks(out, first);
    return base;
}

// Images join the atom's group, so its marks come off first and go back around the longer run.
// With a group on entries 3 to 4 and one image added at 5, the close mark moves from 4 to 5. The
// last image walked decides the result.
uint32_t Expander::AddAtomImages(uint32_t head, IconRange& range, IconRenderState state) {
    if (range.count > 0 && state.Grouped()) TakeGroupMarksBack(out, range);
    uint32_t result = kNoIcon;
    // A chain that the world has broken into a loop is walked no further than the table holds images.
    size_t left = world.Images().Live() + 1;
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
    // Resolving the animation can move `animationStartTime`, so it has to happen before the
    // elapsed time is taken from that field below.
    const ClientAppearance* look = image->animation ? Animated(image->animation, image->appearance, kNoClientId,
                                                               &image->animationStartTime, nullptr)
                                                    : world.Appearances().Get(image->appearance);
    if (look && look->IsPlaceholder()) look = nullptr;
    // The icon of the object at the image's location is the starting value, which the image's look
    // may replace.
    if (const ClientAppearance* located = world.Appearances().Get(GetCidAppearance(world, image->location))) {
        state.icon = located->icon;
    }
    state.layer = kFlyLayer;
    const bool overrides = look && (look->flags & uint64_t{ToUnderlying(AppearanceBit::kOverride)});
    if (look) {
        // The direction is settled before the look is applied and written back after it, so
        // whatever applying does to the state's direction does not last.
        const uint8_t dir = HasOwnDir(*look) ? look->dir : state.dir;
        const uint8_t dir4 = HasOwnDir(*look) ? look->derivedDir : state.dir4;
        // An overriding image takes the place of the icons gathered so far. With six entries and a
        // range of three from 3, the list is cut to three and the range restarts at 3 with count
        // 0; if the image then emits two, the count becomes 2 at the end.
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
    // Only an image that replaces the atom's look takes over its particles; otherwise they would
    // be shown by the atom and by the image.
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
        // Children that inherit the icon from this holder should get the one that the flick shows,
        // so it is put into the state first.
        if (flick) {
            state.icon = flick->icon;
            state.iconState = flick->iconState ? std::string_view(*flick->iconState) : std::string_view();
        }
        ExpandVisContents(image->visContents, range, state, 0);
    }
    if (overrides) range.count = out.size() - range.first;
    return base;
}

// Each child is expanded at the end of the list with the parent's state as its start, then moved
// in front of the parent's icons if it draws as an underlay. Contents are recognised by the
// address of their vector, so that vector must stay in place during the walk.
void Expander::ExpandVisContents(const std::vector<ServerRef>& contents, IconRange& range, IconRenderState parent,
                                 uint32_t sightFlags) {
    // An object that holds itself is cut at its second visit, and nesting ends at a depth no world needs.
    if (std::ranges::find(scope.busyContents, &contents) != scope.busyContents.end()) return;
    if (scope.visDepth >= kMaxVisContentsDepth) return;
    // Entry and depth are taken back at the end. Both early returns lie before this point and
    // `continue` stays inside the loops, so the two stay paired.
    scope.busyContents.push_back(&contents);
    ++scope.visDepth;
    parent.entryFlags &= ~uint32_t{kParticles};
    parent.keepOffsets = false;
    if (range.count > 0 && parent.Grouped()) TakeGroupMarksBack(out, range);
    // The lowest x and y among the held turfs become the origin, so a block of turfs keeps its
    // shape and starts at the holder. Turfs at (5,7) and (7,7) give origin (5,7), and with
    // 32-pixel icons the second is shifted by 64 pixels.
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
            // The counter is otherwise stepped only after a holder's contents are done, so without
            // this the first child would share the holder's instance number.
            ++scope.nextInstance;
            ExpandMovable(entry.type == ServerRef::kMob ? MovableKind::kMob : MovableKind::kObj, entry.id,
                          kExpandHidden, sightFlags, &parent);
        } else if (entry.type == ServerRef::kTurf) {
            const auto tile = world.TileOfMapIndex(entry.id);
            if (!tile) continue;
            const auto [x, y, z] = *tile;
            // Movables on a held turf also add their step and glide motion. The switch goes back
            // to false before the next entry, since directly held movables take their pixel
            // offsets alone.
            parent.keepOffsets = true;
            // All that stands on the turf's tile, whether the tile lies in the window or is kept outside it.
            std::vector<Cid> standing;
            Tiles().ListCidsAtMapLocation(uint32_t{x} | uint32_t{y} << 16, z, standing, 1, sightFlags);
            for (const Cid cid : standing) {
                switch (cid.kind) {
                    case CidKind::kMob:
                    case CidKind::kObj:
                        ++scope.nextInstance;
                        ExpandMovable(cid.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, cid.index,
                                      kExpandHidden, sightFlags, &parent);
                        break;
                    case CidKind::kTurf:
                    case CidKind::kTurfIndex:
                        // The turf of that tile, on its own level, however the listing names it.
                        ++scope.nextInstance;
                        ExpandTurf(x, y, z, kExpandHidden, sightFlags, &parent);
                        break;
                    default: break;  // Areas and effects are not shown in another atom.
                }
            }
            parent.keepOffsets = false;
            const auto dx = static_cast<int16_t>(((*tile)[0] - originX) * world.geometry.iconWidth);
            const auto dy = static_cast<int16_t>(((*tile)[1] - originY) * world.geometry.tileHeight);
            for (size_t index = before; index < out.size(); ++index) {
                out[index].offsets.x = static_cast<int16_t>(out[index].offsets.x + dx);
                out[index].offsets.y = static_cast<int16_t>(out[index].offsets.y + dy);
            }
        }
        // The first entry speaks for the whole run of the child, which moves as one block.
        if (out.size() > before && out[before].Has(kVisUnderlay)) {
            // Children that draw beneath their parent go before its icons, in their order.
            const size_t moved = out.size() - before;
            // With P and A in the list, `insertAt` 0 and a new underlay child U, the order becomes
            // U, P, A and `insertAt` 1, so the next underlay lands between U and P.
            std::rotate(out.begin() + static_cast<ptrdiff_t>(insertAt), out.begin() + static_cast<ptrdiff_t>(before),
                        out.end());
            // The flag is cleared once acted on; left in place, an outer level could take it for a
            // wish of its own child.
            for (size_t index = insertAt; index < insertAt + moved; ++index)
                out[index].flags &= ~uint32_t{kVisUnderlay};
            insertAt += moved;
        }
    }
    if (out.size() > range.first && parent.Grouped()) SetGroupMarks(out, range.first);
    --scope.visDepth;
    scope.busyContents.pop_back();
}

// The scope's listing is preferred; otherwise one is built on first need with the scope's mapping
// and kept by this expander for later calls.
TileContents& Expander::Tiles() {
    if (scope.tiles) return *scope.tiles;
    if (!ownTiles) {
        ownTiles = std::make_unique<TileContents>(world);
        ownTiles->mapping = scope.mapping;
    }
    return *ownTiles;
}

// Overwrites the box of everything from `first` on. A holder calls it after its contents have set
// theirs, so the whole run ends with the holder's box.
void Expander::SetBox(size_t first, PixelBounds box) {
    for (size_t index = first; index < out.size(); ++index) {
        AtomIcon& icon = out[index];
        icon.bound_x = box.x0;
        icon.bound_y = box.y0;
        icon.bound_width = static_cast<int16_t>(box.Width());
        icon.bound_height = static_cast<int16_t>(box.Height());
    }
}

}  // namespace orvak::client
