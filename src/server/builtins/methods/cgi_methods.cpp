// The methods of the object through which a CGI world sees its request: the visitor's login and logout.

#include "server/builtins/method_table.h"
#include "server/model/hosting/cgi_calls.h"
#include "server/players/clients/client_table.h"

namespace orvak::server {
namespace {

/// Only a visitor who is there can be sent on.
bool UsrHasClient(const MethodCall& call) {
    const Mob* mob = GetMob(IdIfType(call.Usr(), ValueTag::kMob));
    return mob && GetServerClient(mob->client);
}

OwnedValue Login(MethodCall& call) {
    if (UsrHasClient(call)) CgiLoginRedirect(call.Text(0));
    return {};
}

OwnedValue Logout(MethodCall& call) {
    if (UsrHasClient(call)) CgiLogoutVisitor(call.Text(0));
    return {};
}

}  // namespace

MethodRows CgiMethods() {
    static constexpr BuiltinMethod kMethods[] = {
        {FixedName::kLogin, Receiver::kDatum, Login, Takes::kPlainArguments, 0, TypeFlag::kCgiRequest},
        {FixedName::kLogout, Receiver::kDatum, Logout, Takes::kPlainArguments, 0, TypeFlag::kCgiRequest},
    };
    return kMethods;
}

}  // namespace orvak::server
