/*
 * Takes an address apart into scheme, host, port and rest, and puts such pieces together again.
 * Parsing tries a fixed order: a known scheme, an address for another program, a path found on the
 * disk, then host and port, and at last a world link for text without a scheme. The pieces of the
 * rest are a second step: SplitQuery must run before ParseQueryParams, ParseFragmentParams or
 * BuildPath can see them.
 */
#include "utils/addresses/url_parts.h"

#include <algorithm>
#include <utility>

#include "utils/bytes/protocol_constants.h"
#include "utils/files/files.h"
#include "utils/files/paths.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr char kWorldScheme[] = "orvak";
constexpr char kFileScheme[] = "file";
constexpr char kThisMachine[] = "localhost";

enum class Disk : bool { kAsked, kUnasked };

struct KnownScheme {
    std::string_view prefix;
    std::string_view name;
    UrlKind kind;
};

/// The first that matches is taken.
constexpr KnownScheme kKnownSchemes[] = {
    {"zalk://", kWorldScheme, UrlKind::kWorldLink},
    {"orvak://", kWorldScheme, UrlKind::kWorldLink},
    {"pravik://", "pravik", UrlKind::kClientLink},
    {"file://", kFileScheme, UrlKind::kFile},
    {"telnet://", "telnet", UrlKind::kTelnet},
    {"telnet:", "telnet", UrlKind::kTelnet},
    {"irc://", "irc", UrlKind::kIrc},
    {"irc:", "irc", UrlKind::kIrc},
};

// A path with none of these extensions, a folder for instance, stays a plain kFile.
UrlKind KindOfFile(std::string_view path) {
    if (ExtCmp(path, ".qxs|.orvak")) return UrlKind::kScriptFile;
    if (ExtCmp(path, ".qxb")) return UrlKind::kWorldFile;
    return ExtCmp(path, ".rsc") ? UrlKind::kResourceFile : UrlKind::kFile;
}

/// The extension that makes a path name a file, "" for none needed, or nothing when no such file is there. Without the
/// disk every path is one still to be made.
std::optional<std::string_view> FileExtensionOnDisk(std::string_view path, Disk disk) {
    if (disk == Disk::kUnasked) return std::nullopt;
    // The name as given wins over one with an added extension, and a script wins over a world of
    // the same name.
    for (const std::string_view extension : {"", ".qxs", ".qxb"}) {
        if (IsFile(StrCat(path, extension))) return extension;
    }
    return std::nullopt;
}

/// Takes off the text the longest path that the disk bears out, segment by segment, and returns it. Its first
/// `knownLength` bytes are taken on trust.
std::string ConsumeFilePath(std::string_view& text, size_t knownLength, Disk disk) {
    const std::string_view whole = text;
    std::string_view path = whole.substr(0, knownLength);
    std::string_view addedExtension;
    // For "maps/town:2000", where the disk has "maps" and "maps/town.qxb", the first round accepts
    // "maps" and the second "maps/town" with ".qxb" added. That ends the loop, ":2000" stays in
    // the text, and "maps/town.qxb" is returned.
    while (path.size() < whole.size() && addedExtension.empty()) {
        // The search starts one past the accepted path, to step over the separator that ended it.
        const std::string_view longer = whole.substr(0, whole.find_first_of(":#?/\\", path.size() + 1));
        if (const std::optional<std::string_view> extension = FileExtensionOnDisk(longer, disk)) {
            path = longer;
            addedExtension = *extension;
        } else {
            // What follows a world or a script is addressed to it; what follows a folder is a file yet to be made.
            const bool goesOn = !path.empty() && !ExtCmp(path, ".qxb|.qxs");
            // If only "docs" exists, "docs/new/a.txt?x" gives the path "docs/new/a.txt" and leaves
            // "?x". After "town.qxb", a following "/a" is left in the text instead.
            if (goesOn) path = whole.substr(0, whole.find_first_of(":#?", path.size()));
            break;
        }
    }
    text.remove_prefix(path.size());
    return StrCat(path, addedExtension);
}

