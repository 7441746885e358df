#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/descriptor.h"

namespace orvak::platform {

/// The folder itself, whatever path reaches it: the same for as long as it exists, however it is renamed.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator==(const FolderIdentity&) const = default;
};

/// The folder that `path` reaches now, through links; none when it reaches no folder.
std::optional<FolderIdentity> IdentifyFolder(const std::string& path);

/// Tells of every name that comes into or leaves the folders it watches, whichever process on this machine makes the
/// change. The system records each report before the call that makes the change returns, so once `TakeChanges` has
/// given all that was recorded, the names a folder was listed with when its watch began, changed by what was reported
/// for it since, are the names it holds. A folder that another machine can change is never watched, since no report
/// would come of that. One thread at a time.
class FolderWatch {
public:
    using WatchId = int;

    enum class ChangeKind {
        kNameAdded,
        kNameRemoved,
        /// The folder was removed, renamed or unmounted: its watch has ended or will tell no more.
        kFolderGone,
        /// Reports came faster than they were taken and some were dropped: nothing watched can be trusted.
        kReportsLost,
    };

    struct Change {
        ChangeKind kind;
        WatchId watch;
        std::string name;
    };

    struct WatchedFolder {
        WatchId watch;
        FolderIdentity identity;
        std::vector<std::string> names;  ///< Without "." and "..".
    };

    /// Watches nothing, as every `Watch` fails, where the system will not report.
    FolderWatch();

    /// Begins to watch the folder that `path` reaches and lists it: the very folder that was opened, even where the
    /// path leads elsewhere meanwhile. None when it cannot be read or watched.
    std::optional<WatchedFolder> Watch(const std::string& path);
    void Forget(WatchId watch);
    /// All that was reported since the last call, in the order of the changes.
    std::vector<Change> TakeChanges();

private:
    Descriptor reports;
};

}  // namespace orvak::platform
