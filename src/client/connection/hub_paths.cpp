// A world named by its hub path: what the hub says it is, what the address asks of it, and the chain of addresses
// that follows.

#include <array>
#include <utility>

#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/hub/hub_settings.h"
#include "utils/addresses/query_params.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/hub_address.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

constexpr std::string_view kHubDown = "ORVAK Central is not accessible.";
constexpr std::string_view kBrokenUrl = "Broken URL.";
constexpr std::string_view kTooManyHops = "Maximum hop count exceeded.";
/// Hub paths of this prefix are worlds that the hub lists but never logs into.
constexpr std::string_view kWorldPathPrefix = "ORVAK.world.";
constexpr uint32_t kMostHops = 128;
/// A key that runs out within this many days is renewed before a world is joined with it.
constexpr int32_t kRenewalDays = 5;
constexpr std::string_view kLocalQuery = "local";
constexpr std::string_view kLocalUpdateQuery = "local_update";

}  // namespace

/// What the answer and the address's query settle on.
enum class GameConnection::HubPathAction : uint8_t {
    kRunLocal = 1,
    kInstall = 2,
    kInclude = 3,
    kLogin = 4,
    kInfo = 5,
    kGamePage = 6,
    kGamePageOnline = 7,
    kDownload = 8,
    kUninstall = 9,
    kJoin = 10,
};

/// The hub's answer, with what is installed here of it.
struct GameConnection::HubPathAnswer {
    QueryParams params;
    std::string hubPath;
    std::optional<std::string> localFile;
    int64_t installedVersion = -1;

    std::string Param(std::string_view name) const { return std::string(params.FindParam(name).value_or("")); }
    bool HasArchive() const { return ParseU32(Param("ziplen")).value != 0; }
};

namespace {

using HubPathAction = GameConnection::HubPathAction;
using HubPathAnswer = GameConnection::HubPathAnswer;

/// The start file of an installed copy, only when it lies inside the game's own folder: an absolute name or one that
/// climbs out with ".." is refused, since a hub's answer and the settings decide it.
std::optional<std::string> InstalledStartFile(std::string_view hubPath, const QueryParams& installed) {
    const std::string_view file = installed.FindParam("file").value_or("");
    if (file.empty() || !IsPlainHubPath(hubPath)) return std::nullopt;
    if (file.starts_with('/') || file.starts_with('\\') || file.find("..") != std::string_view::npos ||
        file.find(':') != std::string_view::npos) {
        ClientPrintf("The start file '%s' of %s lies outside its folder and is not run.\n", std::string(file).c_str(),
                     std::string(hubPath).c_str());
        return std::nullopt;
    }
    std::string path;
    BuildHubFilePath(installed.FindParam("type").value_or(""), hubPath, file, path);
    if (!IsFile(path)) return std::nullopt;
    return path;
}

HubPathAnswer ReadAnswer(std::string_view text) {
    HubPathAnswer answer;
    answer.params.ParseParamStr(text);
    answer.hubPath = answer.Param("hubpath");
    if (answer.hubPath.empty()) return answer;
    const std::optional<std::string> record = FindConfig(answer.hubPath, ConfigSetEnum::kMyHub);
    QueryParams installed;
    if (!record || installed.ParseParamStr(*record) == 0) return answer;
    if (ParseU32(installed.FindParam("installing").value_or("0")).value != 0) return answer;
    answer.localFile = InstalledStartFile(answer.hubPath, installed);
    const std::optional<std::string_view> version = installed.FindParam("version");
    if (answer.localFile && version) answer.installedVersion = ParseU32(*version).value;
    return answer;
}

HubPathAction FirstDecision(const HubPathAnswer& answer) {
    if (EqualsNoCase(answer.Param("type"), "person")) return HubPathAction::kJoin;
    const bool listedOnly =
        answer.Param("login").empty() || answer.hubPath.empty() || StartsWithNoCase(answer.hubPath, kWorldPathPrefix);
    if (!listedOnly) return HubPathAction::kLogin;
    return answer.localFile ? HubPathAction::kRunLocal : HubPathAction::kGamePage;
}

struct QueryRule {
    std::string_view query;
    HubPathAction action;
};

constexpr QueryRule kQueryRules[] = {
    {"upgrade", HubPathAction::kInstall},     {"install", HubPathAction::kInstall},
    {"include", HubPathAction::kInclude},     {"info", HubPathAction::kInfo},
    {"download", HubPathAction::kDownload},   {"remote", HubPathAction::kLogin},
    {"live", HubPathAction::kLogin},          {"hub", HubPathAction::kGamePage},
    {"uninstall", HubPathAction::kUninstall}, {"join", HubPathAction::kJoin},
};

/// The address's query overrides the first decision.
HubPathAction QueryDecision(const HubPathAnswer& answer, std::string_view query, HubPathAction first) {
    const bool local = answer.localFile.has_value();
    if (ConsumePrefix(query, "version=")) {
        return local && ParseU32(query).value <= answer.installedVersion ? HubPathAction::kRunLocal
                                                                         : HubPathAction::kInstall;
    }
    if (query == kLocalQuery) {
        if (local) return HubPathAction::kRunLocal;
        return answer.HasArchive() ? HubPathAction::kInstall : HubPathAction::kGamePage;
    }
    if (query == kLocalUpdateQuery) {
        if (answer.HasArchive()) return HubPathAction::kInstall;
        return local ? HubPathAction::kRunLocal : HubPathAction::kGamePage;
    }
    for (const QueryRule& rule : kQueryRules) {
        if (query == rule.query) return rule.action;
    }
    return first;
}

/// A world address whose host is no hub path or machine that the hub or a later attempt could find again.
bool HasVagueHost(const UrlParts& address) {
    return address.kind == UrlKind::kWorldLink && address.host.value_or("").find('.') == std::string::npos;
}

/// The chain's first address names the world for the recent list and for another attempt: a script, or a world
/// address without a port that the hub's records do not know, stands aside for the next address.
bool KeepsFirstPlace(const UrlParts& first) {
    if (first.kind == UrlKind::kScriptFile) return false;
    if (first.kind != UrlKind::kWorldLink) return true;
    if (HasVagueHost(first)) return false;
    return HasText(first.port) || FindConfig(first.host.value_or(""), ConfigSetEnum::kHub).has_value();
}

/// The second address is the last one before the world that the chain leads to; a world file ends the run of
/// world addresses before it.
bool KeepsSecondPlace(const UrlParts& second, const UrlParts& next) {
    if (second.kind == UrlKind::kScriptFile || second.kind == UrlKind::kClientLink) return false;
    if (second.kind != UrlKind::kWorldLink) return true;
    return !HasVagueHost(second) && next.kind != UrlKind::kWorldFile;
}

}  // namespace

