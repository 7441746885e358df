#include "platform/files/stored_values.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

#include "platform/error_text.h"
#include "platform/files/file_system.h"
#include "platform/files/lock_file.h"
#include "platform/files/replacement_file.h"
#include "platform/files/user_folders.h"

// The file has one "name=value" to a line. A backslash escapes itself, a line feed ("\n") and, in names, "=" ("\e").
// Lines that are not understood are kept as they are.
namespace orvak::platform {
namespace {

constexpr char kFileName[] = "/stored_values";

/// Another program changes a value in a moment. One that keeps the file locked longer is not waited for.
constexpr std::chrono::milliseconds kWriteLockPatience(5000);

using Lines = std::vector<std::string>;

std::string FolderOf(StoreScope scope) {
    const std::string base = scope == StoreScope::kUser ? ConfigHome() : "/etc";
    return base.empty() ? "" : base + "/orvak";
}

std::string Escape(std::string_view text, bool isName) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '=' && isName) {
            escaped += "\\e";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeValue(std::string_view text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool isEscape = text[i] == '\\' && i + 1 < text.size();
        if (isEscape) ++i;
        plain += isEscape && text[i] == 'n' ? '\n' : text[i];
    }
    return plain;
}

std::string LineStart(std::string_view name) {
    return Escape(name, /*isName=*/true) + '=';
}

/// A missing file has no lines; one that cannot be read is a failure.
std::optional<Lines> ReadLines(const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    const UniqueFile file = OpenFile(folder + kFileName, "r");
    if (!file) return FailedAsMissing() ? std::optional(Lines()) : std::nullopt;
    const std::optional<std::string> contents = ReadToEnd(file.get());
    if (!contents) return std::nullopt;

    Lines lines;
    std::istringstream input(*contents);
    for (std::string line; std::getline(input, line);) lines.push_back(line);
    return lines;
}

Lines::iterator FindLine(Lines& lines, const std::string& start) {
    return std::ranges::find_if(lines, [&](const std::string& line) {
        return line.size() >= start.size() && strncasecmp(line.c_str(), start.c_str(), start.size()) == 0;
    });
}

}  // namespace

std::optional<std::string> GetStoredValue(std::string_view name, StoreScope scope) {
    Lines lines = ReadLines(FolderOf(scope)).value_or(Lines());
    const std::string start = LineStart(name);
    const auto line = FindLine(lines, start);
    if (line == lines.end()) return std::nullopt;
    return UnescapeValue(std::string_view(*line).substr(start.size()));
}

bool SetStoredValue(std::string_view name, std::string_view value) {
    const std::string folder = FolderOf(StoreScope::kUser);
    if (folder.empty() || !MakeFolders(folder, Access::kOwnerOnly)) return false;
    // The file is read under the lock, so that what another program stored a moment ago is kept.
    LockFile lock(folder + kFileName + std::string(kLockFileSuffix));
    if (!lock.LockWithin(LockMode::kExclusive, kWriteLockPatience)) return false;
    std::optional<Lines> lines = ReadLines(folder);
    if (!lines) return false;

    const std::string start = LineStart(name);
    const auto old = FindLine(*lines, start);
    (old != lines->end() ? *old : lines->emplace_back()) = start + Escape(value, /*isName=*/false);

    std::string contents;
    for (const std::string& line : *lines) contents += line + '\n';
    return ReplaceContents(folder + kFileName, contents, Access::kOwnerOnly);
}

}  // namespace orvak::platform
