#pragma once

#include <span>
#include <utility>

#include "world_format/value.h"

// Finding the references to a deleted object. `EraseObject` is declared in server/model/script_calls.h.

namespace orvak::server {

class ValueVisitor;

/// Lets deletion find an array of values that hold a reference each, as `RootedValue` does for one. Only for local
/// variables.
class RootedValues {
public:
    explicit RootedValues(std::span<Value> values) : values(values), older(std::exchange(newest, this)) {}
    RootedValues(const RootedValues&) = delete;
    ~RootedValues() { newest = older; }

    static void VisitAll(ValueVisitor& visitor);

private:
    static inline const RootedValues* newest = nullptr;

    std::span<Value> values;
    const RootedValues* older;
};

/// Shows the visitor every place of the world that holds a reference as a value.
void ReferenceScan(ValueVisitor& visitor);

/// Marks the resource files that the world names as in use, so that purging the cache keeps them.
void TouchReferencedResources();

}  // namespace orvak::server
