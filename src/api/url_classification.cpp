// What `OrvakLib` can tell from an address.

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "api/orvak_lib.h"
#include "utils/addresses/url_parts.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/settings/settings.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

/// The hub's name for a running world.
constexpr std::string_view kWorldNamePrefix = "ORVAK.world.";

// The inherited pieces are already constructed when the initializer of `isValid` runs, so `Parse`
// can fill them there. Empty text never reaches `Parse`, while `SplitQuery` runs whether or not
// parsing succeeded.
class Address : public UrlParts {
public:
    explicit Address(std::string_view url) : isValid(!url.empty() && Parse(url)) { SplitQuery(); }

    bool Is(UrlKind wanted) const { return isValid && kind == wanted; }
    // Does not consult `isValid`: a port alone is enough, and the prefix is compared without
    // regard to case.
    bool IsRemote() const { return port || StartsWithNoCase(host.value_or(""), kWorldNamePrefix); }
    bool AsksForWebPage() const { return FragmentIsOneOf({"info", "hub", "live"}); }
    bool AsksForLocalCopy() const { return FragmentIsOneOf({"local", "local_update"}); }

    bool FragmentIsOneOf(std::initializer_list<std::string_view> words) const {
        // Without a fragment no word matches, so a caller that negates the answer gets true for a
        // plain address.
        return fragment && std::ranges::any_of(words, [this](auto word) { return EqualsNoCase(*fragment, word); });
    }

    const bool isValid;
};

// The hub path is the name of a setting whose value is a parameter string. Nothing is found when
// that string is empty, when `installing` is nonzero, or when the path built from the record is
// not a file on disk.
std::optional<std::string> FindInstalledFile(std::string_view hubPath) {
    QueryParams record;
    if (record.ParseParamStr(GetConfig(hubPath, {}, ConfigSetEnum::kMyHub)) == 0) return std::nullopt;
    if (record.GetIntParam("installing") != 0) return std::nullopt;
    std::string path;
    BuildHubFilePath(record.GetParam("type"), record.GetParam("hubpath"), record.GetParam("file"), path);
    return IsFile(path) ? std::optional(path) : std::nullopt;
}

}  // namespace

bool OrvakLib::IsRemoteUrl(std::string_view url) {
    return Address(url).IsRemote();
}

bool OrvakLib::IsWebRedirectUrl(std::string_view url) {
    const Address address(url);
    return address.Is(UrlKind::kOther) || (address.Is(UrlKind::kWorldLink) && address.AsksForWebPage());
}

bool OrvakLib::NeedsLoginUrl(std::string_view url) {
    const Address address(url);
    // A remote world needs a login even for a web page: a world link with a port and the fragment
    // "info" gives true, the same link without port or prefix gives false.
    if (address.Is(UrlKind::kWorldLink)) return address.IsRemote() || !address.AsksForWebPage();
    return address.Is(UrlKind::kWorldFile);
}

bool OrvakLib::NeedsLookup(std::string_view url) {
    const Address address(url);
    if (!address.Is(UrlKind::kWorldLink) || address.port || !address.rest) return false;
    // "live" is missing from this list, so such a link needs a lookup although `IsWebRedirectUrl`
    // accepts it too.
    return address.AsksForLocalCopy() ? !IsInstalledHubUrl(url) : !address.FragmentIsOneOf({"info", "hub"});
}

bool OrvakLib::IsInstalledHubUrl(std::string_view url, std::string* path) {
    const Address address(url);
    if (address.port || (address.rest && !address.AsksForLocalCopy())) return false;

    std::optional<std::string> found;
    if (address.Is(UrlKind::kFile) || address.Is(UrlKind::kWorldFile)) {
        // The address itself is the answer here; whether the file exists is not checked.
        found = url;
    } else if (address.Is(UrlKind::kWorldLink) && address.host) {
        found = FindInstalledFile(*address.host);
    }
    // `path` may be null, and keeps its old value when nothing is found.
    if (found && path) *path = *found;
    return found.has_value();
}

bool OrvakLib::UrlIsServer(std::string_view url) {
    const Address address(url);
    if (url.empty() || address.port) return false;
    switch (address.kind) {
        case UrlKind::kOther:
        case UrlKind::kClientLink: return true;
        case UrlKind::kWorldLink:
        case UrlKind::kWorldFile:
        case UrlKind::kTelnet:
        case UrlKind::kIrc:
        // Fails only for an address that has a rest but no host.
        case UrlKind::kScriptFile: return address.host || !address.rest;
        case UrlKind::kFile: return address.host && ExtCmp(*address.host, ".qxe|.qxb|.qxs");
        case UrlKind::kResourceFile: return false;
    }
    return false;
}

bool OrvakLib::ParseUrl(std::string_view url, QXString* scheme, QXString* host, QXString* port, QXString* path,
                        QXString* query, QXString* fragment) {
    UrlParts parts;
    if (url.empty() || (!parts.ParseHttp(url) && !parts.Parse(url))) return false;
    parts.SplitQuery();
    const auto give = [](QXString* out, const UrlParts::Piece& piece) {
        // A missing piece becomes empty text, so the caller cannot tell it from an empty one. When
        // parsing fails, no output is touched.
        if (out) *out = piece.value_or("").c_str();
    };
    give(scheme, parts.scheme);
    give(host, parts.host);
    give(port, parts.port);
    give(path, parts.path);
    give(query, parts.query);
    give(fragment, parts.fragment);
    return true;
}

}  // namespace orvak
