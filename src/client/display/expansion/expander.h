#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/display/expansion/appearance_animation.h"
#include "client/display/expansion/icon_frames.h"
#include "client/display/expansion/render_state.h"
#include "client/display/expansion/tile_contents.h"

// Within the expansion of atoms: the expander that turns one object of each kind, and its appearance tree, into
// icons. The kinds are in atom_expansion.cpp, the appearance trees, images and visual contents in
// appearance_trees.cpp.

namespace orvak::client {

/// The run of entries of one object in the output, which its images and visual contents may grow or replace.
struct IconRange {
    size_t first = 0;
    size_t count = 0;
};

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

    /// The lister of the scope, or one of this expansion's own when the scope has none.
    TileContents& Tiles();

    ExpansionScope& scope;
    ClientWorld& world;
    std::vector<AtomIcon>& out;
    FrameSource frames;
    AnimationClock clock;
    std::unique_ptr<TileContents> ownTiles;
};

}  // namespace orvak::client