void ReadFilePath(UrlParts& url, std::string_view& text, Disk disk) {
    const bool fromRoot = url.scheme == kFileScheme && IsPathSep(CharAt(text, 0));
    std::string path = ConsumeFilePath(text, fromRoot ? 1 : 0, disk);
    // The parts and the text are untouched here, so the caller can go on to read the same text as
    // a host.
    if (path.empty()) return;
    url.scheme = kFileScheme;
    url.kind = KindOfFile(path);
    url.host = std::move(path);
}

std::string_view ConsumeHost(std::string_view& text) {
    return ConsumeUntil(text, ":#?/");
}

void ReadPortAndRest(UrlParts& url, std::string_view text) {
    // A colon with nothing behind it gives a port that is there but empty, which differs from an
    // absent one.
    if (ConsumePrefix(text, ":")) url.port = ConsumeUntil(text, "#?/");
    if (!text.empty()) url.rest = text;
}

void ReadLocation(UrlParts& url, std::string_view text, Disk disk) {
    if (!url.scheme || url.kind == UrlKind::kFile) ReadFilePath(url, text, disk);
    if (!url.host) {
        const std::string_view host = ConsumeHost(text);
        // ":2000" means that port on this machine. A text that begins with "/", "?" or "#" leaves
        // the host absent.
        if (!host.empty() || text.starts_with(':')) url.host = host.empty() ? kThisMachine : host;
    }
    ReadPortAndRest(url, text);
}

void ReadKnownScheme(UrlParts& url, std::string_view& text) {
    for (const KnownScheme& scheme : kKnownSchemes) {
        if (!ConsumePrefixNoCase(text, scheme.prefix)) continue;
        url.scheme = scheme.name;
        url.kind = scheme.kind;
        return;
    }
}

/// An address for some other program is only cut after its scheme.
bool ReadForeignAddress(UrlParts& url, std::string_view text) {
    constexpr std::string_view kSchemeEnd = "://";
    if (ConsumePrefixNoCase(text, "mailto:")) {
        url.scheme = "mailto";
        url.host = text;
    } else if (const size_t end = text.find(kSchemeEnd); end != std::string_view::npos) {
        url.scheme = text.substr(0, end);
        url.host = text.substr(end + kSchemeEnd.size());
    }
    return url.scheme.has_value();
}

enum class BareNames : bool { kRefused, kAccepted };

/// Takes a text that had no scheme and named no file as the address of a world.
bool AssumeWorldLink(UrlParts& url, BareNames bareNames) {
    // Text that left neither a host nor a rest, such as an empty one, names nothing. A rest
    // without a host is accepted even when bare names are refused.
    if (!url.host && !url.rest) return false;
    if (url.host && !url.port) {
        if (std::ranges::all_of(*url.host, IsAsciiDigit)) {
            // A host made of digits is really a port: "2000" becomes port 2000 on localhost. The
            // exchange moves the digits over and fills the host in one step.
            url.port = std::exchange(url.host, kThisMachine);
        } else if (bareNames == BareNames::kRefused) {
            return false;
        }
    }
    url.scheme = kWorldScheme;
    url.kind = UrlKind::kWorldLink;
    return true;
}

// The path, query, fragment and parameter lists are not touched here.
void ForgetLocation(UrlParts& url) {
    url.scheme = url.host = url.port = url.rest = std::nullopt;
    url.kind = UrlKind::kOther;
}

/// `source` is a copy, since the caller's may be one of the pieces.
bool ParseUrlText(UrlParts& url, const std::string source, BareNames bareNames, Disk disk) {
    ForgetLocation(url);
    std::string_view text = source;
    ReadKnownScheme(url, text);
    // An address for another program returns here, before the disk is asked about anything.
    if (!url.scheme && ReadForeignAddress(url, text)) return true;
    ReadLocation(url, text, disk);
    // A false result does not clear the pieces: after a refused "hello" the host still holds that
    // name.
    return url.scheme || AssumeWorldLink(url, bareNames);
}

// A piece that is there but empty gives the bare mark, while an absent one gives nothing, so "/a?"
// and "/a" stay distinct.
std::string Marked(std::string_view mark, const UrlParts::Piece& piece) {
    return piece ? StrCat(mark, *piece) : "";
}

UrlParts SplitRest(std::string_view rest) {
    UrlParts url{.rest = std::string(rest)};
    url.SplitQuery();
    return url;
}

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    return std::ranges::any_of(prefixes, [text](std::string_view prefix) { return text.starts_with(prefix); });
}

}  // namespace

