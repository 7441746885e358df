#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/addresses/query_params.h"

namespace orvak {

enum class UrlKind : uint32_t {
    kOther = 0,  ///< Mail, the web, any unknown scheme, or nothing parsed.
    kWorldLink = 1,
    kWorldFile = 2,
    kFile = 3,
    kTelnet = 4,
    kIrc = 5,
    kScriptFile = 6,
    kClientLink = 7,
    kResourceFile = 8,
};

/// Anything that a user, a script or a peer names to be opened, taken apart. A piece may be absent, or there and empty.
struct UrlParts {
    using Piece = std::optional<std::string>;

    Piece scheme;
    Piece host;  ///< Or a hub path, or a file's path; for an unknown scheme, all that follows it.
    Piece port;
    Piece rest;  ///< What follows the host and port, from its "/", "?" or "#" on.
    UrlKind kind = UrlKind::kOther;

    // The pieces of `rest`, each without its mark.
    Piece path;
    Piece query;
    Piece fragment;

    QueryParams queryParams;
    QueryParams fragmentParams;

    /// Sets the scheme, host, port, rest and kind. A text without a scheme is first tried as the path of a file, where
    /// ".qxs" or ".qxb" may be left off, so the answer depends on the disk. Failing that it names a world.
    [[nodiscard]] bool Parse(std::string_view text);
    /// The same, but false for a bare name with no port that is no file.
    [[nodiscard]] bool ParseStrict(std::string_view text);
    /// `ParseStrict` as though the disk held no file, for the text of someone who is not to learn what it holds. It
    /// reads the text once, however many segments its path has.
    [[nodiscard]] bool ParseStrictWithoutDisk(std::string_view text);
    /// For "http://" and "https://" only, which `Parse` leaves whole.
    [[nodiscard]] bool ParseHttp(std::string_view text);

    /// Sets those of the path, query and fragment that `rest` has; false when there is no rest. A fragment follows
    /// "##", or a "#" after a query. Any other "#" begins the query.
    bool SplitQuery();
    /// Both append to their list, and tell whether there was any pair.
    bool ParseQueryParams();
    bool ParseFragmentParams();

    /// A copy without the parameter lists.
    UrlParts Clone() const;

    /// "/path?query", for a request line.
    std::string BuildPath() const;
    /// `rest`, or else the same made from its pieces.
    std::string ComposeRest() const;
    std::string ToString() const;
};

/// A piece that is there and not empty.
inline bool HasText(const UrlParts::Piece& piece) {
    return piece && !piece->empty();
}

/// "scheme://host:port" and the rest, each as far as it is there.
std::string ComposeUrl(std::string_view scheme, std::string_view host, std::optional<std::string_view> port,
                       std::string_view rest);

/// Joins the paths of two rests. The query is the first's, or else the second's; the fragment is the first's.
std::string MergeUrlRest(std::string_view first, std::string_view second);

/// Whether a link is one for the client to connect to, or one for the web browser. Letter case counts.
bool IsConnectUrl(std::string_view text);
bool IsBrowserUrl(std::string_view text);

}  // namespace orvak
