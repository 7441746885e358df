#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user's key file, "key.txt": one entry after another, each a line "BEGIN KEY " and the key's name, the lines of
// the key's text, and a line "END KEY". Anything between entries is kept. Names are compared in canonical form, after
// cutting them to 30 characters.
//
// The file is shared by every program of the user and holds secrets: each change is written beside it and renamed
// over it, readable by its owner alone, with LF line ends. Any kind is read, and a file written with CRs in its line
// ends is rewritten with LFs the first time a process opens it. Event loop's thread only.

namespace orvak {

inline constexpr std::string_view kKeyFileName = "key.txt";
inline constexpr size_t kMaxKeyNameLength = 30;

/// How a key file is opened: to read or change one that is there, or creating it when it is missing.
enum class KeyFileMode { kRead, kChange, kCreate };

/// One key file by its path. Every operation reads the file afresh, so that changes made by other programs count.
class KeyFile {
public:
    explicit KeyFile(std::string path) : path(std::move(path)) {}

    const std::string& Path() const { return path; }

    /// The name of every entry, trimmed, in file order.
    std::vector<std::string> ListNames() const;
    /// The body of the entry, each line with its LF; empty for an entry with no body. Nothing when it is missing.
    std::optional<std::string> Read(std::string_view name) const;
    /// Replaces the body of the entry, which keeps its first line, or appends a new entry under the name as given.
    [[nodiscard]] bool Write(std::string_view name, std::string_view body) const;
    /// Empties the body and keeps the two marker lines. A missing entry is no failure.
    [[nodiscard]] bool Clear(std::string_view name) const;
    /// Removes the entry with both marker lines. A missing entry is no failure.
    [[nodiscard]] bool Delete(std::string_view name) const;
    /// Stores a whole block, from its "BEGIN KEY " line to its "END KEY" line. The key's name when it was stored.
    [[nodiscard]] std::optional<std::string> AddBlock(std::string_view block) const;

private:
    enum class Removal { kBody, kWhole };
    std::optional<std::vector<std::string>> Lines() const;
    [[nodiscard]] bool Store(const std::vector<std::string>& lines) const;
    [[nodiscard]] bool Remove(std::string_view name, Removal removal) const;

    std::string path;
};

/// The user's key file. Nothing when the key folder is unknown, and, unless creating, when there is no file.
std::optional<KeyFile> OpenKeyFile(KeyFileMode mode);
/// 0 when there is none.
uint32_t KeyFileSize();
/// Removes the user's key of that name; without `whole` the entry keeps its marker lines and loses its body. False
/// when there is no key file or it cannot be rewritten.
[[nodiscard]] bool DeleteKey(std::string_view name, bool whole);

/// The canonical form under which the file compares names.
std::string KeyFileName(std::string_view name);

}  // namespace orvak