bool UrlParts::Parse(std::string_view text) {
    return ParseUrlText(*this, std::string(text), BareNames::kAccepted, Disk::kAsked);
}

bool UrlParts::ParseStrict(std::string_view text) {
    return ParseUrlText(*this, std::string(text), BareNames::kRefused, Disk::kAsked);
}

bool UrlParts::ParseStrictWithoutDisk(std::string_view text) {
    return ParseUrlText(*this, std::string(text), BareNames::kRefused, Disk::kUnasked);
}

bool UrlParts::ParseHttp(std::string_view address) {
    // The copy is needed because the address may be a view of one of the pieces forgotten below.
    // They are forgotten only after the scheme has matched, so a refused address changes nothing.
    const std::string source(address);
    std::string_view text = source;
    const bool secure = ConsumePrefixNoCase(text, "https://");
    if (!secure && !ConsumePrefixNoCase(text, "http://")) return false;
    ForgetLocation(*this);
    scheme = secure ? "https" : "http";
    host = ConsumeHost(text);
    ReadPortAndRest(*this, text);
    return true;
}

bool UrlParts::SplitQuery() {
    if (!rest) return false;
    std::string_view text = *rest;
    if (ConsumePrefix(text, "/")) path = ConsumeUntil(text, "?#");
    // "/a#b##c" gives path a, query b and fragment c. In "/a##c" the double mark stops the query
    // from being read, so c is the fragment.
    if (ConsumePrefix(text, "?") || (!text.starts_with("##") && ConsumePrefix(text, "#")))
        query = ConsumeUntil(text, "#");
    if (!ConsumeWhile(text, [](char c) { return c == '#'; }).empty()) fragment = text;
    return true;
}

bool UrlParts::ParseQueryParams() {
    return query && queryParams.ParseParamStr(*query) > 0;
}

bool UrlParts::ParseFragmentParams() {
    return fragment && fragmentParams.ParseParamStr(*fragment) > 0;
}

UrlParts UrlParts::Clone() const {
    // The values follow the order of the members in the struct, so a member added among them must
    // be added here too.
    return {scheme, host, port, rest, kind, path, query, fragment};
}

std::string UrlParts::BuildPath() const {
    return StrCat("/", path.value_or(""), Marked("?", query));
}

std::string UrlParts::ComposeRest() const {
    // While the rest is there it wins, so a change to the path, query or fragment shows only after
    // the rest is reset. The fragment is written with "##" because a single "#" without a query
    // would be read back as one.
    return rest ? *rest : StrCat(Marked("/", path), Marked("?", query), Marked("##", fragment));
}

std::string UrlParts::ToString() const {
    return ComposeUrl(scheme.value_or(""), host.value_or(""), port, ComposeRest());
}

std::string ComposeUrl(std::string_view scheme, std::string_view host, std::optional<std::string_view> port,
                       std::string_view rest) {
    return StrCat(scheme, scheme.empty() ? "" : "://", host, port ? ":" : "", port.value_or(""), rest);
}

std::string MergeUrlRest(std::string_view first, std::string_view second) {
    UrlParts merged = SplitRest(first);
    const UrlParts added = SplitRest(second);
    if (added.path) {
        std::string folder = merged.path.value_or("");
        // A path of slashes alone finds nothing, and npos + 1 wraps to 0, so the whole text is
        // erased.
        folder.erase(folder.find_last_not_of('/') + 1);
        // "/a/?q" merged with "/b?r" has its folder cut to "a" and gives "/a/b?q".
        merged.path = folder.empty() ? *added.path : StrCat(folder, "/", *added.path);
    }
    if (!merged.query) merged.query = added.query;
    // Without this, ComposeRest would return the first rest unchanged.
    merged.rest.reset();
    return merged.ComposeRest();
}

bool IsConnectUrl(std::string_view text) {
    return StartsWithAny(text, {"orvak://", "telnet:", "irc:"});
}

bool IsBrowserUrl(std::string_view text) {
    return StartsWithAny(text, {"http:", "https:", "file:", "mailto:"});
}

}  // namespace orvak
