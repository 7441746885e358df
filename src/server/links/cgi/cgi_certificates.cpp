#include "server/links/cgi/cgi_certificates.h"

#include <memory>

#include "server/links/cgi/cgi_cert_record.h"
#include "server/links/cgi/cgi_request.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/hosting/server_log.h"
#include "utils/addresses/query_params.h"
#include "utils/settings/settings.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kCertificateName = "orvakcert";
constexpr std::string_view kSecondCertificateName = "sorvakcert";
constexpr std::string_view kExpiryName = "orvakcertexp";
constexpr std::string_view kExpired = "Sat, 01-01-2000 00:00:00 GMT";
constexpr size_t kLongestKey = 30;
constexpr size_t kLongestGender = 19;
constexpr size_t kLongestExpiry = 50;
constexpr char kLocalMark = 'L';

constexpr std::string_view kLoginPageSetting = "cgi_login_page";
constexpr std::string_view kCookieDomainSetting = "cgi_cookie_domain";
constexpr std::string_view kDefaultLoginPage = "https://hub.orvak.example/login";
constexpr std::string_view kDefaultCookieDomain = ".orvak.example";

/// No text from the request may end a header line or add an attribute to one.
bool IsSafeHeaderText(std::string_view text) {
    return std::ranges::none_of(text,
                                [](char c) { return c == ';' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

/// A text from the request as it may stand inside a link and a script's quoted text.
std::optional<std::string> SafeUrlPart(std::string_view text) {
    if (!IsSafeHeaderText(text)) return std::nullopt;
    std::string safe;
    for (const char c : text) {
        if (IsAsciiAlnum(c) || std::string_view("/:.-_~%@!$&()*+,=").find(c) != std::string_view::npos) {
            safe += c;
        } else {
            safe += StrFormat("%%%02X", static_cast<unsigned char>(c));
        }
    }
    return safe;
}

std::string UrlEncoded(std::string_view text) {
    return StringEditor().AddUrlEncoded(text).DetachStr();
}

size_t CountDots(std::string_view text) {
    return static_cast<size_t>(std::ranges::count(text, '.'));
}

std::string DomainAttribute(std::string_view domain) {
    return CountDots(domain) >= 2 ? StrCat("domain=", domain, "; ") : "";
}

void WriteRedirectPage(const CgiOutput& output, std::string_view target, std::string_view label, bool useScript) {
    output("Expires: 0\n");
    output("Cache-Control: private\n");
    output("Cache-Control: no-cache\n");
    output("Pragma: no-cache\n");
    output("Content-type: text/html\n\n<html><body>");
    if (useScript) {
        output(StrCat("<script>location.replace('", target, "')</script>\n"));
        output(StrCat("<noscript><a href=", target, ";noscript=1>Proceed</a> to ", label,
                      ".  (Turn on Java Script to bypass this step in the future.)</noscript>\n"));
    } else {
        output(StrCat("<a href=", target, ";noscript=1>Proceed</a> to ", label, ".\n"));
    }
    if (target.starts_with("https:")) {
        output(StrCat("<noscript>If your browser does not support the https protocol, you may go <a href=http:",
                      target.substr(6), ";noscript=1>here</a>.</noscript>\n"));
    }
    output("</body></html>\n");
}

/// The page that the visitor asked for, or nothing when the request names it in a way that cannot be written safely.
std::optional<std::string> CurrentPage() {
    const std::string port = GetEnvText("SERVER_PORT");
    const bool isSecure = port == "443";
    const std::optional<std::string> host = SafeUrlPart(GetEnvText("SERVER_NAME"));
    const std::optional<std::string> script = SafeUrlPart(GetEnvText("SCRIPT_NAME"));
    const std::optional<std::string> path = SafeUrlPart(GetEnvText("PATH_INFO"));
    const std::optional<std::string> safePort = SafeUrlPart(port);
    if (!host || !script || !path || !safePort) return std::nullopt;
    std::string page = StrCat(isSecure ? "https://" : "http://", *host);
    if (!port.empty() && port != "80" && port != "443") page += ":" + *safePort;
    page += *script + *path;
    if (const std::string query = GetEnvText("QUERY_STRING"); !query.empty()) page += UrlEncoded("?" + query);
    return page;
}

/// One check, alive until its answer has been given.
struct CgiCertCheckState {
    CgiCertCallback answer;
    CgiOutput output;
    std::string domain;
    std::string certificate;
    std::string expiry;
    bool fromQuery = false;
    bool notLocalCookie = false;
    bool quiet = false;
    bool filesOpen = false;
    bool done = false;
    std::optional<std::string> key;
    std::optional<std::string> gender;

    void SetCertCookie() const {
        const std::string attributes = DomainAttribute(domain);
        const std::string_view date = certificate.empty() ? kExpired : std::string_view(expiry);
        const std::string expires = date.empty() ? "" : StrCat("expires=", date, "; ");
        output(StrCat("Set-cookie: ", kCertificateName, "=", certificate, "; ", expires, attributes, "path=/\n"));
        if (certificate.empty()) {
            output(StrCat("Set-cookie: ", kSecondCertificateName, "=; ", expires, attributes, "path=/\n"));
        }
    }

    void Reject(bool useScript) {
        certificate.clear();
        expiry.clear();
        SetCertCookie();
        if (!quiet) RedirectToLogin(output, std::nullopt, useScript);
    }

    /// "key" and "gender" of a parameter text; false when it has no key.
    bool TakeIdentity(std::string_view text) {
        QueryParams identity;
        if (identity.ParseParamStr(text) == 0) return false;
        const std::string_view named = identity.GetParam("key");
        if (named.empty()) return false;
        key = std::string(named.substr(0, kLongestKey));
        if (const auto sex = identity.FindParam("gender")) gender = std::string(sex->substr(0, kLongestGender));
        return true;
    }

    void Finish() {
        if (std::exchange(filesOpen, false)) CertFiles().Close();
        if (std::exchange(done, true)) return;
        answer(key ? std::optional<std::string_view>(*key) : std::nullopt,
               gender ? std::optional<std::string_view>(*gender) : std::nullopt);
    }

    void CreateLocalCertificate() {
        DBFile& records = CertFiles().records;
        const bool locked = records.Lock();
        if (locked) {
            CgiCertRecord sizing;
            records.CheckLength(sizing, true);
        }
        if (locked && domain != HomeCookieDomain()) {
            std::string text = StrCat("key=", UrlEncoded(*key));
            if (gender) text += StrCat(";gender=", *gender);
            text += StrCat(";domain=", UrlEncoded(domain));
            if (const std::optional<std::string> local = StoreLocalCert(text)) certificate = *local;
        }
        SetCertCookie();
        if (locked) records.Unlock();
        Finish();
    }

    void HubAnswered(int8_t status, std::string_view text) {
        if (status > 0 && TakeIdentity(text)) return CreateLocalCertificate();
        key.reset();
        gender.reset();
        Reject(notLocalCookie);
        Finish();
    }

    /// A local certificate counts only for the domain that it was made for.
    void CheckLocal() {
        const std::optional<std::string> text = VerifyLocalCert(certificate);
        QueryParams stored;
        if (text) stored.ParseParamStr(*text);
        if (text && stored.GetParam("domain") == domain && TakeIdentity(*text)) return Finish();
        if (text && stored.GetParam("key").empty()) {
            ServerLogPrintf("Invalid orvakcert key data (%s)\n", text->c_str());
        }
        key.reset();
        gender.reset();
        Reject(true);
        Finish();
    }
};

/// The certificate of the request: in the query, else in a cookie.
void FindCertificate(CgiCertCheckState& check) {
    QueryParams query;
    query.ParseParamStr(GetEnvText("QUERY_STRING"));
    if (const std::string_view given = query.GetParam(kCertificateName); !given.empty()) {
        check.certificate = given;
        check.fromQuery = true;
        const std::string_view expiry = query.GetParam(kExpiryName);
        if (IsSafeHeaderText(expiry)) check.expiry = expiry.substr(0, kLongestExpiry);
        return;
    }
    QueryParams cookies;
    cookies.ParseCookieStr(GetEnvText("HTTP_COOKIE"));
    std::string_view given = cookies.GetParam(kCertificateName);
    if (given.empty()) given = cookies.GetParam(kSecondCertificateName);
    check.certificate = given;
    check.notLocalCookie = !given.empty() && given.front() != kLocalMark;
}

void CgiCertLogin(const std::shared_ptr<CgiCertCheckState>& check) {
    if (check->certificate.empty()) {
        if (const std::string user = GetEnvText("REMOTE_USER"); !user.empty()) {
            check->key = user;
            return check->Finish();
        }
        FindCertificate(*check);
        if (check->certificate.empty()) {
            if (!check->quiet) RedirectToLogin(check->output, std::nullopt, true);
            return check->Finish();
        }
    }
    // A certificate that could break out of its cookie is nobody's.
    if (!IsSafeHeaderText(check->certificate)) {
        check->certificate.clear();
        if (!check->quiet) RedirectToLogin(check->output, std::nullopt, true);
        return check->Finish();
    }
    if (check->domain.empty()) check->domain = CertificationDomain(std::nullopt);
    if (check->domain.empty()) {
        ServerLogPrintf("Unable to determine certification domain\n");
        return check->Finish();
    }
    if (!CertFiles().Open()) return check->Finish();
    check->filesOpen = true;
    if (check->certificate.front() == kLocalMark) return check->CheckLocal();
    HubCheckWebCertificate(check->certificate, check->domain,
                           [check](int8_t status, std::string_view text) { check->HubAnswered(status, text); });
}

}  // namespace

std::string LoginPageAddress() {
    return GetConfig(kLoginPageSetting, kDefaultLoginPage, ConfigSetEnum::kHub);
}

std::string HomeCookieDomain() {
    return GetConfig(kCookieDomainSetting, kDefaultCookieDomain, ConfigSetEnum::kHub);
}

std::string CertificationDomain(std::optional<std::string_view> hostName) {
    const std::string host = AsciiLowered(hostName ? std::string(*hostName) : GetEnvText("SERVER_NAME"));
    // The domain goes into the cookies' header lines, and a host name may come from the visitor's request.
    if (!IsSafeHeaderText(host)) return "";
    const std::string home = HomeCookieDomain();
    if (host.ends_with(home) || host == std::string_view(home).substr(1)) return home;
    return host;
}

void CgiCertCheck(CgiCertCallback answer, CgiOutput output, std::optional<std::string_view> domain,
                  std::optional<std::string_view> certificate, bool quiet) {
    auto check = std::make_shared<CgiCertCheckState>();
    check->answer = std::move(answer);
    check->output = std::move(output);
    check->domain = domain.value_or("");
    check->certificate = certificate.value_or("");
    check->quiet = quiet;
    CgiCertLogin(check);
}

void RedirectToLogin(const CgiOutput& output, std::optional<std::string_view> returnAddress, bool useScript) {
    std::string target = LoginPageAddress() + "?login=1;url=";
    if (returnAddress) {
        target += UrlEncoded(*returnAddress);
    } else if (const std::optional<std::string> page = CurrentPage()) {
        target += *page;
    }
    WriteRedirectPage(output, target, "login", useScript);
}

void CgiLogout(const CgiOutput& output, std::optional<std::string_view> returnAddress, bool reroute,
               std::optional<std::string_view> domain) {
    const std::string where = domain ? std::string(*domain) : CertificationDomain(std::nullopt);
    if (!where.empty()) {
        for (const std::string_view name : {kCertificateName, kSecondCertificateName}) {
            output(StrCat("Set-cookie: ", name, "=; expires=", kExpired, "; ", DomainAttribute(where), "path=/\n"));
        }
    }
    QueryParams cookies;
    cookies.ParseCookieStr(GetEnvText("HTTP_COOKIE"));
    std::string_view shown = cookies.GetParam(kCertificateName);
    if (shown.empty()) shown = cookies.GetParam(kSecondCertificateName);
    if (!shown.empty() && CertFiles().Open()) {
        RevokeLocalCert(shown);
        CertFiles().Close();
    }
    std::string target = LoginPageAddress() + (returnAddress ? "?login=0" : "?login=1");
    if (returnAddress) {
        target += ";url=" + UrlEncoded(*returnAddress);
        if (reroute) target += ";auto_reroute=1";
    }
    WriteRedirectPage(output, target, "logout", true);
}

}  // namespace orvak::server
