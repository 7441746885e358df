#pragma once

#include <cstdint>
#include <vector>

#include "client/world/client_records.h"

// Effects that the client itself puts on the map, which the world knows nothing of. A map cell lists the effects that
// stand on it by their index in the table.

namespace orvak::client {

class EffectTable;

/// One effect. It holds its slot of the table from construction to destruction; its owners keep it alive.
class ClientEffect {
public:
    static constexpr uint32_t kNoSlot = 0xFFFF;

    explicit ClientEffect(EffectTable& table);
    virtual ~ClientEffect();
    ClientEffect(const ClientEffect&) = delete;
    ClientEffect& operator=(const ClientEffect&) = delete;

    /// Its slot; `kNoSlot` when the table had none to give.
    uint32_t Index() const { return index; }

    float x = 0, y = 0;  ///< In tiles, fractions allowed.
    int16_t boundX = 0, boundY = 0, boundWidth = 0, boundHeight = 0;
    float startTime = 0;  ///< The time from which its look animates.
    uint32_t appearance = kNoClientId;
    uint8_t dir = kSouth, dir4 = kSouth;

private:
    EffectTable& table;
    uint32_t index;
};

/// The effects by index. It owns none of them. Client thread only.
class EffectTable {
public:
    /// Null at an index that holds none.
    ClientEffect* Get(uint32_t index) const { return index < slots.size() ? slots[index] : nullptr; }
    size_t Count() const;

private:
    friend class ClientEffect;
    /// The first free slot, which the table grows for; `ClientEffect::kNoSlot` is never one.
    uint32_t Register(ClientEffect& effect);
    void Unregister(uint32_t index, const ClientEffect& effect);

    std::vector<ClientEffect*> slots;
};

}  // namespace orvak::client
