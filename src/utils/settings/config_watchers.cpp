/*
 * Holds callbacks until a setting they watch changes, and calls them from a timer, not from within
 * the change. A change only marks the watchers it concerns and starts the timer unless it runs.
 * The delivery then takes each mark and calls that watcher.
 */
#include "utils/settings/config_watchers.h"

#include <algorithm>
#include <utility>

#include "utils/diagnostics/crash_trace.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {

void ConfigWatchers::Add(std::optional<std::string> key, ConfigSetEnum set, std::unique_ptr<ClassyCallback> callback) {
    callback->keep = true;
    // A new 2 among sets 0, 2, 2 goes in at index 1, ahead of its equals.
    const auto place = std::ranges::find_if(watchers, [&](const auto& watcher) { return watcher->set >= set; });
    watchers.insert(place, std::make_shared<Watcher>(Watcher{std::move(key), set, std::move(callback)}));
}

void ConfigWatchers::Clear() {
    timer.Abort();
    // A delivery under way holds its own copy of the list, so the marks must go too, or it would
    // still call the watchers dropped here.
    for (const auto& watcher : std::exchange(watchers, {})) watcher->pendingResult.reset();
}

void ConfigWatchers::Announce(const ConfigRecord& record) {
    for (const auto& watcher : watchers) {
        const bool watchesKey = !watcher->key || EqualsNoCase(*watcher->key, record.key);
        if (watcher->set == record.set && watchesKey) MarkPending(*watcher, !record.deleted);
    }
}

void ConfigWatchers::AnnounceSet(ConfigSetEnum set) {
    for (const auto& watcher : watchers) {
        if (watcher->set == set) MarkPending(*watcher, true);
    }
}

void ConfigWatchers::MarkPending(Watcher& watcher, bool exists) {
    watcher.pendingResult = exists ? 1 : 0;
    if (!timer.IsRunning()) timer.QuickCallback([this] { Deliver(); });
}

void ConfigWatchers::Deliver() {
    // Over a copy, since a callback may add watchers or clear them all.
    for (const auto& watcher : std::list(watchers)) {
        const std::optional<int32_t> result = std::exchange(watcher->pendingResult, std::nullopt);
        if (!result) continue;
        TraceCheckpoint();
        // A callback that was cancelled deletes itself when it is called.
        ClassyCallback* const callback = watcher->callback.release();
        // Released beforehand because the callback may be gone after the call; only a true result
        // gives it back to its owner.
        if (callback->Callback(*result)) {
            watcher->callback.reset(callback);
        } else {
            watchers.remove(watcher);
        }
        TraceCheckpoint();
    }
}

}  // namespace orvak
