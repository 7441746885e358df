#pragma once

#include "server/model/values/value_visitor.h"
#include "server/model/world/world.h"

namespace orvak::server {

/// Every `RootedValue`. The likeliest holders of an object that is being deleted, with the running procs.
void VisitRootedValues(ValueVisitor& visitor);

/// Every other place in the model that holds a reference as a `Value`: globals, vars, lists, pointers, locations,
/// visual contents, tags, mutable appearances, the world's extensions and the clients. When the visitor changes an item
/// of a list its association follows, and is dropped when the item becomes null.
void VisitWorldValues(ValueVisitor& visitor);

/// The values that hold no reference: where images and map instances are, overlaps, `vis_locs`, filter owners.
void VisitUncountedValues(ValueVisitor& visitor);

/// Copies of the references that are kept as bare ids: contents, particles, keys, clients and appearances.
void VisitReferencesById(ValueVisitor& visitor);

/// Releases the values whose keys a walk has nulled. Call it when the walk is over; it may run `Del` procs.
void ReleaseOrphanedValues();

}  // namespace orvak::server
