#pragma once

#include <cstdio>
#include <string>

#include "platform/files/file_system.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak {

/// An editor that writes its text out to a file instead of growing, so that output of any size needs little memory.
/// Without a file it is a plain editor. Only the text that is still pending can be read or changed.
class StringToFile : public StringEditor {
public:
    StringToFile() = default;
    StringToFile& operator=(const StringToFile&) = delete;
    ~StringToFile() override { CloseFile(); }

    /// Opens a temporary file, which is removed when the editor is freed. If that fails the text stays in memory.
    bool UseTmpFile();
    /// Frees the editor, then takes over an open file.
    void SetFile(UniqueFile newFile);

    /// Writes the pending text to the file, if there is one.
    void Flush();
    /// Whether any text has been lost on its way to the file. It stays set until `Clear` or `Free`; flush first.
    [[nodiscard]] bool HasWriteError() const { return writeFailed; }

    /// Both flush first. A temporary file that is detached is no longer removed.
    FILE* PeekAtFile();
    UniqueFile DetachFile();

    /// Empties the file too.
    void Clear() override;
    /// Flushes and closes the file.
    void Free() override;

private:
    void Spill() override;
    void WritePending();
    void CloseFile();

    UniqueFile file;
    std::string temporaryPath;
    bool writeFailed = false;
};

}  // namespace orvak
