#pragma once

#include "server/model/effects/animation_step.h"
#include "server/players/clients/server_client.h"

// Message 240: the animation of an atom, an image or the client's own view, as the client's version can show it. An
// image's new steps go to those who hold it at once; anything else waits for the next map update, which describes the
// atom first.

namespace orvak::server {

// `SendAnimation`, which view/shown_objects.h declares for the images that a client is shown, is defined here too.

/// The animation is to go with the client's next map update, after what that update says of the atom.
void AddPendingAnimation(ClientMapState& state, Value target);

/// The animations that changed since the last update, the latest first, of the atoms that are still there; a browser
/// is sent them in its own form. False when the client went away meanwhile.
[[nodiscard]] bool SendPendingAnimations(ServerClient& client);

/// Whoever sees the target hears of its new animation, a browser by what it was shown. For a step appended to a group,
/// `extendedGroup` is the group's head. World thread only.
void NoteAnimationChanged(Value target, AnimationStep* extendedGroup, bool appended);

}  // namespace orvak::server
