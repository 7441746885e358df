#include "server/model/tables/id_array_edits.h"

#include <algorithm>
#include <vector>

#include "server/model/tables/id_arrays.h"

namespace orvak::server {

IdArrayId IdArrayReplace(IdArrayId array, size_t start, size_t count, std::span<const uint32_t> ids) {
    const std::span<const uint32_t> items = IdArrayItems(array);
    const auto before = items.first(std::min(start, items.size()));
    const auto after = items.last(items.size() - before.size() - std::min(count, items.size() - before.size()));
    const size_t length = before.size() + ids.size() + after.size();
    if (length > kMaxInternedIdArrayLength) return array;

    std::vector<uint32_t> edited;
    edited.reserve(length);
    for (const auto part : {before, ids, after}) edited.insert(edited.end(), part.begin(), part.end());
    return IdArrayFromIds(edited);
}

IdArrayId IdArrayRemove(IdArrayId array, size_t start, size_t count) {
    return start < IdArrayItems(array).size() ? IdArrayReplace(array, start, count, {}) : array;
}

IdArrayId IdArrayAppend(IdArrayId array, uint32_t id) {
    return IdArrayReplace(array, SIZE_MAX, 0, {&id, 1});
}

IdArrayId IdArrayPrepend(IdArrayId array, uint32_t id) {
    return IdArrayReplace(array, 0, 0, {&id, 1});
}

IdArrayId IdArrayRemoveItem(IdArrayId array, uint32_t id) {
    if (!GetIdArray(array)) return kNoId;
    const std::span<const uint32_t> items = IdArrayItems(array);
    for (size_t index = items.size(); index-- > 0;) {
        if (items[index] == id) return IdArrayRemove(array, index, 1);
    }
    return array;
}

bool IdArrayContains(IdArrayId array, uint32_t id) {
    const std::span<const uint32_t> items = IdArrayItems(array);
    return std::ranges::find(items, id) != items.end();
}

}  // namespace orvak::server
