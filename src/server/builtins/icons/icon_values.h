#pragma once

#include "server/builtins/icons/icon_record.h"
#include "server/model/values/owned_value.h"

// An icon object is an internal object with a record of its own: what the `icon` var of an `/icon` holds. Only the
// latest few stay live. An older one is stored, and from then on stands for that resource.

namespace orvak::server {

/// `isicon`.
bool IsIconValue(Value value);

/// The record of an icon object, an icon file (also by its path), a datum that makes either, or null. Nothing for any
/// other value. It may run script code. The record is not to be changed.
IconRecordPtr GetIconRecord(Value value);

/// That of a live icon object, which may be changed; else nothing.
IconRecordPtr GetLiveIconRecord(Value value);

/// A new, live icon object.
OwnedValue MakeIconObjectValue(IconRecordPtr record);

}  // namespace orvak::server
