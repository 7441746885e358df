/*
 * Hashes constant lists and takes them apart into an operation and its operands, looking past the
 * source positions at the end.
 */
#include "builder/database/constant_list.h"

#include "builder/database/id_index.h"

namespace orvak::builder {

size_t ConstantListHash::operator()(const ConstantList& list) const {
    size_t hash = list.size();
    for (const Value value : list) hash = MixHash(hash, value.Bits());
    return hash;
}

size_t ConstantListOpIndex(std::span<const Value> list) {
    const auto endsPosition = [](Value entry) {
        return entry == MakeOperationMarker(Opcode::kDbgFile) || entry == MakeOperationMarker(Opcode::kDbgLine);
    };
    // For operands 1 and 2, a marker, a file and the file's marker, `end` drops from 5 to 3 and
    // the result is 2.
    size_t end = list.size();
    while (end >= 2 && endsPosition(list[end - 1])) end -= 2;
    return end == 0 || endsPosition(list[end - 1]) ? list.size() : end - 1;
}

std::optional<Construction> ReadConstruction(std::span<const Value> list) {
    const size_t marker = ConstantListOpIndex(list);
    if (marker == list.size()) return std::nullopt;
    // The operands are a view into `list`, which must outlive them.
    return Construction{static_cast<Opcode>(list[marker].datum), list.first(marker)};
}

}  // namespace orvak::builder
