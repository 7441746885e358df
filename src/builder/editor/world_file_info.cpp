/*
 * Reads the version and the debug flag from the header of a compiled world. ReadHead fetches the
 * start of the file, and HeadText moves a cursor over it while the parts are matched in their
 * fixed order: executor lines, version, compatibility, flags. Until the version is known, a
 * mismatch gives no result. After that it gives what was found so far, with debug left false.
 */
#include "builder/editor/world_file_info.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "utils/bytes/byte_reader.h"
#include "utils/files/files.h"
#include "world_format/records/world_flags.h"

namespace orvak::builder {
namespace {

/// Enough for the header lines and the flags, behind an executor line of any sensible length.
constexpr size_t kHeadSize = 8192;

class HeadText {
public:
    explicit HeadText(std::string_view text) : text(text) {}

    char Peek() const { return at < text.size() ? text[at] : '\0'; }
    bool Skip(std::string_view lead) {
        if (!text.substr(at).starts_with(lead)) return false;
        at += lead.size();
        return true;
    }
    void SkipLine() {
        const size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    // On failure, which includes a number too large for 32 bits, the cursor stays where it was.
    std::optional<uint32_t> Number() {
        uint32_t number = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), number);
        if (error != std::errc{}) return std::nullopt;
        at = end - text.data();
        return number;
    }
    std::string_view Rest() const { return text.substr(at); }

private:
    std::string_view text;
    // Never passes the end of the text. substr relies on this, as it throws for a start beyond the
    // end.
    size_t at = 0;
};

std::string ReadHead(std::string_view path) {
    const UniqueFile file = OpenFile(path, "rb");
    if (!file) return {};
    std::string head(kHeadSize, '\0');
    // Cuts the text to the bytes really read, so a short file leaves no zero padding to be parsed.
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    return head;
}

}  // namespace

std::optional<WorldFileInfo> ReadWorldFileInfo(std::string_view path) {
    const std::string head = ReadHead(path);
    HeadText text(head);
    while (text.Peek() == '#') text.SkipLine();

    WorldFileInfo info;
    if (!text.Skip("world bin v")) return std::nullopt;
    const std::optional<uint32_t> version = text.Number();
    // Line ends that have been turned into CR LF have damaged the binary part as well.
    if (!version || text.Peek() == '\r') return std::nullopt;
    info.version = *version;

    if (!text.Skip("\nmin compatibility v") || !text.Number()) return info;
    if (text.Skip(" ")) text.Number();
    if (!text.Skip("\n")) return info;
    ByteReader flags(text.Rest());
    info.debug = WorldFlags::FromBits(flags.ReadU32()).Has(WorldFlag::kDebug);
    return info;
}

}  // namespace orvak::builder
