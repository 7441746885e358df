#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "utils/scheduling/classy_callback.h"
#include "utils/scheduling/global_timer.h"
#include "utils/settings/config_records.h"

namespace orvak {

/// Those who want to hear of changed settings. They hear on a later turn of the event loop, once however many changes
/// came first, with the result 1, or 0 when the last change was a deletion.
class ConfigWatchers {
public:
    explicit ConfigWatchers(TimeLib& timers) : timer(timers) {}

    /// Without a key, watches the whole set.
    void Add(std::optional<std::string> key, ConfigSetEnum set, std::unique_ptr<ClassyCallback> callback);
    void Clear();

    void Announce(const ConfigRecord& record);
    void AnnounceSet(ConfigSetEnum set);

private:
    struct Watcher {
        std::optional<std::string> key;
        ConfigSetEnum set;
        std::unique_ptr<ClassyCallback> callback;
        std::optional<int32_t> pendingResult;
    };

    void MarkPending(Watcher& watcher, bool exists);
    void Deliver();

    std::list<std::shared_ptr<Watcher>> watchers;  ///< By set, and newest first within one.
    GlobalTimer timer;
};

}  // namespace orvak
