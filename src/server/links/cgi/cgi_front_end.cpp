#include "server/links/cgi/cgi_front_end.h"

#include <functional>
#include <memory>

#include "platform/io/stop_request.h"
#include "platform/io/timed_input.h"
#include "server/builtins/lists/parameter_lists.h"
#include "server/links/cgi/cgi_certificates.h"
#include "server/links/cgi/cgi_link.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/cgi_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/players/logins/login.h"
#include "utils/addresses/query_params.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/paths.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

constexpr std::string_view kCgiType = "/CGI";
constexpr std::string_view kCertificateName = "orvakcert";
constexpr std::string_view kCertificateExpiryName = "orvakcertexp";
constexpr std::string_view kCookiesVar = "cookies";

struct CgiState {
    std::unique_ptr<CgiLink> link;
    bool authenticationRequired = false;
} state;

void Abort() {
    InternalBugPrinter("Aborting CGI\n");
    HostCgiPuts("Status: 400 Bad Request\n");
    HostCgiPuts("Content-type: text/plain\n\n");
    HostCgiPuts("Malformed HTTP request.\n");
    RequestWorldShutdown();
}

/// The visitor's own address, so that bans of addresses hold for it.
void SetCgiClientAddress(ServerClient& client) {
    client.address = GetEnvText("REMOTE_ADDR");
}

OwnedValue CgiObject() {
    const StringId path = FindStringId(kCgiType);
    const Value type = path == kNoId ? kNullValue : TypePathToValue(path);
    return type.IsNull() ? OwnedValue() : CreateInstance(kNullValue, type);
}

/// A list's value for a value of the request as it stands there, still encoded. Adds no reference.
using ValueOfEncoded = std::function<Value(std::string_view encoded)>;

/// The request's pairs as a list, but for the certificate, whose presence the result tells.
bool FillList(Value list, std::string_view text, ParamSyntax syntax, bool emptyCertificateCounts,
              const ValueOfEncoded& valueOf) {
    bool hasCertificate = false;
    ForEachEncodedParam(text, syntax, [&](std::string_view encodedName, std::string_view encodedValue) {
        const OwnedValue name(InternDecodedParam(encodedName));
        const std::string_view nameText = StringText(IdIfType(name.Get(), ValueTag::kString));
        if (nameText == kCertificateName) {
            hasCertificate |= emptyCertificateCounts || !UrlDecodeParam(encodedValue).empty();
            return;
        }
        if ((emptyCertificateCounts && nameText == kCertificateExpiryName) || nameText.empty()) return;
        const OwnedValue value(valueOf(encodedValue));
        ListAddAssoc(list, name.Get(), value.Get());
    });
    return hasCertificate;
}

/// Sets the object's var to a list of the pairs, and tells whether a certificate came among them.
bool StoreRequestList(Value object, StringId var, std::string_view text, ParamSyntax syntax,
                      bool emptyCertificateCounts, const ValueOfEncoded& valueOf) {
    const OwnedValue list = NewList();
    const bool hasCertificate = FillList(list.Get(), text, syntax, emptyCertificateCounts, valueOf);
    if (ValueIsTrue(object)) SetObjVar(object, var, list.Get());
    return hasCertificate;
}

/// The parameter text as the world holds it, the visitor's topic, and the text that its pairs are read from: the
/// topic's own where the topic took the request's bytes over, so that a long value at its end can share them, or else
/// the request's bytes as they came.
class RequestParams {
public:
    explicit RequestParams(StringBuffer text) : bytes(std::move(text)) {
        if (!bytes.IsEmpty()) topic = OwnedValue(MakeStringValue(InternString(bytes)));
    }

    const OwnedValue& Topic() const { return topic; }
    std::string_view Pairs() const { return IsTopicsOwn() ? StringText(topic->datum) : bytes.View(); }

    /// One of the values among the pairs, decoded.
    Value ValueOf(std::string_view encoded) const {
        return IsTopicsOwn() ? InternDecodedParamOf(topic->datum, encoded) : InternDecodedParam(encoded);
    }

private:
    bool IsTopicsOwn() const { return bytes.IsEmpty() && !topic->IsNull(); }

    StringBuffer bytes;  ///< What the topic did not take over.
    OwnedValue topic;
};

/// The visitor's topic, and the object's cookies and parameters; true when a certificate came among them. The request's
/// bytes that the topic did not take over are gone when it returns.
bool StoreRequestTexts(Value cgiObject, CgiRequest& request, OwnedValue& topic) {
    const RequestParams params(request.TakeParamText());
    topic = params.Topic();
    const bool certificateGiven = StoreRequestList(cgiObject, InternString(kCookiesVar), request.CookieText(),
                                                   ParamSyntax::kCookie, false, InternDecodedParam);
    return StoreRequestList(cgiObject, FixedName::kParams, params.Pairs(), ParamSyntax::kQuery, true,
                            [&](std::string_view encoded) { return params.ValueOf(encoded); }) ||
           certificateGiven;
}

