#pragma once

#include <string>
#include <string_view>

namespace orvak::test {

/// A fresh folder that is removed, with all in it, when the object goes. Names are relative to the folder.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// Absolute, with no slash at the end.
    const std::string& Path() const { return path; }
    std::string Path(std::string_view name) const;

    /// Writes a file, making the folders on its way, and returns its absolute path.
    std::string Write(std::string_view name, std::string_view contents) const;
    /// A file's contents; empty when it is missing.
    std::string Read(std::string_view name) const;
    bool Has(std::string_view name) const;

private:
    std::string path;
};

}  // namespace orvak::test
