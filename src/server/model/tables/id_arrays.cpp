#include "server/model/tables/id_arrays.h"

#include <algorithm>
#include <utility>

namespace orvak::server {
namespace {

uint32_t HashIds(std::span<const uint32_t> ids) {
    return HashBytes(ids.data(), ids.size_bytes());
}

IdArrayId AddArray(std::vector<uint32_t> words, uint32_t refCount) {
    const auto [id, array] = world.idArrays.Add();
    if (array) {
        array->items = std::move(words);
        array->refCount = refCount;
    }
    return id;
}

}  // namespace

IdArrayId IdArrayFromIds(std::span<const uint32_t> ids) {
    if (ids.empty() || ids.size() > kMaxInternedIdArrayLength) return kNoId;
    const uint32_t hash = HashIds(ids);
    const IdArrayId known =
        world.idArrayIndex.Find(hash, [ids](IdArrayId id) { return std::ranges::equal(IdArrayItems(id), ids); });
    if (known != kNoId) return known;

    const IdArrayId id = AddArray({ids.begin(), ids.end()}, 0);
    if (id != kNoId) world.idArrayIndex.Insert(hash, id);
    return id;
}

IdArrayId AddPermanentIdArray(std::vector<uint32_t> words) {
    return AddArray(std::move(words), 1);
}

bool AddLoadedIdArray(IdArrayId id, std::vector<uint32_t> words) {
    return id == kNoId || AddPermanentIdArray(std::move(words)) == id;
}

void IdArrayIncRef(IdArrayId id) {
    if (IdArray* array = GetIdArray(id)) ++array->refCount;
}

void IdArrayDecRef(IdArrayId id) {
    IdArray* array = GetIdArray(id);
    if (array && array->refCount != 0) --array->refCount;
    ReleaseIdArray(id);
}

void ReleaseIdArray(IdArrayId id) {
    const IdArray* array = GetIdArray(id);
    if (!array || array->refCount != 0) return;
    world.idArrayIndex.Erase(HashIds(array->items), id);
    world.idArrays.Remove(id);
}

}  // namespace orvak::server
