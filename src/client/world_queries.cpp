// What the command road asks of the client's copy of the world. Names, marks and places of objects are not read from
// it yet, so none is known.

#include "client/zalk_client_core.h"
#include "platform/secure_random.h"
#include "utils/bytes/checksums.h"

namespace orvak::client {

std::string ZalkClientCore::PlayerName() {
    return {};
}

uint32_t ZalkClientCore::VerbFlags(uint32_t verbId) {
    const ClientVerb* verb = world.GetVerb(verbId);
    return verb ? verb->verbFlags : 0;
}

uint32_t ZalkClientCore::ObjectAppearanceFlags(Cid) {
    return 0;
}

Cid ZalkClientCore::ObjectLocation(Cid) {
    return Cid::Null();
}

void ZalkClientCore::ClearWorldDisplay() {
    world.ClearView();
    world.ResetClientWorld();
    effects.ResetWorld();
    session.lastHovered = Cid::Null();
}

void ZalkClientCore::OldWorldIcons() {}

uint32_t ZalkClientCore::RandomBelow(uint32_t bound) {
    return bound == 0 ? 0 : platform::SecureRandom32().value_or(0) % bound;
}

uint32_t ZalkClientCore::TextHash(std::string_view text) {
    return TextHash32(text);
}

}  // namespace orvak::client
