#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "utils/archives/zip_streams.h"

namespace orvak {

/// A zip archive, named or on an open stream, that can be written anew, listed or extracted.
///
/// An extraction reports through the protected hooks, and pauses at a file that already exists until the owner answers
/// with `Extract`. Nothing is ever written outside the target folder. Entry names are given with "/" as the separator,
/// and those of folders end with one. One thread at a time.
class ZipFile {
public:
    enum class OverwriteMode { kAsk, kOverwrite, kKeep };

    ZipFile() = default;
    virtual ~ZipFile() { Close(); }
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    /// After a failure the object still has the file, so that `Create` or `AddPath` can write it.
    bool Open(std::string_view archivePath);
    /// The stream stays the caller's and must outlive its use here, unless it is handed over.
    bool OpenFp(std::FILE* archiveStream);
    bool OpenFp(UniqueFile archiveStream);
    /// Ends reading or writing but keeps the file. False when a written archive could not be completed.
    bool CloseHandles();
    void Close();

    /// Begins a new archive in place of what the file holds, unless one is being written already.
    [[nodiscard]] bool OpenWrite();
    /// The same in any case.
    [[nodiscard]] bool Create();
    /// Adds a file, or a folder with all in it, after `OpenWrite`. An empty name stands for the path.
    [[nodiscard]] bool AddPath(std::string_view path, std::string_view nameInArchive = {});
    /// The files to mark as text, in the form that `ExtCmp` takes.
    void SetTextExtensions(std::string_view extensions) { textExtensions = extensions; }

    /// Of the archive that is open for reading; else 0.
    uint32_t EntryCount() const { return reader ? reader->EntryCount() : 0; }
    /// True also when there are no entries; `GetCurrentName` then gives nothing.
    [[nodiscard]] bool GoToFirst();
    [[nodiscard]] bool GoToNext();
    std::optional<std::string> GetCurrentName() const;
    /// Nothing when the archive cannot be read.
    std::optional<std::vector<std::string>> EntryNames();

    /// Of the entries whose file name begins with `namePrefix` and has one of `extensions`, the least deep; among those
    /// one named after its folder. Empty when there is none.
    std::string FindEntry(std::string_view namePrefix, std::string_view extensions);
    /// If every entry's name begins with `prefix`, ignoring case, has it left out by `Unzip` and `FindEntry`.
    bool SetCommonPrefix(std::string_view prefix);

    void SetOverwriteMode(OverwriteMode mode) { overwriteMode = mode; }
    /// Extracts into a folder, given with a trailing separator (empty for the working folder); any other target is one
    /// file for every entry. Ends with `OnFinished`.
    void Unzip(std::string_view target);
    /// The answer to `OnFileExists`, from inside it or later. With `always` it holds for all further files.
    void Extract(bool overwrite, bool always);

protected:
    /// The message is empty on success. This hook alone may destroy the object.
    virtual void OnFinished(bool success, const std::string& message) = 0;
    virtual void OnFileExists(const std::string& targetPath) = 0;
    virtual bool AcceptEntry(const std::string& /*entryName*/) { return true; }
    /// For files and folders.
    virtual void OnFileAdded(const std::string& /*path*/, const std::string& /*nameInArchive*/) {}
    /// For files only.
    virtual void OnFileExtracted(const std::string& /*targetPath*/, const std::string& /*entryName*/) {}

private:
    /// What went wrong, if anything did.
    using Problem = std::optional<std::string>;

    struct Extraction {
        std::string target;
        uint32_t entriesVisited = 0;
        std::string entryName;  ///< Of the current entry, without the common prefix.
        std::string entryTarget;
        int64_t entryTime = -1;
        bool awaitsAnswer = false;
        bool isAsking = false;  ///< `OnFileExists` has not returned yet.
        bool overwrite = false;
    };

    bool OpenReader();
    /// An archive that has not been written yet counts as empty.
    bool IsAbsent() const;
    bool AddEntry(const std::string& path, const std::string& name);
    std::string WithoutPrefix(const std::string& name) const;

    void ExtractNext();
    Problem VisitNextEntry();
    Problem ChooseTarget(const std::string& name);
    Problem AskAndExtract();
    Problem ExtractCurrentFile();
    void Finish(const Problem& problem);

    std::string archiveName;
    UniqueFile ownedStream;
    std::FILE* stream = nullptr;
    std::optional<ZipReader> reader;
    std::optional<ZipWriter> writer;

    std::optional<Extraction> extraction;
    OverwriteMode overwriteMode = OverwriteMode::kAsk;
    size_t prefixLength = 0;
    std::string textExtensions = ".txt|.html|.htm|.qx|.qxe|.qxm|.qxp|.qxs";
};

}  // namespace orvak