void GameConnection::ConnectHubPath(const UrlParts& address) {
    lookupActive = false;
    cachedAnswer = false;
    if (address.kind != UrlKind::kWorldLink || (address.port && !address.port->empty())) {
        ClientPrintf("Invalid URL: %s\n", address.ToString().c_str());
        return FinishAttempt({});
    }
    lookupActive = true;
    UrlParts split = address.Clone();
    split.SplitQuery();
    if (currentAddress) currentAddress->SplitQuery();
    const std::string query = split.query.value_or("");
    remoteLookup = !EqualsNoCase(query, "local") && !EqualsNoCase(query, "host");
    client.hub->GetHubInfo(address.host.value_or(""), query, remoteLookup,
                           [this](int8_t status, std::string_view text) { HandleHubPathInfo(status, text); });
}

void GameConnection::HandleHubPathInfo(int8_t status, std::string_view text) {
    if (status < 0) return FinishAttempt(kHubDown);
    if (status == 0) return FinishAttempt(text);
    if (!std::exchange(lookupActive, false)) return;
    cachedAnswer = status == 2;
    const HubPathAnswer answer = ReadAnswer(text);
    const std::string query = currentAddress ? currentAddress->query.value_or("") : std::string();
    HubPathAction action = QueryDecision(answer, query, FirstDecision(answer));
    // Once updated, the game runs as installed: the chain goes on asking for the local copy.
    if (query == kLocalUpdateQuery) SetCurrentQuery(kLocalQuery);
    if (action == HubPathAction::kRunLocal && retryDownload) action = HubPathAction::kInstall;
    ActOnHubPath(action, answer);
}

void GameConnection::SetCurrentQuery(std::string_view query) {
    if (!currentAddress) return;
    currentAddress->query = std::string(query);
    currentAddress->rest.reset();
    currentAddress->rest = currentAddress->ComposeRest();
}

void GameConnection::ActOnHubPath(HubPathAction action, const HubPathAnswer& answer) {
    const std::string login = answer.Param("login");
    const std::string info = answer.Param("info");
    const std::string download = answer.Param("download");
    const std::string title = answer.Param("title");
    const bool hasArchive = answer.HasArchive();
    const auto gamePage = [&](bool online) {
        const auto hubId = static_cast<int32_t>(ParseU32(answer.Param("id")).value);
        std::string page = !answer.hubPath.empty() ? HubGamesPage(answer.hubPath) : MakeHubPageUrl(hubId, -1);
        if (online) page += "#online";
        FollowText(page);
    };
    switch (action) {
        case HubPathAction::kRunLocal: return FollowText(StrCat("file://", answer.localFile.value_or("")));
        case HubPathAction::kInstall:
            if (!hasArchive) return FinishAttempt(kBrokenUrl);
            return InstallHubGame(answer);
        case HubPathAction::kInclude:
            if (hasArchive) return InstallHubGame(answer);
            if (download.empty()) {
                ClientPrintf("No installation package exists for required package '%s'\n", title.c_str());
                return FinishAttempt(kBrokenUrl);
            }
            return FollowText(download);
        case HubPathAction::kInfo:
            if (!info.empty()) return FollowText(info);
            [[fallthrough]];
        case HubPathAction::kLogin:
            if (login.empty()) return gamePage(true);
            return FollowText(login);
        case HubPathAction::kGamePage: return gamePage(false);
        case HubPathAction::kGamePageOnline: return gamePage(true);
        case HubPathAction::kDownload:
            if (!download.empty()) return FollowText(download);
            if (hasArchive) return InstallHubGame(answer);
            ClientPrintf("No installation package exists for '%s'\n", title.c_str());
            return FinishAttempt(kBrokenUrl);
        case HubPathAction::kUninstall: AbortFollow({}); return client.hub->Uninstall(answer.hubPath);
        case HubPathAction::kJoin: return JoinKeysWorld(answer);
    }
}

