// What the pager does with an address that the user opens: a web page, a world to join or host, a world file, a plain
// file, a script that holds an address, or a hub path that the hub resolves first.

#include <ctime>
#include <string>

#include "api/zalk_pager.h"
#include "net/hub/hub_settings.h"
#include "net/install/hub_installer.h"
#include "pager/engine/open_address.h"
#include "pager/engine/pager_engine.h"
#include "script/script_files/script_parser.h"
#include "utils/addresses/query_params.h"
#include "utils/addresses/url_parts.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/hub_address.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kWebIdTag = "##webid=";
constexpr size_t kWebIdLength = 48;
constexpr std::string_view kGuestTag = "##guest";
constexpr std::string_view kHostTag = "##host";
/// The hub paths of worlds begin so; an address of one goes straight to the world.
constexpr std::string_view kWorldHubPrefix = "ORVAK.world.";

/// The tags after which a lookup asks the hub for its plain record.
constexpr std::string_view kPlainLookupTags[] = {"##local", "##host", "##hub", "##info", "##installed", "##uninstall"};

/// A pager script: its address is all that is wanted, and its complaints go to the front end.
class PagerScript : public ScriptParser {
public:
    explicit PagerScript(ZalkPager* facade) : facade(facade) {}

    void OutputError(std::string_view text) override {
        if (facade) facade->ScriptError_PIO(text);
    }
    void OutputText(std::string_view) override {}
    void AddAlias(std::unique_ptr<Definition>) override {}
    void AddMacro(std::unique_ptr<Definition>) override {}

private:
    ZalkPager* facade;
};

bool HasAnyTag(std::string_view text, std::span<const std::string_view> tags) {
    for (const std::string_view tag : tags) {
        if (pager::FindFragmentTag(text, tag)) return true;
    }
    return false;
}

/// An address whose fragment holds a web id logs in with it and is opened again without it. False when it holds none.
bool OpenWithWebId(ZalkPager& pager, UrlParts parts, const std::string& rest) {
    for (size_t at = rest.find(kWebIdTag); at != std::string::npos; at = rest.find(kWebIdTag, at + 1)) {
        const size_t idStart = at + kWebIdTag.size();
        const size_t idEnd = std::min(rest.find('#', idStart), rest.size());
        if (idEnd - idStart != kWebIdLength) continue;
        pager.Engine().LoginWithWebId(rest.substr(idStart, kWebIdLength));
        parts.rest = rest.substr(0, at) + rest.substr(idEnd);
        pager.OpenUrl_PIO(parts.ToString());
        return true;
    }
    return false;
}

/// Opens the world address that a script file defines, or says why not.
void OpenScriptFile(ZalkPager& pager, const std::string& path) {
    PagerScript script(&pager);
    script.Load(path.c_str());
    const std::optional<std::string>& url = script.GetUrl();
    if (!url) {
        pager.ScriptError_PIO(StrFormat("Script '%s' does not contain a URL definition.\n", path.c_str()));
        if (path.find("Temporary Internet Files") != std::string::npos ||
            path.find("Content.IE") != std::string::npos) {
            pager.ScriptError_PIO("Perhaps you need to delete temporary internet files in Internet Explorer?\n");
        }
        return;
    }
    UrlParts target;
    if (!target.Parse(*url) || !target.host || target.host->empty()) {
        pager.ScriptError_PIO(StrFormat("Invalid network address '%s' in script '%s'.\n", url->c_str(), path.c_str()));
        return;
    }
    if (target.kind == UrlKind::kWorldLink) return pager.OpenUrl_PIO(*url);
    pager.ScriptError_PIO(StrFormat("Error: script '%s' can't be used to open '%s'\n", path.c_str(), url->c_str()));
}

/// The hub's plain record is enough for a game that is played alone.
bool WantsFullRecord(std::string_view host) {
    const std::optional<std::string> text = FindConfig(host, ConfigSetEnum::kHub);
    if (!text) return true;
    QueryParams record;
    record.ParseParamStr(*text);
    const std::string_view type = record.GetParam("type", "game");
    if (!EqualsNoCase(type, "game") && !EqualsNoCase(type, "host")) return false;
    return !EqualsNoCase(record.GetParam("play_mode", "both"), "single");
}

}  // namespace

