#include "server/model/objects/var_watchers.h"

#include <unordered_map>
#include <vector>

#include "server/model/values/script_calls.h"

namespace orvak::server {
namespace {

struct WatcherLists : WorldExtension {
    std::unordered_map<const Object*, std::vector<VarWatcher>> byObject;
};

auto& ListsByObject() {
    return world.extensions.Get<WatcherLists>().byObject;
}

void Call(VarWatcher::Callback callback, const VarWatcher& watcher) {
    if (!callback || !world.isLoaded) return;
    try {
        callback(watcher.watcher, watcher.var);
    } catch (const QXException&) {
        // One watcher's failure is not the writer's, and must not keep the news from the others.
    }
}

bool Matches(const VarWatcher& watcher, const VarWatcher& pattern) {
    return watcher.var == pattern.var && (pattern.watcher.IsNull() || watcher.watcher == pattern.watcher) &&
           (!pattern.onChange || watcher.onChange == pattern.onChange) &&
           (!pattern.onRemoval || watcher.onRemoval == pattern.onRemoval);
}

std::vector<VarWatcher> TakeWatchers(Object& object) {
    object.isWatched = false;
    auto entry = ListsByObject().extract(&object);
    return entry ? std::move(entry.mapped()) : std::vector<VarWatcher>();
}

}  // namespace

void AddVarWatcher(Object& object, const VarWatcher& watcher) {
    ListsByObject()[&object].push_back(watcher);
    object.isWatched = true;
}

void RemoveWatchers(Object& object, const VarWatcher& pattern) {
    if (!object.isWatched) return;
    std::vector<VarWatcher>& watchers = ListsByObject()[&object];
    std::erase_if(watchers, [&](const VarWatcher& watcher) { return Matches(watcher, pattern); });
    if (watchers.empty()) TakeWatchers(object);
}

void NotifyVarWatchers(Object& object, StringId var) {
    if (!object.isWatched) return;
    const std::vector<VarWatcher> asTheyWere = ListsByObject()[&object];
    for (const VarWatcher& watcher : asTheyWere) {
        if (watcher.var == var || watcher.var == kNoId) Call(watcher.onChange, watcher);
    }
}

void ReleaseVarWatchers(Object& object) {
    for (const VarWatcher& watcher : TakeWatchers(object)) Call(watcher.onRemoval, watcher);
}

}  // namespace orvak::server
