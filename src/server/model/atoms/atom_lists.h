#pragma once

#include "server/model/world/world.h"

// Writing the lists that lie in an atom's appearance. Unless it says otherwise, a result tells whether the atom
// changed.

namespace orvak::server {

/// The procs of the list, given as paths or as texts, each once.
IdArrayId VerbIdArrayFromList(Value list);
IdArrayId OverlayIdArrayFromList(Value list);

/// False only when `verb` is no proc.
bool AddVerbToAtom(Value atom, Value verb);
bool RemoveAtomVerb(Value atom, Value verb);

/// Always true.
bool SetAtomVerbs(Value atom, Value list);

/// A copy of the proc with another name and description (`kNoId` keeps its own), given to the atom unless that is null.
ProcId CloneVerb(ProcId proc, Value atom, StringId name, StringId desc);

bool SetAtomOverlays(Value atom, Value list);
bool SetAtomUnderlays(Value atom, Value list);
bool RemoveAtomOverlay(Value atom, Value overlay);
bool RemoveAtomUnderlay(Value atom, Value underlay);

}  // namespace orvak::server
