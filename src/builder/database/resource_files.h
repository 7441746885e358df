#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/token.h"
#include "utils/files/folder_listing.h"
#include "utils/resources/rsc_table.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// As the referring file, for a name that no source file gave.
inline constexpr FileIndex kNoReferringFile = kNoFile;

struct ResolvedResource {
    Value value;  ///< Null when the file could not be had.
    /// An error if the value is null, else a warning. Given once for each name and file.
    const char* message = nullptr;
    bool isRefused = false;  ///< The file is there, and the resource file would not take it: a fault of the build.
};

/// The files that one generation packs into the world's resource file, and the search for them.
class ResourceFiles {
public:
    /// The source files are those of `lexer`. `staleWarnings` counts the warnings about files that only the resource
    /// file still has. Both outlive this object.
    ResourceFiles(const QXLexer& lexer, uint32_t& staleWarnings) : lexer(lexer), staleWarnings(staleWarnings) {}

    /// Finds a file that the source names, packs it, and answers with its resource value. It is looked for in the
    /// working folder, in each of `folders` and beside the referring file: first as written, then in any letter case.
    ResolvedResource Resolve(std::string_view name, FileIndex referringFile = kNoReferringFile);

    /// The name under which a resource was packed. Empty for an unknown id.
    std::string_view NameOf(ResourceId id);
    RscType TypeOf(ResourceId id);

    RscTable table;
    std::vector<std::string> folders;
    std::vector<std::string> referencedFiles;  ///< The full paths of those found on disk, oldest first.

private:
    ResolvedResource Pack(std::string_view name, FileIndex referringFile);
    std::optional<std::string> FindSourceFile(std::string_view name, FileIndex referringFile);

    std::map<std::pair<std::string, FileIndex>, Value> resolved;
    ListingCache listings;
    const QXLexer& lexer;
    uint32_t& staleWarnings;
};

/// The definitions of FILE_DIR, newest first.
std::vector<std::string> ListResourceFolders(const QXLexer& lexer);

/// Keeps the resource file open and locked for as long as it lives.
class ResourceBatch {
public:
    explicit ResourceBatch(ResourceFiles& resources) : cache(resources.table.MainCache()) { cache.SetBatchMode(); }
    ~ResourceBatch() { cache.EndBatch(); }
    ResourceBatch(const ResourceBatch&) = delete;
    ResourceBatch& operator=(const ResourceBatch&) = delete;

private:
    Cache& cache;
};

}  // namespace orvak::builder
