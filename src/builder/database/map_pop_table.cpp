/*
 * Brings pops to one form before they are looked up or shared, sorted by var and with one edit for
 * each, so that equal pops get one id; the scratch pop is stored as given.
 */
#include "builder/database/map_pop_table.h"

#include <algorithm>
#include <utility>

namespace orvak::builder {
namespace {

MapPop Normalised(MapPop pop) {
    std::vector<KeyedValue>& edits = pop.overrides;
    // Reversed, the latest edit of a var comes before its older ones, and the stable sort keeps it
    // first for `unique` to spare: a=1, b=2, a=3 ends as a=3, b=2.
    std::ranges::reverse(edits);
    std::ranges::stable_sort(edits, {}, &KeyedValue::key);
    edits.erase(std::ranges::unique(edits, {}, &KeyedValue::key).begin(), edits.end());
    return pop;
}

}  // namespace

size_t MapPopHash::operator()(const MapPop& pop) const {
    size_t hash = MixHash(0, pop.type.Bits());
    for (const KeyedValue& edit : pop.overrides) hash = MixHash(MixHash(hash, edit.key), edit.value.Bits());
    return hash;
}

std::optional<Value> FindPopVar(const MapPop& pop, StringId name) {
    const auto edit = std::ranges::find(pop.overrides, name, &KeyedValue::key);
    if (edit == pop.overrides.end()) return std::nullopt;
    return edit->value;
}

MapPopId MapPopTable::Add(MapPop pop) {
    return InternTable::Add(Normalised(std::move(pop)));
}

MapPopId MapPopTable::Find(MapPop pop) const {
    return InternTable::Find(Normalised(std::move(pop)));
}

void MapPopTable::Overwrite(MapPopId id, MapPop pop) {
    // `Replace` would enter the scratch pop in the index, and `Add` could then share it.
    if (Get(id) && id != temporary) Replace(id, Normalised(std::move(pop)));
}

MapPopId MapPopTable::SetTemporary(MapPop pop) {
    if (temporary == kNoId) temporary = AddUnshared({});
    if (temporary != kNoId) Edit(temporary) = std::move(pop);
    return temporary;
}

}  // namespace orvak::builder
