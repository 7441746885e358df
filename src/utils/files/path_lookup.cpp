/*
 * Matches paths against the disk when their letter case may be wrong. `PathWalk` goes through a
 * path name by name, following links, and serves `GetRealPath` and `ResolvePath`, whereas
 * `FindFileIgnoreCase` and `FixPathCase` correct the spelling but keep the path's form. Both ways
 * try the name as written before searching the folder, unless a listing cache is given. The
 * working folder remembered by `ChangeDir` is shared state that `GetCwd` and the functions built
 * on it read.
 */
#include "utils/files/path_lookup.h"

#include <algorithm>
#include <optional>

#include "platform/error_text.h"
#include "platform/files/file_system.h"
#include "platform/processes/process.h"
#include "utils/files/folder_spellings.h"
#include "utils/files/paths.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using platform::Links;

/// As many as the system follows in one path.
constexpr int kMaxLinksFollowed = 40;

// Empty until `ChangeDir` has recorded a folder. The string is never destroyed, so code that runs
// at exit can still use it.
std::string& RememberedCwd() {
    static auto* const cwd = new std::string;
    return *cwd;
}

// Looks at a link itself and not at its target, so a link that leads nowhere counts as existing.
bool ExistsAsWritten(const std::string& nativePath) {
    return platform::Stat(nativePath, Links::kKeep).has_value();
}

/// The name under which a folder (empty for the working one) holds `name`. Of several in other cases, the lowest.
std::optional<std::string> SpellingOnDisk(const std::string& folder, std::string_view name) {
    // Besides saving a search, this lets the name as written win: with "README" and "readme" in a
    // folder, asking for "readme" gives "readme" and not the lowest spelling.
    if (ExistsAsWritten(StrCat(folder, name))) return std::string(name);
    return FindSpellingInFolder(folder, name);
}

// Folders stand in the listing with a trailing separator, so "maps" is looked up as "maps" and as
// "maps/". The first match is kept unless an exact one turns up. The entries must be sorted by
// `LessNoCase`, or the binary search misses names.
std::optional<std::string> SpellingInListing(const std::vector<std::string>& sortedEntries, std::string_view name) {
    std::optional<std::string> best;
    for (const std::string& wanted : {std::string(name), WithTrailingSep(name)}) {
        for (const std::string& entry : std::ranges::equal_range(sortedEntries, wanted, LessNoCase())) {
            if (!best || entry == wanted) best = WithoutTrailingSep(entry);
        }
    }
    return best;
}

/// Follows a path name by name, as the system would if it ignored letter case.
class PathWalk {
public:
    /// Empty on failure.
    static std::string Resolve(const std::string& nativePath, Links lastLink) {
        if (nativePath.empty()) return {};
        PathWalk walk;
        if (!nativePath.starts_with('/')) {
            // Starts from the folder that the system reports, not the remembered one, because the
            // system resolves relative names from there.
            walk.reached = WithTrailingSep(QueryCwd());
            if (walk.reached.empty()) return {};
        }
        if (!walk.Follow(nativePath, Spelling::kAnyCase, lastLink)) return {};
        // `reached` ends with a separator, which is cut off here unless it is the root: "/a/b/"
        // gives "/a/b", but "/" stays.
        return walk.reached.size() > 1 ? walk.reached.substr(0, walk.reached.size() - 1) : walk.reached;
    }

private:
    /// The system itself reads the targets of links, so those must be exact.
    enum class Spelling { kExact, kAnyCase };

    // Runs for the path itself and again for the target of each link followed. An absolute target
    // starts over at the root; a relative one goes on from `reached`, which is still the folder
    // that holds the link.
    bool Follow(std::string_view path, Spelling spelling, Links lastLink) {
        if (path.starts_with('/')) reached = "/";
        while (!path.empty()) {
            const std::string_view name = ConsumeUntil(path, "/");
            ConsumeWhile(path, [](char c) { return c == '/'; });
            if (name == "..") {
                StepUp();
            } else if (!name.empty() && name != ".") {
                // `lastLink` applies to the final name alone; links before it are followed.
                // Trailing separators are consumed by now, so in "a/b/" the final name is "b".
                if (!StepInto(name, spelling, path.empty() ? lastLink : Links::kFollow)) return false;
            }
        }
        return true;
    }

    void StepUp() {
        // For "/a/b/" the search starts at "b", finds the separator at index 2 and keeps "/a/". At
        // the root nothing happens. Cutting text gives the true parent because links before this
        // point were replaced by their targets.
        if (reached.size() > 1) reached.resize(reached.rfind('/', reached.size() - 2) + 1);
    }

