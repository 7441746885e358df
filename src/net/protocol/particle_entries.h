#pragma once

#include <cstdint>
#include <type_traits>

#include "icons/effects/effect_records.h"
#include "net/protocol/map_tick_records.h"

// A movable's particle set, as the batches of objs and mobs carry it.

namespace orvak::to_client {

/// An object's particle set: `kNoId` for none, else the datum and the record that describes it (see
/// `WriteParticlesRecord`), from its head length to its closing zero.
struct BatchParticles {
    BatchKey key;
    uint32_t set = kNoId;
    ByteView record;
};

/// A reader walks the record by its lengths, so that it can be taken whole without knowing its fields.
template <typename Wire>
void LayoutParticleSet(Wire& wire, BatchParticles& entry) {
    wire(entry.set);
    if (entry.set == kNoId) return;
    if constexpr (!std::remove_reference_t<Wire>::kReads) {
        wire.Rest(entry.record);
    } else {
        const ByteView rest = wire.Unread();
        uint16_t headLength = 0;
        wire(headLength);
        wire.Skip(headLength);
        while (wire.Ok()) {
            uint16_t name = 0;
            wire(name);
            if (name == 0) break;
            uint8_t kind = 0;
            wire(kind);
            if (kind == kNoGeneratorRecord) continue;
            uint16_t length = 0;
            wire(length);
            wire.Skip(length);
        }
        entry.record = rest.first(rest.size() - wire.Remaining());
    }
}

}  // namespace orvak::to_client
