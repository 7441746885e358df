/*
 * Keeps one record for all equal appearances, found through a hash index, and counts the
 * references to it. A record starts at zero and its first reference counts all the parts it names;
 * losing the last one gives them back and removes the record. Parts can be appearances with
 * overlays of their own, so one release may set off a chain, whose deep end waits in a list until
 * the outermost call empties it. Calls from other threads are handed to the world thread, so the
 * counts change only there.
 */
#include "server/model/appearances/appearance_pool.h"

#include <ranges>

#include "server/model/appearances/appearance_bounds.h"
#include "server/model/tables/filter_lists.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/strings.h"
#include "utils/scheduling/thread_manager.h"

namespace orvak::server {
namespace {

/// Scripts can nest overlays without limit, so releases deeper than this are put off instead of recursing.
constexpr uint32_t kMaxReleaseDepth = 64;

constexpr PlainAppearanceFields kNoParts;

/// How the count of each kind of part is moved, up or down.
struct PartCounters {
    void (*value)(Value) noexcept;
    void (*appearance)(AppearanceId) noexcept;
    // For verbs only the array is counted, while the next counter also counts each appearance
    // inside its array.
    void (*procs)(IdArrayId);
    void (*appearances)(IdArrayId);
    void (*filters)(IdArrayId);
};

constexpr PartCounters kRetain{ValueIncRef, AppearanceIncRef, IdArrayIncRef, AppearanceIdArrayIncRef, FilterListIncRef};
constexpr PartCounters kRelease{ValueDecRef, AppearanceDecRef, IdArrayDecRef, AppearanceIdArrayDecRef,
                                FilterListDecRef};

/// Counts each part of `parts` that `except` does not have in the same place.
template <const PartCounters& kCount>
void CountParts(const PlainAppearanceFields& parts, const PlainAppearanceFields& except) {
    const auto count = [](auto part, auto excepted, auto counter, auto none) {
        if (part != excepted && part != none) counter(part);
    };
    // The text ids are wrapped as values so that the counter used for pointers serves them too.
    for (const auto text : kAppearanceTexts) {
        count(MakeStringValue(parts.*text), MakeStringValue(except.*text), kCount.value, kNullValue);
    }
    count(parts.verbs, except.verbs, kCount.procs, kNoId);
    count(parts.overlays, except.overlays, kCount.appearances, kNoId);
    count(parts.underlays, except.underlays, kCount.appearances, kNoId);
    for (size_t which = 0; which < kMousePointerCount; ++which) {
        count(parts.pointers[which], except.pointers[which], kCount.value, kNullValue);
        // A pointer and the appearance it resolved to are two separate references, even when both
        // name the same appearance.
        count(parts.pointerAppearances[which], except.pointerAppearances[which], kCount.appearance, kNoId);
    }
    count(parts.filters, except.filters, kCount.filters, kNoId);
}

/// Gives numbers that are equal the same bits.
void Canonicalise(Appearance& appearance) {
    // Adding zero turns -0.0 into 0.0 and leaves other numbers alone. Otherwise two appearances
    // that compare equal could hash differently and get two ids.
    appearance.layer += 0.0f;
    appearance.glideSize += 0.0f;
    if (!appearance.HasTransform()) appearance.transform = kIdentityMatrix;
}

// The index entry goes first, so that no lookup can find a record that is being taken apart. The
// record goes last, because its parts are read from it while they are released.
void DeallocateAppearance(AppearanceId id, const PooledAppearance& appearance) {
    world.appearanceIndex.Erase(appearance.hash, id);
    ++world.appearanceReleaseDepth;
    CountParts<kRelease>(appearance, kNoParts);
    --world.appearanceReleaseDepth;
    world.appearances.Remove(id);
}

void Release(AppearanceId id) {
    PooledAppearance* appearance = world.appearances.Find(id);
    if (!appearance || appearance->refCount == 0) return;
    // The queued record keeps its last reference, so its id stays valid until the list is worked
    // through. In a chain of 100 nested overlays the first 64 are freed by recursion and the 65th
    // is queued; releasing that one later frees the other 36.
    if (appearance->refCount == 1 && world.appearanceReleaseDepth >= kMaxReleaseDepth) {
        world.deferredAppearanceReleases.push_back(id);
    } else if (--appearance->refCount == 0) {
        DeallocateAppearance(id, *appearance);
    }
}

}  // namespace

void AppearanceTables::ClearAppearanceTables() {
    animationTimeline.clear();
    lastAnimationSerial = 0;
    appearances.Clear();
    // The index must go together with the records, since a search in it reads the record behind
    // each id it tries.
    appearanceIndex.Clear();
    filters.Clear();
    filterIndex.Clear();
    iconOrigins = {};
    iconCache.reset();
}

bool IsWorldThread() {
    return !WorldTasks().IsOwnedElsewhere();
}

AppearanceId AddUniqueAppearance(Appearance appearance) {
    Canonicalise(appearance);
    const uint32_t hash = HashAppearance(appearance);
    // Equal hashes only suggest a match, so the full comparison decides.
    AppearanceId id =
        world.appearanceIndex.Find(hash, [&](AppearanceId other) { return *GetAppearance(other) == appearance; });
    if (id == kNoId) {
        const auto entry = world.appearances.Add();
        if (!entry.record) return kNoId;
        id = entry.id;
        // Only the appearance part is assigned. The fields that belong to the pool are filled in
        // separately below.
        static_cast<Appearance&>(*entry.record) = std::move(appearance);
        entry.record->refCount = 0;
        entry.record->hash = hash;
        entry.record->birth = ++world.appearanceBirths;
        world.appearanceIndex.Insert(hash, id);
    }
    // The ids in a record without references may have come to mean something else since it was made.
    PooledAppearance& record = *world.appearances.Find(id);
    if (record.refCount == 0) UpdateAppearanceBounds(record);
    return id;
}

void AppearanceIncRef(AppearanceId id) noexcept {
    if (id == kNoId) return;
    if (!IsWorldThread()) {
        WorldTasks().Call(&AppearanceIncRef, id);
        return;
    }
    PooledAppearance* appearance = world.appearances.Find(id);
    // Only the step from 0 to 1 counts the parts; later references just raise the number.
    if (appearance && appearance->refCount++ == 0) CountParts<kRetain>(*appearance, kNoParts);
}

void AppearanceDecRef(AppearanceId id) noexcept {
    if (id == kNoId) return;
    if (!IsWorldThread()) {
        WorldTasks().Call(&AppearanceDecRef, id);
        return;
    }
    Release(id);
    std::vector<AppearanceId>& deferred = world.deferredAppearanceReleases;
    // A call made while a record is being taken apart sees a depth above zero and leaves the list
    // alone. Only the outermost call empties it, including what the releases in this loop add.
    while (!deferred.empty() && world.appearanceReleaseDepth == 0) {
        const AppearanceId next = deferred.back();
        deferred.pop_back();
        Release(next);
    }
}

void AppearanceIdArrayIncRef(IdArrayId array) {
    if (!GetIdArray(array)) return;
    IdArrayIncRef(array);
    // An appearance that is in the array twice is counted twice, and released twice in the same
    // way.
    for (const AppearanceId id : IdArrayItems(array)) AppearanceIncRef(id);
}

void AppearanceIdArrayDecRef(IdArrayId array) {
    if (!GetIdArray(array)) return;
    for (const AppearanceId id : IdArrayItems(array) | std::views::reverse) AppearanceDecRef(id);
    // The array is let go last because the loop still reads the ids from it.
    IdArrayDecRef(array);
}

// Retaining comes first so that a part which only changes place never drops to zero. A text that
// is the name in `from` and the desc in `to` gains a reference before it loses one.
void MoveAppearanceReferences(const Appearance& from, const Appearance& to) {
    CountParts<kRetain>(to, from);
    CountParts<kRelease>(from, to);
}

}  // namespace orvak::server