void ZalkPager::Connect(std::string_view address, bool lookup, std::optional<std::string_view> title) {
    UrlParts parts;
    if (!parts.Parse(address)) return;
    std::string copy(address);
    const std::string rest = parts.rest.value_or("");
    if (parts.kind != UrlKind::kOther && OpenWithWebId(*this, parts, rest)) return;
    if (pager::FindFragmentTag(rest, kGuestTag)) pager::RemoveMarker(copy, kGuestTag);
    const bool hostTag = pager::FindFragmentTag(rest, kHostTag) != nullptr;
    const bool hasPort = parts.port && !parts.port->empty();
    if (!hasPort && hostTag) SetHostMode_PIO(true);
    const std::string host = parts.host.value_or("");
    switch (parts.kind) {
        case UrlKind::kOther:
            SetHostMode_PIO(false);
            OpenWebPage_PIO(copy);
            return;
        case UrlKind::kWorldLink: {
            const bool direct = !lookup || (host.find(kWorldHubPrefix) != std::string::npos && !hostTag) || hasPort;
            if (direct) break;
            pendingAddress = copy;
            const bool full = rest.empty() ? WantsFullRecord(host) : !HasAnyTag(rest, kPlainLookupTags);
            const std::optional<std::string_view> path =
                rest.empty() ? std::nullopt : std::optional<std::string_view>(rest);
            engine->GetHubInfo(host, path, full,
                               [this](int8_t status, std::string_view reply) { Event_HubLookup(status, reply); });
            return;
        }
        case UrlKind::kFile: OpenFile_PIO(host); return;
        case UrlKind::kScriptFile: return OpenScriptFile(*this, host);
        case UrlKind::kClientLink: return;
        default: break;
    }
    pager::RemoveMarker(copy, kHostTag);
    ConnectWorld_PIO(copy, title);
}

void ZalkPager::Event_HubLookup(int8_t status, std::string_view reply) {
    const std::string address = pendingAddress.value_or("");
    pendingAddress.reset();
    engine->HubLookupDone(status, reply, address);
}

}  // namespace orvak

