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

/// The files that a lexer has opened, each once, known by their real paths, and the project's folder: that of the
/// first file entered.
class SourceFiles {
public:
    /// Enters a file that `Find` does not know, with its path below the project's folder.
    FileIndex Add(std::string_view name, std::string realPath);

    /// `kNoFile` when no file has this real path.
    FileIndex Find(const std::string& realPath) const;

    /// Null for `kNoFile` and past the end.
    const SourceFile* Get(FileIndex index) const;
    SourceFile* Get(FileIndex index);

    /// One more than the highest index.
    FileIndex Count() const { return static_cast<FileIndex>(files.size()); }

    // These are empty for an index that names no file.

    /// As opened.
    std::string NameOf(FileIndex index) const;
    std::string RealPathOf(FileIndex index) const;

    /// Without the project's folder.
    std::string PathOf(FileIndex index) const;

    /// The path below the project's folder, else the name without folders.
    std::string DisplayNameOf(FileIndex index) const;

    /// The real path of the project's folder; before any file was entered, the working folder.
    std::string ProjectDir() const;
    std::string StripProjectDir(std::string_view path) const;

private:
    std::deque<SourceFile> files;
    std::string projectDir;
    std::unordered_map<std::string, FileIndex> indexByRealPath;
};

}  // namespace orvak