void GameConnection::JoinKeysWorld(const HubPathAnswer& answer) {
    std::string key = answer.hubPath;
    if (key.empty() && currentAddress) key = currentAddress->host.value_or("");
    // The hub path names a player, not a world: this attempt ends without a failure, and the join takes over.
    EndConnectionWait(true);
    closing = true;
    FinishAttempt({});
    client.hub->JoinKey(key);
}

void GameConnection::InstallHubGame(const HubPathAnswer& answer) {
    downloadingPath = answer.hubPath;
    client.hub->StartDownload(answer.hubPath, [this, path = answer.hubPath](int32_t result, std::string_view text) {
        HubDownloadDone(path, result, text);
    });
}

void GameConnection::HubDownloadDone(std::string_view hubPath, int32_t result, std::string_view text) {
    // An install that this connection has given up on no longer leads anywhere.
    if (hubPath != downloadingPath) return;
    downloadingPath.clear();
    // A typed hub path is no chain that is being followed, and its attempt must end all the same.
    const auto stop = [this](std::string_view reason) {
        aborted = true;
        FinishAttempt(reason);
    };
    if (result == install_result::kFailed || result == install_result::kDropped) return stop(text);
    if (result != install_result::kInstalled) return;
    UrlParts address;
    if (!text.empty() && address.Parse(text)) return FollowAddress(address);
    stop({});
}

void GameConnection::CancelHubDownload() {
    if (downloadingPath.empty()) return;
    client.hub->AbortDownload(std::exchange(downloadingPath, std::string()));
}

void GameConnection::FollowText(std::string_view text) {
    UrlParts address;
    if (text.empty() || !address.Parse(text)) return FinishAttempt(kBrokenUrl);
    FollowAddress(address);
}

void GameConnection::StartChain(const UrlParts& address) {
    if (following) {
        ResetHubState();
        keyCreationPending = false;
    }
    currentAddress.reset();
    FollowAddress(address);
}

void GameConnection::RememberChainAddresses(const UrlParts& address) {
    if (firstAddress && !KeepsFirstPlace(*firstAddress)) firstAddress.reset();
    if (secondAddress && !KeepsSecondPlace(*secondAddress, address)) secondAddress.reset();
    if (!firstAddress) firstAddress = address.Clone();
    if (!secondAddress) secondAddress = address.Clone();
    savedAddressText.reset();
}

void GameConnection::FollowAddress(const UrlParts& address) {
    RememberChainAddresses(address);
    UrlParts next = address.Clone();
    // The address that the chain reached carries on the query and fragment that the player gave at its start.
    if (currentAddress) {
        std::string merged = MergeUrlRest(next.ComposeRest(), currentAddress->ComposeRest());
        if (!merged.empty() || next.rest) next.rest = std::move(merged);
        next.path.reset();
        next.query.reset();
        next.fragment.reset();
    }
    next.SplitQuery();
    currentAddress = std::move(next);
    worldAddressText.reset();
    aborted = false;
    following = true;
    lookupActive = false;
    if (RenewKeyFirst(address)) return;
    // The hops made before this one count: a chain holds at most one address more than the limit.
    if (hopCount++ > kMostHops) {
        aborted = true;
        CancelHubDownload();
        return FinishAttempt(kTooManyHops);
    }
    client.OpenClientLink(*currentAddress);
}

bool GameConnection::RenewKeyFirst(const UrlParts& address) {
    if (keyCreationPending) return true;
    if (address.kind != UrlKind::kWorldLink || !address.port || address.port->empty()) return false;
    const KeyData& key = client.keys.CurrentKey();
    if (!client.keys.HasCurrent() || key.dayStamp == 0 || key.DaysLeft() > kRenewalDays) return false;
    keyCreationPending = true;
    client.hub->RequestKey();
    return true;
}

void GameConnection::ResumeAfterKeyCreation() {
    if (!std::exchange(keyCreationPending, false)) return;
    if (following && currentAddress) client.OpenClientLink(*currentAddress);
}

void GameConnection::AbortFollow(std::string_view text) {
    if (!following) return;
    aborted = true;
    CancelHubDownload();
    FinishAttempt(text);
}

void GameConnection::FinishAttempt(std::string_view reason) {
    // A chain that ends here is not tried again.
    following = false;
    Closed(reason);
}

}  // namespace orvak::client
