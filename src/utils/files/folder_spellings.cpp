#include "utils/files/folder_spellings.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/folder_watch.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

using platform::FolderIdentity;
using platform::FolderWatch;

/// Enough for the folders that a world saves and loads in, while the system keeps few watches for the process.
constexpr size_t kMostKeptFolders = 64;
/// What the kept names may hold when a folder is listed: tens of megabytes. A larger folder is read each time.
constexpr size_t kMostKeptNames = 500'000;

/// The names of one watched folder by the case they ignore, each with its spellings.
class KeptFolder {
public:
    explicit KeptFolder(FolderWatch::WatchedFolder listed) : watch(listed.watch), identity(listed.identity) {
        for (std::string& name : listed.names) Add(std::move(name));
    }

    void Add(std::string name) {
        std::vector<std::string>& spellings = byCase[AsciiLowered(name)];
        if (std::ranges::find(spellings, name) != spellings.end()) return;
        spellings.push_back(std::move(name));
        ++count;
    }

    void Remove(const std::string& name) {
        const auto found = byCase.find(AsciiLowered(name));
        if (found == byCase.end()) return;
        count -= std::erase(found->second, name);
        if (found->second.empty()) byCase.erase(found);
    }

    size_t Count() const { return count; }

    std::optional<std::string> Lowest(std::string_view name) const {
        const auto found = byCase.find(AsciiLowered(name));
        if (found == byCase.end()) return std::nullopt;
        return *std::ranges::min_element(found->second);
    }

    FolderWatch::WatchId watch;
    FolderIdentity identity;
    uint64_t lastUse = 0;

private:
    std::unordered_map<std::string, std::vector<std::string>> byCase;
    size_t count = 0;
};

std::optional<std::string> LowestInListing(std::vector<std::string> names, std::string_view name) {
    std::optional<std::string> best;
    for (std::string& entry : names) {
        if (EqualsNoCase(entry, name) && (!best || entry < *best)) best = std::move(entry);
    }
    return best;
}

std::vector<std::string> ListNames(const std::string& folder) {
    std::vector<std::string> names;
    for (platform::FolderEntry& entry : platform::ListFolder(folder)) names.push_back(std::move(entry.name));
    return names;
}

class SpellingIndex {
public:
    std::optional<std::string> Find(const std::string& folder, std::string_view name) {
        // Which folder first, then what was reported: a folder that took the place of a kept one after the reports
        // were read could otherwise be answered for from the listing of the one it replaced.
        const std::optional<FolderIdentity> identity = platform::IdentifyFolder(folder);
        if (!identity) return std::nullopt;
        const std::scoped_lock lock(mutex);
        TakeChanges();
        KeepWithinBound();
        if (KeptFolder* kept = Kept(*identity)) return Use(*kept, name);
        std::optional<FolderWatch::WatchedFolder> listed = watch.Watch(folder);
        if (!listed) return LowestInListing(ListNames(folder), name);
        if (listed->names.size() > kMostKeptNames) {
            watch.Forget(listed->watch);
            return LowestInListing(std::move(listed->names), name);
        }
        return Use(Keep(std::move(*listed)), name);
    }

private:
    void TakeChanges() {
        for (const FolderWatch::Change& change : watch.TakeChanges()) {
            if (change.kind == FolderWatch::ChangeKind::kReportsLost) {
                ForgetAll();
                continue;
            }
            const auto kept = std::ranges::find(folders, change.watch, &KeptFolder::watch);
            if (kept == folders.end()) continue;
            switch (change.kind) {
                case FolderWatch::ChangeKind::kNameAdded: kept->Add(change.name); break;
                case FolderWatch::ChangeKind::kNameRemoved: kept->Remove(change.name); break;
                default: Forget(kept); break;
            }
        }
    }

    KeptFolder* Kept(const FolderIdentity& identity) {
        const auto kept = std::ranges::find(folders, identity, &KeptFolder::identity);
        return kept == folders.end() ? nullptr : &*kept;
    }

    std::optional<std::string> Use(KeptFolder& kept, std::string_view name) {
        kept.lastUse = ++uses;
        return kept.Lowest(name);
    }

    /// The folder that the path reached by the time it was opened, which is then the newest word on it, in place of
    /// the least used ones while there would be too many.
    KeptFolder& Keep(FolderWatch::WatchedFolder listed) {
        // The system gives a folder that is watched already the watch it has, which the new listing now serves.
        std::erase_if(folders, [&](const KeptFolder& kept) { return kept.watch == listed.watch; });
        while (!folders.empty() &&
               (folders.size() >= kMostKeptFolders || KeptNames() + listed.names.size() > kMostKeptNames)) {
            Forget(std::ranges::min_element(folders, {}, &KeptFolder::lastUse));
        }
        return folders.emplace_back(std::move(listed));
    }

    /// Names that the system reported as made count against the bound as a listing's do: past it the least used go,
    /// down to a folder that alone holds too many, which is then read each time.
    void KeepWithinBound() {
        while (!folders.empty() && KeptNames() > kMostKeptNames) {
            Forget(std::ranges::min_element(folders, {}, &KeptFolder::lastUse));
        }
    }

    size_t KeptNames() const {
        size_t names = 0;
        for (const KeptFolder& kept : folders) names += kept.Count();
        return names;
    }

    void Forget(std::vector<KeptFolder>::iterator kept) {
        watch.Forget(kept->watch);
        folders.erase(kept);
    }

    void ForgetAll() {
        for (const KeptFolder& kept : folders) watch.Forget(kept.watch);
        folders.clear();
    }

    std::mutex mutex;
    FolderWatch watch;
    std::vector<KeptFolder> folders;
    uint64_t uses = 0;
};

SpellingIndex& Index() {
    static auto* const index = new SpellingIndex;
    return *index;
}

}  // namespace

std::optional<std::string> FindSpellingInFolder(const std::string& folder, std::string_view name) {
    return Index().Find(folder.empty() ? "." : folder, name);
}

}  // namespace orvak
