/*
 * Keeps the client's records of looks by id, from placeholder through definition to the marks that
 * the sweep reads. Create and Redefine both go through Reset, then set the states that Reset has
 * wiped. Glyph sets are made on demand and shared through a cache that Clear leaves alone.
 */
#include "client/world/appearance_table.h"

#include <vector>

#include "net/protocol/appearance_message.h"

namespace orvak::client {

// Assigning a fresh record returns every field but the id to its default, so a field added later
// is covered too.
void ClientAppearance::Reset(uint32_t tick, uint16_t iconWidth, uint16_t tileHeight) {
    const uint32_t keptId = id;
    *this = ClientAppearance(keptId);
    maptextWidth = iconWidth;
    maptextHeight = tileHeight;
    createdTick = lastUsedTick = tick;
}

ClientAppearance* AppearanceTable::GetOrFallback(uint32_t id, uint32_t fallback) const {
    ClientAppearance* record = Get(id);
    if (record && !record->IsPlaceholder()) return record;
    if (fallback == id) return record;
    // This may itself be a placeholder or null, so callers still have to check.
    return Get(fallback);
}

const TextMovie* AppearanceTable::Glyphs(ClientAppearance& record) {
    if (record.glyphText.empty()) return nullptr;
    if (!record.glyphs) record.glyphs = glyphSets.Get(record.glyphText);
    return record.glyphs.get();
}

ClientAppearance* AppearanceTable::Create(uint32_t id, uint32_t tick, bool* created) {
    bool made = false;
    ClientAppearance* record = table.GetOrCreate(id, &made);
    if (created) *created = made;
    // An existing record comes back untouched, even if it is still a placeholder.
    if (!made) return record;
    record->Reset(tick, iconWidth, tileHeight);
    record->states = {AppearanceState::kPlaceholder, AppearanceState::kRequested};
    ++counters.newAppearances;
    return record;
}

void AppearanceTable::Redefine(ClientAppearance& record, uint32_t tick) {
    // Has to come before Reset, which wipes the released state. Records never released were
    // already counted by Create.
    if (record.states.Has(AppearanceState::kReleased)) ++counters.newAppearances;
    record.Reset(tick, iconWidth, tileHeight);
    record.states = {AppearanceState::kPlaceholder, AppearanceState::kRequested, AppearanceState::kInUse};
}

void AppearanceTable::Clear() {
    table.Clear();
    counters = {};
}

bool AppearanceTable::MarkUsed(uint32_t id, uint32_t tick) {
    // A walk of its own rather than a recursion: what a world sends may nest deeply.
    ClientAppearance* first = Get(id);
    if (!first || first->states.Has(AppearanceState::kInUse)) return false;
    std::vector<uint32_t> pending{id};
    while (!pending.empty()) {
        ClientAppearance* record = Get(pending.back());
        pending.pop_back();
        if (!record || record->states.Has(AppearanceState::kInUse)) continue;
        // Set before the children are queued, so looks that overlay each other are visited once
        // and the walk ends.
        record->states.Set(AppearanceState::kInUse);
        record->lastUsedTick = tick;
        pending.insert(pending.end(), record->overlays.begin(), record->overlays.end());
        pending.insert(pending.end(), record->underlays.begin(), record->underlays.end());
        for (size_t pointer = 0; pointer < ClientAppearance::kPointerCount; ++pointer) {
            // The id beside a pointer counts only when its kind says that it is an appearance.
            if (record->pointerKinds[pointer] == to_client::AppearancePointer::kAppearance)
                pending.push_back(record->pointerAppearances[pointer]);
        }
    }
    return true;
}

}  // namespace orvak::client