    bool StepInto(std::string_view name, Spelling spelling, Links links) {
        // One look at the name as written tells both whether it is there and whether it is a link.
        std::string next = StrCat(reached, name);
        std::optional<platform::FileInfo> found = platform::Stat(next, Links::kKeep);
        if (!found && spelling == Spelling::kAnyCase) {
            if (const auto onDisk = FindSpellingInFolder(reached, name)) {
                next = StrCat(reached, *onDisk);
                found = platform::Stat(next, Links::kKeep);
            }
        }
        const bool isLink = found && found->kind == platform::FileKind::kLink;
        const auto target = links == Links::kFollow && isLink ? platform::ReadLink(next) : std::nullopt;
        // A name that was not found is no link either, so it is added as written and the walk goes
        // on. That is how a path whose tail does not exist yet still gets a result.
        if (!target) {
            reached = next + '/';
            return true;
        }
        // The count covers the whole walk, nested targets included, so two links that point at
        // each other end in failure at the 41st link instead of recursing without end.
        if (++linksFollowed <= kMaxLinksFollowed) return Follow(*target, Spelling::kExact, Links::kFollow);
        platform::SetErrorText("Too many levels of symbolic links");
        return false;
    }

    std::string reached;  ///< Absolute, free of links, and ending with a separator.
    int linksFollowed = 0;
};

}  // namespace

std::string GetCwd() {
    return RememberedCwd().empty() ? QueryCwd() : RememberedCwd();
}

std::string QueryCwd() {
    return platform::WorkingFolder();
}

// The folder is asked for again after the change, so that an absolute path is remembered even if
// `path` was relative. When the change fails, the remembered folder stays as it was.
bool ChangeDir(std::string_view path) {
    if (!path.empty() && !platform::SetWorkingFolder(ResolvePath(path))) return false;
    RememberedCwd() = QueryCwd();
    return true;
}

bool ChangeDirToFileFolder(std::string_view filePath) {
    return ChangeDir(GetFolderPart(filePath));
}

std::string ExpandFileName(std::string_view name) {
    if (name.empty() || IsFullPath(name)) return std::string(name);
    const std::string cwd = GetCwd();
    return cwd.empty() ? "" : AddPath(cwd, name);
}

std::string GetAbsolutePath(std::string_view path) {
    const std::string native = NativePath(path);
    if (!native.starts_with("~/")) return ExpandFileName(native);
    // Read on first use and kept, so a later change to the variable has no effect here.
    static const auto* const home = new std::string(platform::GetVariable("HOME").value_or(""));
    return WithTrailingSep(*home) + native.substr(2);
}

StringEditor& AddNativePath(StringEditor& editor, std::string_view path) {
    return editor.Add(GetAbsolutePath(path));
}

std::string GetRealPath(std::string_view path) {
    return PathWalk::Resolve(NativePath(path), Links::kFollow);
}

std::string ResolvePath(std::string_view path) {
    const std::string native = NativePath(path);
    if (ExistsAsWritten(native)) return native;
    const std::string resolved = PathWalk::Resolve(native, Links::kKeep);
    // The walk drops a trailing separator, so it is put back if the caller gave one. A failed walk
    // stays empty, since `WithTrailingSep` adds nothing to an empty path.
    return EndsWithPathSep(native) ? WithTrailingSep(resolved) : resolved;
}

// Corrects the last name alone. The folder part comes back as the caller spelled it; its resolved
// form serves just for the lookup. A trailing separator is not restored.
std::string FindFileIgnoreCase(std::string_view path, ListingCache* cache) {
    const std::string native = NativePath(WithoutTrailingSep(path));
    const std::string_view folder = GetFolderPart(native);
    const std::string_view name = GetFileName(native);
    if (name.empty()) return {};
    if (name == "." || name == "..") return native;
    const auto found =
        cache ? SpellingInListing(ListDirEx(folder, *cache), name) : SpellingOnDisk(ResolvePath(folder), name);
    return found ? StrCat(folder, *found) : "";
}

std::string FixPathCase(std::string_view path, size_t start, ListingCache* cache) {
    const std::string converted = ConvertSlashes(path);
    std::string_view rest = converted;
    // Moves `start` back to the beginning of the name it falls in: for "a/bc/d" and 3, "a/" is
    // taken over untouched and the search begins with "bc".
    std::string fixed(GetFolderPart(rest.substr(0, start + 1)));
    rest.remove_prefix(fixed.size());
    while (!rest.empty()) {
        if (ConsumePrefix(rest, "/")) {
            fixed += '/';
            continue;
        }
        // Each corrected name becomes part of the folder in which the next one is sought, so the
        // names must be handled from left to right.
        fixed = FindFileIgnoreCase(fixed.append(ConsumeUntil(rest, "/")), cache);
        if (fixed.empty()) return {};
    }
    return fixed;
}

// Unlike `AddPath`, this does not let a rooted name replace the base. With an empty name the disk
// is not consulted. When some name on the path cannot be found, the path is returned as joined, so
// it can also name a file still to be created.
std::string BuildPath(std::string_view base, std::string_view subfolder, std::string_view name) {
    const std::string path = StrCat(WithTrailingSep(base), WithTrailingSep(subfolder), name);
    if (name.empty() || ExistsAsWritten(NativePath(path))) return path;
    const std::string fixed = FixPathCase(path);
    return fixed.empty() ? path : fixed;
}

}  // namespace orvak
