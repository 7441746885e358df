#pragma once

// The compiler gives a type an init proc for those of its own vars that must be built anew for each object, such as
// lists. Its code is a run of segments, each of which computes one value and stores it in one var of `src`.

namespace orvak::server {

/// Replaces each type's init proc by one that also holds the inherited segments, less those of the vars that the type
/// sets in another way. The types must have been put in tree order.
void FlattenInitProcs();

/// Names the init procs of types and of map instances, for call stacks and profiles.
void NameInitProcs();

}  // namespace orvak::server