namespace orvak::pager {
namespace {

constexpr std::string_view kBrokenUrlText = "Broken URL";
constexpr std::string_view kVersionActionPrefix = "version=";
/// The longest path of an installed file that an address is made of.
constexpr size_t kMaxOpenedPathLength = 200;

enum class LookupCode {
    kBroken = 0,
    kOpenInstalled = 1,
    kInstall = 2,
    kLogin = 4,
    kInfo = 5,
    kHubPage = 6,
    kLivePage = 7,
    kUninstall = 9,
    kNothing = 10,
    kOptions = 11,
};

constexpr uint32_t kNotMultiOption = 0x10000;
constexpr uint32_t kNotSingleOption = 0x20000;
constexpr uint32_t kPlayOption = 1;
constexpr uint32_t kPlayAndHostOptions = 3;
constexpr uint32_t kLoggedInOption = 4;
constexpr uint32_t kWorldsOption = 8;

struct LookupAnswer {
    std::string login, info, download, title, type, playMode, hubPath, action;
    uint32_t zipLength = 0;
    int32_t id = 0;
    double hubVersion = 0;
    bool hasWorlds = false;
    std::optional<std::string> installedFile;
    double installedVersion = -1;
};

/// What a lookup ends in: a code to act on, and with `kOptions` the game options to show.
struct LookupStep {
    LookupCode code;
    uint32_t options = 0;
};

void FindInstalledCopy(LookupAnswer& answer) {
    const std::optional<QueryParams> record = FindRecord(answer.hubPath, ConfigSetEnum::kMyHub);
    if (!record || record->GetIntParam(myhub_field::kInstalling) != 0) return;
    answer.installedVersion = ParseDouble(record->GetParam(myhub_field::kVersion)).value;
    std::string path;
    BuildHubFilePath(record->GetParam(myhub_field::kType), answer.hubPath, record->GetParam(myhub_field::kFile), path);
    if (IsFile(path)) answer.installedFile = path;
}

/// The hub's reply, the action that the address's fragment asks for, and the installed copy, if any.
LookupAnswer ReadLookupAnswer(std::string_view reply, std::string_view address) {
    QueryParams params;
    params.ParseParamStr(reply);
    LookupAnswer answer;
    answer.login = params.GetParam("login");
    answer.info = params.GetParam("info");
    answer.download = params.GetParam("download");
    answer.title = params.GetParam("title");
    answer.type = params.GetParam("type");
    answer.playMode = params.GetParam("play_mode", "both");
    answer.zipLength = params.GetULongParam("ziplen");
    answer.id = params.GetIntParam("id");
    answer.hubPath = params.GetParam("hubpath");
    answer.hubVersion = ParseDouble(params.GetParam("version")).value;
    answer.hasWorlds = params.FindParam("worlds").has_value();
    UrlParts parts;
    if (parts.Parse(address) && parts.SplitQuery() && parts.fragment) answer.action = *parts.fragment;
    if (!answer.hubPath.empty()) FindInstalledCopy(answer);
    return answer;
}

LookupCode CodeForAction(LookupAnswer& answer) {
    std::string& action = answer.action;
    const bool installed = answer.installedFile.has_value();
    const bool offered = answer.zipLength != 0;
    if (action.empty()) return LookupCode::kBroken;
    if (EqualsNoCase(action, "info")) return LookupCode::kInfo;
    if (EqualsNoCase(action, "installed")) return LookupCode::kOptions;
    if (EqualsNoCase(action, "local") || EqualsNoCase(action, "host")) {
        return installed ? LookupCode::kOpenInstalled : offered ? LookupCode::kInstall : LookupCode::kHubPage;
    }
    if (EqualsNoCase(action, "local_update") || EqualsNoCase(action, "host_update")) {
        action = action.substr(0, action.find('_'));
        if (answer.installedVersion < answer.hubVersion) {
            return offered ? LookupCode::kInstall : installed ? LookupCode::kBroken : LookupCode::kHubPage;
        }
        return installed ? LookupCode::kBroken : offered ? LookupCode::kInstall : LookupCode::kHubPage;
    }
    if (EqualsNoCase(action, "hub")) return LookupCode::kHubPage;
    if (EqualsNoCase(action, "remote") || EqualsNoCase(action, "live")) {
        return EqualsNoCase(answer.playMode, "single") ? LookupCode::kHubPage : LookupCode::kLogin;
    }
    if (EqualsNoCase(action, "upgrade") || EqualsNoCase(action, "download") || EqualsNoCase(action, "install")) {
        return LookupCode::kInstall;
    }
    if (EqualsNoCase(action, "uninstall")) return LookupCode::kUninstall;
    if (StartsWithNoCase(action, kVersionActionPrefix)) {
        const double wanted = ParseDouble(std::string_view(action).substr(kVersionActionPrefix.size())).value;
        return !installed || answer.installedVersion < wanted ? LookupCode::kInstall : LookupCode::kBroken;
    }
    return LookupCode::kBroken;
}

/// The hub's type of the entry; an installed file that is not a compiled world makes it a demo.
std::optional<std::string> EntryType(const LookupAnswer& answer) {
    if (!answer.type.empty()) return answer.type;
    if (answer.installedFile && !answer.installedFile->ends_with(".qxb")) return "demo";
    return std::nullopt;
}

/// The ways of playing that the game's options offer.
uint32_t OfferedOptions(const LookupAnswer& answer) {
    uint32_t options = 0;
    if (!EqualsNoCase(answer.playMode, "multi")) options += kNotMultiOption;
    if (!EqualsNoCase(answer.playMode, "single")) options += kNotSingleOption;
    if (answer.installedFile || answer.zipLength != 0 || !answer.download.empty()) {
        options += EqualsNoCase(answer.playMode, "single") ? kPlayOption : kPlayAndHostOptions;
    }
    return options;
}

/// Settles the codes that depend on the kind of entry: options only for games, and for a broken action on an entry
/// with a hub path, the world's login or the game's options instead of the complaint.
LookupStep SettleCode(const LookupAnswer& answer, LookupCode code) {
    const std::optional<std::string> type = EntryType(answer);
    const bool gameType = !type || EqualsNoCase(*type, "game") || EqualsNoCase(*type, "host");
    const uint32_t options = OfferedOptions(answer);
    if (code == LookupCode::kOptions) {
        return gameType ? LookupStep{LookupCode::kOptions, options} : LookupStep{LookupCode::kHubPage};
    }
    if (code != LookupCode::kBroken) return {code};
    if (type && *type == "person") return {LookupCode::kNothing};
    if (answer.hubPath.empty()) return {LookupCode::kBroken};
    if (!answer.login.empty() && StartsWithNoCase(answer.hubPath, kWorldHubPrefix)) return {LookupCode::kLogin};
    if (!gameType) return {LookupCode::kHubPage};
    const uint32_t extra = answer.login.empty() ? (answer.hasWorlds ? kWorldsOption : 0) : kLoggedInOption;
    return {LookupCode::kOptions, options + extra};
}

/// The name under which an opened page or world is shown: the title, else the hub path.
std::optional<std::string_view> ShownName(const LookupAnswer& answer) {
    if (!answer.title.empty()) return answer.title;
    if (!answer.hubPath.empty()) return answer.hubPath;
    return std::nullopt;
}

}  // namespace

const char* FindFragmentTag(std::string_view text, std::string_view tag) {
    if (tag.empty()) return nullptr;
    for (size_t at = text.find(tag); at != std::string_view::npos; at = text.find(tag, at + 1)) {
        const size_t after = at + tag.size();
        if (after == text.size() || text[after] == '#') return text.data() + at;
    }
    return nullptr;
}

void RemoveMarker(std::string& text, std::string_view marker) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.erase(at, marker.size());
}

