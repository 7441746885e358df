#pragma once

// Finding the references to a deleted object. `EraseObject` is declared in server/model/script_calls.h.

namespace orvak::server {

class ValueVisitor;

/// Shows the visitor every place of the world that holds a reference as a value.
void ReferenceScan(ValueVisitor& visitor);

/// Marks the resource files that the world names as in use, so that purging the cache keeps them.
void TouchReferencedResources();

}  // namespace orvak::server
