#pragma once

#include <functional>
#include <optional>

#include "server/model/values/owned_value.h"
#include "server/model/values/value_array.h"
#include "world_format/values/input_type.h"

// The one walk over the items of a list-like value, so that a loop, `in`, `len`, `Copy`, `Find`, `Join` and `locate`
// all meet the same items in the same order.

namespace orvak::server {

/// The items of a plain or special list, of an atom (its contents), of the world (its mobs, objs, turfs and areas)
/// or of a savefile (its directory), as they are when it is made. It holds a reference to each. Any other value has
/// no items. World thread only.
class ValueIterator {
public:
    explicit ValueIterator(Value list);

    /// The next item that passes the mask (any item, when the mask is empty); nothing at the end.
    std::optional<Value> Next(InputTypes mask = {});

    /// Those that `Next` has not given yet.
    ValueArray TakeAll();

    /// Shows `test` the items that pass the mask until it returns true, and gives that item, without gathering the
    /// others first. `test` must not run script code or change the world.
    static std::optional<OwnedValue> Find(Value list, InputTypes mask, const std::function<bool(Value)>& test);

private:
    ValueArray items;
    size_t position = 0;
};

}  // namespace orvak::server