void ZalkPagerEngine::HubLookupDone(int8_t status, std::string_view reply, std::string_view address) {
    if (!facade) return;
    if (status < 0) {
        facade->ConnectResult_PIO(address, kCentralDownText);
        facade->Puts_PIO(std::string(kCentralDownText) + "\n");
        return;
    }
    if (status == 0) {
        facade->ConnectResult_PIO(address, std::nullopt);
        return ConnectionFailed(reply);
    }
    LookupAnswer answer = ReadLookupAnswer(reply, address);
    const LookupStep step = SettleCode(answer, CodeForAction(answer));
    const std::optional<std::string_view> name = ShownName(answer);
    const auto hubPage = [&](bool live) {
        std::string page = !answer.hubPath.empty() ? HubGamesPage(answer.hubPath) : MakeHubPageUrl(answer.id, -1);
        if (live) page += "?tab=live";
        facade->Connect(page, false, answer.hubPath.empty() ? std::nullopt : name);
    };
    switch (step.code) {
        case LookupCode::kOptions: return facade->ShowGameOptions_PIO(answer.title, answer.hubPath, step.options);
        case LookupCode::kOpenInstalled:
            return facade->Connect("file://" + answer.installedFile->substr(0, kMaxOpenedPathLength), false, name);
        case LookupCode::kInstall: {
            if (answer.zipLength == 0) break;
            const bool keepAction = EqualsNoCase(answer.action, "local") || EqualsNoCase(answer.action, "host");
            const std::string next = "orvak://" + answer.hubPath + "##" + (keepAction ? answer.action : "installed");
            auto* done = new ClassyCallback([this, next](ClassyCallback& result) { InstallThenConnect(result, next); },
                                            static_cast<const ClassyCallbackCleanup*>(this));
            return Installer().InstallHubGame(answer.hubPath, done);
        }
        case LookupCode::kLogin:
            if (!answer.login.empty()) return facade->Connect(answer.login, false, name);
            return hubPage(true);
        case LookupCode::kInfo:
            if (!answer.info.empty()) return facade->Connect(answer.info, false, std::nullopt);
            return hubPage(false);
        case LookupCode::kHubPage:
            if (!answer.hubPath.empty()) return facade->ShowGameOptions_PIO(answer.title, answer.hubPath, 0);
            return hubPage(false);
        case LookupCode::kLivePage: return hubPage(true);
        case LookupCode::kUninstall: return Installer().UninstallHubGame(answer.hubPath);
        case LookupCode::kNothing: return;
        default: break;
    }
    facade->ConnectResult_PIO(address, kBrokenUrlText);
    facade->Puts_PIO(std::string(kBrokenUrlText) + ".\n");
}

void ZalkPagerEngine::InstallThenConnect(ClassyCallback& result, std::string_view address) {
    if (!facade) return;
    if (result.Result() == install_result::kInstalled) return facade->Connect(address, true, std::nullopt);
    if (result.Result() == install_result::kFailed) {
        facade->Puts_PIO(result.text.View());
        facade->InstallFailed_PIO(result.text.View());
    }
}

void ZalkPagerEngine::UpgradeFromUrl(std::string_view url, std::string_view version, ClassyCallback* callback) {
    QueryParams info;
    if (const std::optional<std::string> text = FindConfig(kSystemHubPath, ConfigSetEnum::kHub)) {
        QueryParams record;
        record.ParseParamStr(*text);
        if (const uint32_t id = record.GetULongParam("id"); id != 0) info.SetParam("id", id);
    }
    const std::string now = std::to_string(std::time(nullptr));
    info.SetParam("hubpath", kSystemHubPath);
    info.SetParam("mtime", now);
    info.SetParam("rtime", now);
    info.SetParam("version", std::to_string(ParseInt32(version).value));
    Installer().InstallFromUrl(kSystemHubPath, url, info.GetUrlParamStr(), callback);
}

}  // namespace orvak::pager
