/*
 * Keeps the opened files in a list whose positions serve as their indexes, with a map from real
 * path to index beside it. Callers ask Find first and call Add only for an unknown path. The first
 * Add also fixes the project's folder, on which the shorter paths of all files depend.
 */
#include "lexer/source_files.h"

#include <utility>

#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/strings/text_functions.h"

namespace orvak {

FileIndex SourceFiles::Add(std::string_view name, std::string realPath) {
    if (projectDir.empty()) projectDir = GetFolderPart(realPath);
    std::string projectPath = realPath.starts_with(projectDir) ? realPath.substr(projectDir.size()) : "";
    // Fills the place of `kNoFile` with an empty entry, so no real file gets that index.
    if (Count() == kNoFile) files.emplace_back();
    const FileIndex index = Count();
    // Copies the path, so it has to come before the next line moves it away.
    indexByRealPath.emplace(realPath, index);
    files.push_back({std::string(name), std::move(realPath), std::move(projectPath)});
    return index;
}

FileIndex SourceFiles::Find(const std::string& realPath) const {
    const auto found = indexByRealPath.find(realPath);
    return found == indexByRealPath.end() ? kNoFile : found->second;
}

const SourceFile* SourceFiles::Get(FileIndex index) const {
    // The pointer stays good when more files are added, since a deque does not move its elements
    // when it grows at the end.
    return index == kNoFile || index >= Count() ? nullptr : &files[index];
}

SourceFile* SourceFiles::Get(FileIndex index) {
    return const_cast<SourceFile*>(std::as_const(*this).Get(index));
}

std::string SourceFiles::NameOf(FileIndex index) const {
    const SourceFile* source = Get(index);
    return source ? source->name : "";
}

std::string SourceFiles::RealPathOf(FileIndex index) const {
    const SourceFile* source = Get(index);
    return source ? source->realPath : "";
}

std::string SourceFiles::PathOf(FileIndex index) const {
    const SourceFile* source = Get(index);
    if (!source) return "";
    return source->projectPath.empty() ? source->realPath : source->projectPath;
}

std::string SourceFiles::DisplayNameOf(FileIndex index) const {
    const SourceFile* source = Get(index);
    if (!source) return "";
    return source->projectPath.empty() ? std::string(GetFileName(source->name)) : source->projectPath;
}

std::string SourceFiles::ProjectDir() const {
    return projectDir.empty() ? WithTrailingSep(GetCwd()) : projectDir;
}

std::string SourceFiles::StripProjectDir(std::string_view path) const {
    ConsumePrefix(path, ProjectDir());
    return std::string(path);
}

}  // namespace orvak
