#include "client/world/cell_effects.h"

#include <algorithm>

namespace orvak::client {

namespace {

/// The table counts its slots in 32 bits, but a cell names an effect in 16.
constexpr size_t kMostSlots = 0xFFFF;

}  // namespace

ClientEffect::ClientEffect(EffectTable& table) : table(table), index(table.Register(*this)) {}

ClientEffect::~ClientEffect() {
    table.Unregister(index, *this);
}

size_t EffectTable::Count() const {
    return static_cast<size_t>(std::ranges::count_if(slots, [](const ClientEffect* slot) { return slot != nullptr; }));
}

uint32_t EffectTable::Register(ClientEffect& effect) {
    const auto free = std::ranges::find(slots, nullptr);
    if (free != slots.end()) {
        *free = &effect;
        return static_cast<uint32_t>(free - slots.begin());
    }
    if (slots.size() >= kMostSlots) return ClientEffect::kNoSlot;
    slots.push_back(&effect);
    return static_cast<uint32_t>(slots.size() - 1);
}

void EffectTable::Unregister(uint32_t index, const ClientEffect& effect) {
    // The slot may have passed to another effect since.
    if (index < slots.size() && slots[index] == &effect) slots[index] = nullptr;
}

}  // namespace orvak::client
