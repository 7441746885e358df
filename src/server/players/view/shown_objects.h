#pragma once

#include "net/protocol/to_client.h"
#include "server/model/effects/animation_step.h"
#include "server/model/values/value_array.h"
#include "server/players/clients/server_client.h"

// Single objects as a client is told of them.

namespace orvak::server {

/// Whether the object is in the client's window, on its screen or among its images.
bool ClientKnowsObject(const ServerClient& client, Value object);

/// The appearance of an obj, mob or area, or word that it is gone.
void SendAtomAppearance(ServerClient& client, Value atom);

/// Adds the image to the client's, and sends it if it is new to them, after its animation.
void ShowImageToClient(ServerClient& client, Value image);

/// Message 53, when the client holds the image: its look, place or visual contents have changed.
void SendImageChange(ServerClient& client, Value image);

/// Message 50: the images that the client is to forget, if there are any. The map pass defines it beside the rest of
/// what it sends of images (map/map_sending.cpp).
void SendRemovedImages(ServerClient& client);

/// Message 240, the animation of an atom, an image or the client's own view: the steps from `first` on. With
/// `appended` they join the chain that the client has, else they replace it, and no steps at all stop it. `current` is
/// the step being built, the one step that is sent still marked as sent for an image. On a map worker or the world
/// thread. The map pass defines it beside the other animations that it sends (map/animation_sending.cpp).
void SendAnimation(ServerClient& client, Value target, AnimationStep* first, bool appended,
                   const AnimationStep* current = nullptr);

}  // namespace orvak::server
