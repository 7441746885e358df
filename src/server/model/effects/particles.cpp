/*
 * Points a movable at its particles datum and keeps a var watcher on that datum, whose callbacks
 * mark the movable as changed or drop the datum when it goes.
 */
#include "server/model/effects/particles.h"

#include "server/model/map/change_marks.h"
#include "server/model/objects/var_watchers.h"
#include "server/model/script_calls.h"
#include "server/model/tables/ref_counts.h"

namespace orvak::server {
namespace {

void OnParticlesChanged(Value atom, StringId /*var*/) {
    Movable* movable = GetMovable(atom);
    if (!movable) return;
    BumpMovableChangeCounter(*movable);
    MarkAtomChanged(atom);
}

void OnParticlesDeleted(Value atom, StringId /*var*/) {
    SetAtomParticles(atom, kNullValue);
}

}  // namespace

void SetAtomParticles(Value atom, Value particles) {
    Movable* movable = GetMovable(atom);
    if (!movable) return;
    if (!particles.IsNull() && !particles.Is(ValueTag::kDatum))
        return RuntimeError("Particles must be a user-defined datum");
    const DatumId id = IdIfType(particles, ValueTag::kDatum);
    if (id == movable->particles) return;

    // Built from the same three fields on each call, so the removal below describes the watcher
    // that an earlier call added.
    const VarWatcher watcher{.watcher = movable->self, .onChange = OnParticlesChanged, .onRemoval = OnParticlesDeleted};
    const DatumId replaced = std::exchange(movable->particles, id);
    if (Datum* datum = GetDatum(id)) AddVarWatcher(*datum, watcher);
    if (Datum* datum = GetDatum(replaced)) RemoveWatchers(*datum, watcher);
    BumpMovableChangeCounter(*movable);

    // Releasing the old datum may delete it, so this waits until the field and the watchers are
    // switched. The new one is counted first, in case only the old one held it.
    ValueIncRef(particles);
    ValueDecRef(MakeRefValue(replaced, ValueTag::kDatum));
}

}  // namespace orvak::server
