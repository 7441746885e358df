#include "net/keys/key_file.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr std::string_view kBeginMarker = "BEGIN KEY ";
constexpr std::string_view kEndMarker = "END KEY";

std::string_view WithoutCarriageReturn(std::string_view line) {
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

/// The text with this system's line ends: each run of CRs, with the LF after it if there is one, becomes one LF.
std::string PlainLineEnds(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r') {
            plain += text[at];
            continue;
        }
        while (at + 1 < text.size() && text[at + 1] == '\r') ++at;
        if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
        plain += '\n';
    }
    return plain;
}

/// Rewrites a key file that another system wrote with CRs in its line ends, the first time this process opens it.
void RepairLineEndsOnce(const std::string& path) {
    static std::set<std::string> repaired;
    if (!repaired.insert(path).second) return;
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text || text->find('\r') == std::string::npos) return;
    static_cast<void>(WriteWholeFile(path, PlainLineEnds(*text), FileAccess::kOwnerOnly));
}

/// The lines of a text without their line ends, of any kind. A last line without one counts too.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.emplace_back(WithoutCarriageReturn(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool IsBegin(std::string_view line) {
    return line.starts_with(kBeginMarker);
}

bool IsEnd(std::string_view line) {
    return line == kEndMarker;
}

/// Whether the line opens the entry of a canonical name.
bool Opens(std::string_view line, std::string_view canonical) {
    return IsBegin(line) && ToCkey(line.substr(kBeginMarker.size())) == canonical;
}

/// A body that would end its entry early, or open another, cannot be stored.
bool IsStorableBody(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (IsEnd(line) || IsBegin(line)) return false;
    }
    return true;
}

bool IsStorableName(std::string_view name) {
    return name.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

std::string KeyFileName(std::string_view name) {
    return ToCkey(name.substr(0, kMaxKeyNameLength));
}

std::optional<std::vector<std::string>> KeyFile::Lines() const {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return std::nullopt;
    return SplitLines(PlainLineEnds(*text));
}

bool KeyFile::Store(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\n");
    return WriteWholeFile(path, text, FileAccess::kOwnerOnly);
}

std::vector<std::string> KeyFile::ListNames() const {
    std::vector<std::string> names;
    for (const std::string& line : Lines().value_or(std::vector<std::string>{})) {
        if (IsBegin(line)) names.emplace_back(TrimSpace(std::string_view(line).substr(kBeginMarker.size())));
    }
    return names;
}

std::optional<std::string> KeyFile::Read(std::string_view name) const {
    const std::optional<std::vector<std::string>> lines = Lines();
    if (!lines) return std::nullopt;
    const std::string canonical = KeyFileName(name);
    auto line = lines->begin();
    while (line != lines->end() && !Opens(*line, canonical)) ++line;
    if (line == lines->end()) return std::nullopt;
    std::string body;
    for (++line; line != lines->end() && !IsEnd(*line); ++line) body.append(*line).append("\n");
    return body;
}

bool KeyFile::Write(std::string_view name, std::string_view body) const {
    const std::optional<std::vector<std::string>> lines = Lines();
    const std::vector<std::string> bodyLines = SplitLines(body);
    if (!lines || !IsStorableName(name) || !IsStorableBody(bodyLines)) return false;
    const std::string canonical = KeyFileName(name);
    std::vector<std::string> written;
    bool replaced = false;
    for (auto line = lines->begin(); line != lines->end(); ++line) {
        written.push_back(*line);
        if (replaced || !Opens(*line, canonical)) continue;
        replaced = true;
        written.insert(written.end(), bodyLines.begin(), bodyLines.end());
        written.emplace_back(kEndMarker);
        while (line != lines->end() && !IsEnd(*line)) ++line;
        if (line == lines->end()) break;
    }
    if (!replaced) {
        written.push_back(std::string(kBeginMarker) + std::string(name));
        written.insert(written.end(), bodyLines.begin(), bodyLines.end());
        written.emplace_back(kEndMarker);
    }
    return Store(written);
}

bool KeyFile::Remove(std::string_view name, Removal removal) const {
    const std::optional<std::vector<std::string>> lines = Lines();
    if (!lines) return false;
    const std::string canonical = KeyFileName(name);
    const auto begin = std::ranges::find_if(*lines, [&](const std::string& line) { return Opens(line, canonical); });
    if (begin == lines->end()) return true;
    auto end = std::find_if(begin, lines->end(), [](const std::string& line) { return IsEnd(line); });
    std::vector<std::string> written(lines->begin(), begin);
    if (removal == Removal::kBody) {
        written.push_back(*begin);
        written.emplace_back(kEndMarker);
    }
    if (end != lines->end()) written.insert(written.end(), std::next(end), lines->end());
    return Store(written);
}

bool KeyFile::Clear(std::string_view name) const {
    return Remove(name, Removal::kBody);
}

bool KeyFile::Delete(std::string_view name) const {
    return Remove(name, Removal::kWhole);
}

std::optional<std::string> KeyFile::AddBlock(std::string_view block) const {
    // Only the name is ever reported: the rest of a block is the key itself.
    const size_t firstBreak = block.find('\n');
    const bool hasName = block.starts_with(kBeginMarker) && firstBreak != std::string_view::npos;
    const std::string name(
        hasName ? WithoutCarriageReturn(block.substr(kBeginMarker.size(), firstBreak - kBeginMarker.size())) : "");
    if (!hasName || name.size() > kMaxKeyNameLength) {
        InternalBugPrinter("Invalid key:\n%s\n", name.c_str());
        return std::nullopt;
    }
    std::string rest(block.substr(firstBreak + 1));
    if (rest.ends_with("\r\n")) rest.erase(rest.size() - 2, 1);
    const std::string endLine = std::string(kEndMarker) + "\n";
    if (!rest.ends_with(endLine)) {
        InternalBugPrinter("Invalid key:%s\n", name.c_str());
        return std::nullopt;
    }
    rest.resize(rest.size() - endLine.size());
    if (!Write(name, rest)) {
        InternalBugPrinter("Failed to write to %s\n", std::string(kKeyFileName).c_str());
        return std::nullopt;
    }
    return name;
}

std::optional<KeyFile> OpenKeyFile(KeyFileMode mode) {
    const std::string path = GetKeyFile(kKeyFileName);
    if (path.empty()) return std::nullopt;
    if (IsFile(path)) {
        RepairLineEndsOnce(path);
        return KeyFile(path);
    }
    if (mode != KeyFileMode::kCreate) return std::nullopt;
    if (!CreatePathTo(path) || !WriteWholeFile(path, std::string_view(), FileAccess::kOwnerOnly)) return std::nullopt;
    return KeyFile(path);
}

uint32_t KeyFileSize() {
    const std::string path = GetKeyFile(kKeyFileName);
    if (path.empty()) return 0;
    const std::optional<FileInfo> info = FileStat(path);
    return info ? info->Size32() : 0;
}

bool DeleteKey(std::string_view name, bool whole) {
    const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
    if (!file) return false;
    return whole ? file->Delete(name) : file->Clear(name);
}

}  // namespace orvak
