#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Who the visitor of a CGI world is. The hub certifies a user once and sends the browser back with its certificate;
// the world asks the hub about it once, then issues a short local certificate of its own, keeps the user under it in
// the record file "cgicert.db" and hands it to the browser in a cookie. Later visits show the local certificate, which
// the world checks itself. A local certificate that is guessed at is locked for a while. World thread only.

namespace orvak::server {

/// The answer of a check: the user's key and gender, or no key when the visitor is unknown or absent.
using CgiCertCallback =
    std::function<void(std::optional<std::string_view> key, std::optional<std::string_view> gender)>;

/// Where the page's headers and body go.
using CgiOutput = std::function<void(std::string_view)>;

/// Where the hub's login page lies, and the domain whose cookies its certificates come in. Settings of the
/// "cgi" set, with defaults of their own.
std::string LoginPageAddress();
std::string HomeCookieDomain();

/// Finds the visitor's certificate (the arguments, else the environment), checks it, and calls `answer` once, now or
/// after the hub has answered. Unless `quiet`, a visitor without a certificate is sent to the login page.
void CgiCertCheck(CgiCertCallback answer, CgiOutput output, std::optional<std::string_view> domain,
                  std::optional<std::string_view> certificate, bool quiet);

/// Writes a page that sends the browser to the hub's login page and back to `returnAddress`, or to this page.
void RedirectToLogin(const CgiOutput& output, std::optional<std::string_view> returnAddress, bool useScript);

/// Revokes the local certificate that the visitor shows, clears its cookies, and sends the browser to the logout.
void CgiLogout(const CgiOutput& output, std::optional<std::string_view> returnAddress, bool reroute,
               std::optional<std::string_view> domain);

/// The domain that certificates are kept for: the home cookie domain for its own hosts, else the host's name.
std::string CertificationDomain(std::optional<std::string_view> hostName);

}  // namespace orvak::server
