// What an address leads to: a world to connect to, a link inside the current world, or something for the front end.

#include <algorithm>

#include "api/zalk_client.h"
#include "client/commands/client_script.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "platform/files/file_system.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

constexpr std::string_view kProjectExtension = ".qxe";
constexpr std::string_view kWorldExtension = ".qxb";
constexpr std::string_view kResourceExtension = ".rsc";

bool LeadsToWorld(UrlKind kind) {
    switch (kind) {
        case UrlKind::kWorldLink:
        case UrlKind::kWorldFile:
        case UrlKind::kTelnet:
        case UrlKind::kIrc:
        case UrlKind::kScriptFile: return true;
        default: return false;
    }
}

/// Where a script file that came from a web browser's cache lies, which may be an old copy.
constexpr std::string_view kBrowserCacheFolders[] = {"Temporary Internet Files", "Content.IE"};

/// A script file names the world to go to with its URL setting: it is loaded as the client script, and its world
/// is followed. A script that names no world, a place that is none, or another script stops the chain.
void FollowScriptFile(ZalkClientCore& client, const UrlParts& script) {
    const std::string path = script.host.value_or("");
    const std::optional<std::string> named = LoadClientScript(client, path.c_str(), {}, false);
    if (!named) {
        ClientPrintf("Script '%s' does not contain a URL definition.\n", path.c_str());
        if (std::ranges::any_of(kBrowserCacheFolders,
                                [&](std::string_view folder) { return path.find(folder) != std::string::npos; })) {
            FrontEndPuts("Perhaps you need to delete temporary internet files in Internet Explorer?\n");
        }
        return client.connection.AbortFollow({});
    }
    UrlParts address;
    if (!address.Parse(*named) || !HasText(address.host)) {
        ClientPrintf("Invalid network address '%s' in script '%s'.\n", named->c_str(), path.c_str());
        return client.connection.AbortFollow({});
    }
    if (address.kind == UrlKind::kScriptFile) {
        ClientPrintf("Error: script '%s' attempted to execute another script '%s'\n", path.c_str(), named->c_str());
        return client.connection.AbortFollow({});
    }
    client.connection.FollowAddress(address);
}

}  // namespace

void ZalkClientCore::OpenClientUrl(std::string_view text, bool followed) {
    UrlParts address;
    if (!address.Parse(text)) {
        connection.EndConnectionWait(false);
        ClientPrintf("Invalid URL: '%s'.\n", std::string(text).c_str());
        return;
    }
    // A world's word may lead to worlds elsewhere and to web pages, and never runs or opens a file of this machine,
    // which may be one that a world has just handed over.
    if (!WorldMay(*this, AddressPower(address), text)) {
        connection.EndConnectionWait(false);
        return;
    }
    if (address.kind == UrlKind::kOther) return owner.OpenUrl_CIO(text);
    if (LeadsToWorld(address.kind)) {
        const bool hasPlace = HasText(address.host) || HasText(address.port);
        if (!hasPlace && HasText(address.rest)) {
            std::string path = address.rest.value_or("");
            if (path.starts_with('#') || path.starts_with('?')) path.erase(0, 1);
            if (console.State() == PromptState::kTelnet || console.State() == PromptState::kIrc) {
                connection.SendTextLine(path);
            } else {
                connection.Send(to_server::ClientTopic{path});
            }
            return;
        }
        const bool namesKey = address.kind == UrlKind::kWorldLink && !HasText(address.port) &&
                              address.host.value_or("").find('.') == std::string::npos;
        if (namesKey) return hub->JoinKey(address.host.value_or(""));
        // A world file that is not there is told before the session is left for it, rather than after, so that the
        // player stays in the world where the address was given.
        if (address.kind == UrlKind::kWorldFile && !platform::Stat(address.host.value_or(""))) {
            connection.EndConnectionWait(false);
            ClientPrintf("File not found: %s\n", address.host.value_or("").c_str());
            return;
        }
        return console.SetPendingLine(text, followed);
    }
    switch (address.kind) {
        case UrlKind::kFile: {
            const std::string path = address.host.value_or("");
            if (path.ends_with(kProjectExtension)) {
                const std::string world =
                    StrCat(path.substr(0, path.size() - kProjectExtension.size()), kWorldExtension);
                if (platform::Stat(world)) {
                    address.host = world;
                    return console.SetPendingLine(address.ToString(), followed);
                }
            }
            return owner.OpenUrl_CIO(text);
        }
        case UrlKind::kClientLink:
            ClientPrintf("Unrecognized pravik URL: %s\n", std::string(text).c_str());
            connection.EndConnectionWait(false);
            return;
        case UrlKind::kResourceFile: return ImportResourceAddress(address, followed);
        default: return owner.OpenUrl_CIO(text);
    }
}

void ZalkClientCore::ImportResourceAddress(UrlParts address, bool followed) {
    // The world that goes with a resource file lies beside it, under the same name.
    const std::string path = address.host.value_or("");
    const int count = owner.ImportResources(path);
    ClientStatusPrintf("Imported %d resource%s from %s.\n", count, count == 1 ? "" : "s", path.c_str());
    address.host = StrCat(std::string_view(path).substr(0, path.size() - kResourceExtension.size()), kWorldExtension);
    OpenClientUrl(address.ToString(), followed);
}

void ZalkClientCore::OpenClientLink(const UrlParts& address) {
    const auto refuse = [this](std::string_view why) {
        FrontEndPuts(why);
        connection.EndConnectionWait(false);
        console.SetPromptState(PromptState::kAddress);
    };
    switch (address.kind) {
        case UrlKind::kWorldLink:
            if (!HasText(address.port)) return connection.ConnectHubPath(address);
            return connection.ConnectWorldAddress(address.host.value_or(""), address.port);
        case UrlKind::kWorldFile:
            if (!hosting.server) return refuse("Worlds are run only by a client that can host them.\n");
            return hosting.StartWorld(address.host.value_or(""), address.port);
        case UrlKind::kFile: OpenClientUrl(address.ToString(), false); return connection.AbortFollow({});
        case UrlKind::kTelnet: return connection.ConnectTelnetAddress(address.host.value_or(""), address.port);
        case UrlKind::kIrc: return connection.ConnectIrcAddress(address.host.value_or(""), address.port);
        case UrlKind::kScriptFile: return FollowScriptFile(*this, address);
        case UrlKind::kClientLink: return connection.ConnectHubPath(address);
        default:
            if (address.scheme == "http" || address.scheme == "https") {
                OpenClientUrl(address.ToString(), false);
                return connection.AbortFollow({});
            }
            InternalBugPrinter("Unknown protocol in OpenClientLink(%s)\n", address.scheme.value_or("").c_str());
            connection.EndAttempt();
    }
}

void ZalkClientCore::RecordRecentConnection() {
    const std::string address = connection.SaveAddressText();
    if (address.empty()) return;
    if (address != console.lastAddress) {
        console.lastAddress = address;
        SetUserConfig("last-url", address, ConfigSetEnum::kPravik);
        static_cast<void>(WriteConfig());
    }
    recent.Record({.keyIndex = keys.Current(),
                   .keyName = keys.CurrentName(),
                   .address = address,
                   .worldName = connection.worldName});
    owner.AddressListChanged_CIO();
}

}  // namespace orvak::client
