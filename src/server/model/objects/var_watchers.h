#pragma once

#include "server/model/world/world.h"

namespace orvak::server {

/// One who is told when an object's vars change. A script error inside a callback is dropped.
struct VarWatcher {
    using Callback = void (*)(Value watcher, StringId var);

    Value watcher;         ///< Holds no reference.
    StringId var = kNoId;  ///< `kNoId` for every var.
    Callback onChange = nullptr;
    Callback onRemoval = nullptr;  ///< The watched object is being deleted.
};

void AddVarWatcher(Object& object, const VarWatcher& watcher);

/// Removes the watchers of the pattern's var that agree with each of its other fields that is not null.
void RemoveWatchers(Object& object, const VarWatcher& pattern);

void NotifyVarWatchers(Object& object, StringId var);

/// Removes them all, and tells each.
void ReleaseVarWatchers(Object& object);

}  // namespace orvak::server
