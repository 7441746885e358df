#include "lexer/source_files.h"

#include <utility>

namespace orvak {

FileIndex SourceFiles::Add(SourceFile file) {
    if (Count() == kNoFile) files.emplace_back();
    const FileIndex index = Count();
    indexByRealPath.emplace(file.realPath, index);
    files.push_back(std::move(file));
    return index;
}

FileIndex SourceFiles::Find(const std::string& realPath) const {
    const auto found = indexByRealPath.find(realPath);
    return found == indexByRealPath.end() ? kNoFile : found->second;
}

const SourceFile* SourceFiles::Get(FileIndex index) const {
    return index == kNoFile || index >= Count() ? nullptr : &files[index];
}

SourceFile* SourceFiles::Get(FileIndex index) {
    return const_cast<SourceFile*>(std::as_const(*this).Get(index));
}

}  // namespace orvak
