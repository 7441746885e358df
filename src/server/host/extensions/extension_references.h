#pragma once

#include "world_format/values/value.h"

// The world's side of the references that native libraries hold. Each reference that the world hands a library is
// temporary: it is kept until the end of the tick after the one in which it was last handed out. A library that wants
// an object for longer counts its own references with `OrvakValue_IncRef` and `OrvakValue_DecRef`. For each entry the
// world holds references of its own, which a deletion erases like any other. World thread only.

namespace orvak::server {

/// Takes over the caller's reference to a counted value and gives true when the value is new to the temporary table;
/// otherwise marks it fresh and gives false, and the caller releases the reference itself.
[[nodiscard]] bool RegisterExtTemp(Value value);

/// Once per tick, when the tick's calls are done: the temporaries that were not handed out again are let go.
void AgeExtTemps();

/// A library's own reference, with a reference of the caller's that the table takes over.
void AddExtRef(Value value);
/// Drops one of the library's own references, or else its temporary one.
void DropExtRef(Value value);

/// 0 when the library has none.
uint32_t ExtRefCount(Value value);
bool IsExtTemp(Value value);

}  // namespace orvak::server
