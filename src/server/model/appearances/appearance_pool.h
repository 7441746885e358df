#pragma once

#include "server/model/world/appearance.h"
#include "server/model/world/world.h"

// Equal appearances are one record with one id. A new one has no reference and stays until it has had some and lost
// them; meanwhile it holds nothing, so take a reference before releasing anything that it names. No release runs script
// code.

namespace orvak::server {

/// Null for an id that names nothing.
inline const PooledAppearance* GetAppearance(AppearanceId id) {
    return world.appearances.Find(id);
}

/// A copy to change: the defaults for an id that names nothing.
inline Appearance CopyAppearance(AppearanceId id) {
    const Appearance* appearance = GetAppearance(id);
    return appearance ? *appearance : Appearance();
}

/// Finds the appearance or adds it, with its bounds worked out. `kNoId`, after a report, when the pool is full.
AppearanceId AddUniqueAppearance(Appearance appearance);

/// The appearance that `edit(Appearance&)` makes of a copy of this one. It takes and drops no references.
template <typename Edit>
AppearanceId EditAppearance(AppearanceId id, Edit edit) {
    Appearance copy = CopyAppearance(id);
    edit(copy);
    const Appearance* original = GetAppearance(id);
    return original && *original == copy ? id : AddUniqueAppearance(std::move(copy));
}

/// Both ignore an id that names nothing. On a thread other than the world's they only queue the change.
void AppearanceIncRef(AppearanceId id) noexcept;
void AppearanceDecRef(AppearanceId id) noexcept;

/// Safe when the slot holds the id already.
inline void SetAppearanceSlot(AppearanceId& slot, AppearanceId id) noexcept {
    AppearanceIncRef(id);
    AppearanceDecRef(std::exchange(slot, id));
}

inline void ClearAppearanceSlot(AppearanceId& slot) noexcept {
    AppearanceDecRef(std::exchange(slot, kNoId));
}

/// Counts the array and each appearance in it.
void AppearanceIdArrayIncRef(IdArrayId array);
void AppearanceIdArrayDecRef(IdArrayId array);

/// For the holder of an appearance's parts that is about to hold another's instead. A default appearance has no parts.
void MoveAppearanceReferences(const Appearance& from, const Appearance& to);

/// Null for `kNoId`. Adds no reference.
constexpr Value MakeAppearanceValue(AppearanceId id) {
    return MakeRefValue(id, ValueTag::kAppearance);
}

/// False on the threads that send maps, which may read appearances but not make them.
bool IsWorldThread();

}  // namespace orvak::server
