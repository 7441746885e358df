/*
 * Follows the client's look to the appearance that its over pointer names, then that appearance's
 * icon to one frame per pointer state. Nothing is kept between calls: both functions read the
 * world afresh.
 */
#include "client/display/render/mouse_pointers.h"

#include <string_view>

#include "net/protocol/appearance_message.h"

namespace orvak::client {

namespace {

/// The over pointer of a look: the one that `mouse_pointer_icon` sets on the client's.
constexpr size_t kOverPointer = 0;

}  // namespace

uint32_t ClientPointerAppearance(const ClientWorld& world) {
    const ClientAppearance* look = world.Appearances().GetOrFallback(world.verbOwner, world.verbOwner);
    if (!look || look->IsPlaceholder()) return kNoClientId;
    // The kind is checked before the id is read, so an over pointer of any other kind gives none.
    if (look->pointerKinds[kOverPointer] != to_client::AppearancePointer::kAppearance) return kNoClientId;
    return look->pointerAppearances[kOverPointer];
}

MousePointerFrames ComputeMousePointers(const ClientWorld& world) {
    MousePointerFrames frames;
    const ClientAppearance* pointer = world.Appearances().Get(ClientPointerAppearance(world));
    // An early return hands back the defaults, `kNoFrame` throughout and no flags, so two such
    // results compare equal.
    if (!pointer || pointer->IsPlaceholder() || pointer->icon == kNoClientId || !world.iconResources) return frames;
    const std::optional<IconResourceInfo> icon = world.iconResources->FindIcon(pointer->icon);
    if (!icon) return frames;
    bool animated = false;
    const auto frameOf = [&](std::string_view state) {
        return GetStateFrameNow(world.iconAnimations, *icon, state, world.time, &animated);
    };
    frames.all = frameOf("all");
    frames.normal = frameOf("");
    frames.over = frameOf("over");
    frames.drag = frameOf("drag");
    frames.drop = frameOf("drop");
    // The five lookups share `animated`, so it is read only after the last one.
    if (animated) frames.flags |= MousePointerFrames::kAnimated;
    return frames;
}

}  // namespace orvak::client
