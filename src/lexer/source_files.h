#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lexer/token.h"

namespace orvak {

struct SourceFile {
    std::string name;  ///< As opened.
    std::string realPath;
    std::string projectPath;  ///< Below the project's folder; empty for a file that lies elsewhere.
    bool mayReadAgain = false;
};

/// The files that a lexer has opened, each once, known by their real paths.
class SourceFiles {
public:
    /// Enters a file that `Find` does not know.
    FileIndex Add(SourceFile file);

    /// `kNoFile` when no file has this real path.
    FileIndex Find(const std::string& realPath) const;

    /// Null for `kNoFile` and past the end.
    const SourceFile* Get(FileIndex index) const;
    SourceFile* Get(FileIndex index);

    /// One more than the highest index.
    FileIndex Count() const { return static_cast<FileIndex>(files.size()); }

private:
    std::deque<SourceFile> files;
    std::unordered_map<std::string, FileIndex> indexByRealPath;
};

}  // namespace orvak
