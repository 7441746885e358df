#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvak {

/// Listings by the text that they were asked for, for a run of look-ups during which the disk is taken not to change.
using ListingCache = std::unordered_map<std::string, std::vector<std::string>>;

/// The entries of "folder/", or those of "folder/start" that begin with "start" (ignoring case; "*" and "?" are
/// wildcards). Sorted ignoring case; folders end with a separator. A limit of 0 is none.
std::vector<std::string> ListDir(std::string_view pathPrefix, size_t limit = 0);
/// The same through a cache, which always holds and gives whole listings.
const std::vector<std::string>& ListDirEx(std::string_view pathPrefix, ListingCache& cache);

/// The first file that begins with `namePrefix` and has one of `extensions`: in the folder, else in its sub-folders,
/// depth first. Empty when there is none.
std::string FindFileInTree(std::string_view folder, std::string_view namePrefix, std::string_view extensions);

/// How much a folder that keeps the newest of the files written into it holds at most.
struct NewestFilesBound {
    size_t files = 0;
    uint64_t bytes = 0;
};

/// Removes the plain files of the folder, oldest by their last change first, until the rest fit the bound. `newest`,
/// the file just written, counts first whatever the clock says, and is never removed.
void KeepNewestFiles(const std::string& folder, const std::string& newest, NewestFilesBound bound);
/// The same for the plain files of several folders, which the bound holds together.
void KeepNewestFiles(std::span<const std::string> folders, const std::string& newest, NewestFilesBound bound);

/// Visits the files of a folder, then those of its sub-folders. Links to folders are not entered.
class WalkFileTree {
public:
    virtual ~WalkFileTree() = default;

    /// An empty prefix or list of extensions lets every file through.
    void Walk(std::string_view rootFolder, std::string_view namePrefix = {}, std::string_view extensions = {});

protected:
    virtual void VisitFile(const std::string& path) = 0;
    /// Of the walk under way.
    const std::string& Root() const { return root; }

private:
    void WalkFolder(const std::string& folder, std::string_view namePrefix, std::string_view extensions);

    std::string root;
};

}  // namespace orvak
