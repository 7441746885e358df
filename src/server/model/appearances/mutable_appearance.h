#pragma once

#include <array>
#include <memory>
#include <optional>

#include "server/model/values/owned_value.h"
#include "server/model/world/appearance.h"
#include "server/model/world/data_records.h"

namespace orvak::server {

class ValueVisitor;

/// An appearance that is changed var by var and interned only when an id is needed. It holds a reference to all that it
/// names from its construction until `MutableAppearanceReleaseRefs`; like every record, it releases none when
/// destroyed.
struct MutableAppearance : std::enable_shared_from_this<MutableAppearance> {
    /// The vars that scripts see as lists, which they may go on changing until the next resolution.
    enum PendingList : size_t { kUnderlays, kOverlays, kVerbs, kColor, kFilters, kPendingListCount };

    /// The defaults for an id that names nothing.
    explicit MutableAppearance(AppearanceId from);
    MutableAppearance(const MutableAppearance&) = delete;
    MutableAppearance& operator=(const MutableAppearance&) = delete;

    Appearance record;
    std::array<Value, kPendingListCount> pending;  ///< A list here overrides its field of the record.
    AppearanceId current = kNoId;                  ///< The interned form, unless something has changed since.
    bool isResolving = false;
};

/// Lets go of everything, and leaves the defaults.
void MutableAppearanceReleaseRefs(MutableAppearance& appearance) noexcept;

/// A mutable appearance that is a local variable.
struct ScopedMutableAppearance : MutableAppearance {
    using MutableAppearance::MutableAppearance;
    ~ScopedMutableAppearance() { MutableAppearanceReleaseRefs(*this); }
};

/// The one that an image carries; null for any other value.
MutableAppearance* GetMutableAppearance(Value image);

// Writing and resolving can run script code, through icon objects. The image may be gone afterwards.

/// Sets a var. False, with nothing changed, for a name that is no var of an appearance.
[[nodiscard]] bool BuildAppearanceFromVars(MutableAppearance& appearance, StringId name, Value value);

/// The same for a relative animation: numbers add up, and colours and transforms multiply.
[[nodiscard]] bool AddAppearanceVar(MutableAppearance& appearance, StringId name, Value value);

/// Nothing for a name that is no var of an appearance.
std::optional<OwnedValue> GetMutableAppearanceVar(MutableAppearance& appearance, StringId name);

/// Takes in the pending lists and interns the result, which lives until the next change. `kNoId` for an appearance that
/// is asked while it resolves, as one among its own overlays is.
AppearanceId ResolvePendingOverlays(MutableAppearance& appearance);

/// Gives the atom, image or client the whole appearance, with its direction and pixel offsets.
void ApplyMutableAppearance(Value atom, MutableAppearance& appearance);

void VisitMutableAppearanceValues(MutableAppearance& appearance, ValueVisitor& visitor);

}  // namespace orvak::server