void CgiCertAnswer(ClientTicket ticket, std::optional<std::string_view> key, std::optional<std::string_view> gender) {
    ServerClient* client = ticket.Find();
    // Without a key the certificate code has answered the visitor already.
    if (!client || (!key && state.authenticationRequired)) return RequestWorldShutdown();
    LoginCgiClient(client->index, key.value_or(""), gender.value_or(""));
}

void Authenticate(ServerClient& client, std::string_view remoteUser, bool certificateGiven) {
    if (!remoteUser.empty()) return LoginCgiClient(client.index, remoteUser, "");
    const bool required = ValueIsTrue(GetVarValueQuiet(client.cgiObject.Get(), FixedName::kAuthenticate));
    if (!required && !certificateGiven) return LoginCgiClient(client.index, "", "");
    state.authenticationRequired = required;
    CgiCertCheck(
        [ticket = ClientTicket(client)](std::optional<std::string_view> key, std::optional<std::string_view> gender) {
            CgiCertAnswer(ticket, key, gender);
        },
        HostCgiPuts, std::nullopt, std::nullopt, !required);
}

}  // namespace

std::optional<std::string> WorldCgiRequest::StoreUpload(std::FILE* file, std::string_view fileName, std::string_view) {
    const std::string_view baseName = GetFileName(fileName);
    std::fseek(file, 0, SEEK_END);
    const bool isEmpty = std::ftell(file) == 0;
    std::rewind(file);
    if (baseName.empty() && isEmpty) return "";

    Cache& cache = world.resources->DynamicCache();
    const RscType type = GetRscTypeByExt(baseName);
    const std::optional<uint32_t> crc = cache.AddFile(file, baseName, type);
    if (!crc) {
        ServerLogPrintf("ORVAK Error: failed to add upload (%s) to %s\n", std::string(baseName).c_str(),
                        cache.DisplayName());
        return std::nullopt;
    }
    const RscId id = world.resources->GetId(CacheFile{*crc, type});
    if (id == kNoRscId) return std::nullopt;
    cache.TouchByCrc(*crc, false);
    return StrFormat("[0x%x]", static_cast<uint32_t>(TagToByte(ValueTag::kResource)) << 24 | id);
}

/// Says why a body did not come whole, when it was not the web server's doing.
void ReportCutBody(std::chrono::seconds bound) {
    const std::string why = platform::StopRequestTime()
                                ? std::string("the server was asked to end")
                                : StrFormat("it took more than %lld seconds", static_cast<long long>(bound.count()));
    const std::string text = StrFormat("CGI Error: the posted data did not come whole: %s.\n", why.c_str());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void RunCgiRequest(int input, std::chrono::seconds bound) {
    WorldCgiRequest request;
    state.link = std::make_unique<CgiLink>();
    const ClientId index = state.link->index = AddServerClient(*state.link);
    ServerClient* client = GetServerClient(index);
    if (!client) return Abort();
    client->kindBits.Set(ConnectionKind::kCgi);
    SetCgiClientAddress(*client);

    const platform::TimedInput body(input, std::chrono::steady_clock::now() + bound);
    if (!body.Stream() || !request.ReadRequest(body.Stream())) {
        if (body.IsCutShort()) ReportCutBody(bound);
        return Abort();
    }
    const std::string remoteUser = request.RemoteUser();
    client = GetServerClient(index);
    if (!client) return Abort();
    client->loginState = LoginState::kCgiRequest;

    const ClientTicket ticket(*client);
    OwnedValue object = CgiObject();
    if (!(client = ticket.Find())) return Abort();
    client->cgiObject = std::move(object);
    if (Datum* datum = GetDatum(IdIfType(client->cgiObject.Get(), ValueTag::kDatum))) {
        datum->flags.Set(TypeFlag::kCgiRequest);
    }

    OwnedValue topic;
    const bool certificateGiven = StoreRequestTexts(client->cgiObject.Get(), request, topic);
    if (!(client = ticket.Find())) return Abort();
    client->connectTopic = std::move(topic);
    Authenticate(*client, remoteUser, certificateGiven);
}

void CgiLoginRedirect(std::string_view returnAddress) {
    if (!hosting.cgi) return;
    RedirectToLogin(HostCgiPuts, returnAddress.empty() ? std::nullopt : std::optional(returnAddress), true);
}

void CgiLogoutVisitor(std::string_view returnAddress) {
    if (!hosting.cgi) return;
    CgiLogout(HostCgiPuts, returnAddress.empty() ? std::nullopt : std::optional(returnAddress), !returnAddress.empty(),
              std::nullopt);
}

void EndCgiRequest() {
    state = {};
}

}  // namespace orvak::server
