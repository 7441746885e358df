// What a world may read and write of its host's settings: the administrators, its own bans, and the environment.

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/builtins/lists/parameter_lists.h"
#include "server/builtins/method_table.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/safety.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/value_text.h"
#include "server/model/world/world.h"
#include "server/players/access/ban_store.h"
#include "server/players/access/world_bans.h"
#include "utils/files/system_services.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

enum class Store { kAdmins, kBans, kEnvironment };

struct ScriptSet {
    std::string_view name;
    Store store;
    BanSubject subject = BanSubject::kKeyOrAddress;
    bool needsScope = false;  ///< Without a hub path it gives no list, not even an empty one.
};

constexpr ScriptSet kSets[] = {
    {"admin", Store::kAdmins},    {"keyban", Store::kBans, BanSubject::kKey},
    {"ipban", Store::kBans},      {"ban", Store::kBans, BanSubject::kKeyOrAddress, true},
    {"env", Store::kEnvironment},
};

constexpr std::pair<std::string_view, ConfigLevel> kLevelPrefixes[] = {
    {"SYSTEM/", ConfigLevel::kSystem},
    {"USER/", ConfigLevel::kUser},
    {"HOME/", ConfigLevel::kCustom},
    {"APP/", ConfigLevel::kRelative},
};

const ScriptSet* FindSet(std::string_view name) {
    const auto* set = std::ranges::find(kSets, name, &ScriptSet::name);
    return set == std::end(kSets) ? nullptr : set;
}

ConfigLevel ConsumeLevel(std::string_view& setName) {
    for (const auto& [prefix, level] : kLevelPrefixes) {
        if (ConsumePrefixNoCase(setName, prefix)) return level;
    }
    return ConfigLevel::kAny;
}

OwnedValue TextOrNull(const std::optional<std::string>& text) {
    return text ? TextResult(*text) : OwnedValue();
}

OwnedValue ListSettings(const ScriptSet& set) {
    OwnedValue list = NewList();
    const auto add = [&](std::string_view key, std::string_view value) {
        if (ListRecord* record = GetList(list.Get())) {
            SetListAssociation(*record, TextResult(key).Get(), TextResult(value).Get());
        }
    };
    if (set.store == Store::kBans) {
        for (const WorldBan& ban : ListWorldBans(OwnBanScope())) add(ban.subject, ban.params);
        return list;
    }
    for (const auto& admin : Config::Instance().Records(ConfigSetEnum::kAdmin)) {
        add(admin->key, GetConfig(admin->key, "", ConfigSetEnum::kAdmin));
    }
    return list;
}

/// What a world that is not trusted has set or removed of the environment: its own, over the few of the process's
/// that it may read (below) but never changes. So whatever this process, its libraries or the programs that it starts
/// read there is the host's alone, and no list of what each of them reads is needed. It lasts as long as the world.
struct OwnEnvironment : WorldExtension {
    std::unordered_map<std::string, std::optional<std::string>> variables;  ///< Nothing for one that it removed.
};

bool KeepsOwnEnvironment() {
    return hosting.safetyLevel != ServerSafetyLevel::kTrusted;
}

/// Of the host's environment, a world that is not trusted sees only these, which tell how to speak to the person who
/// runs it and hold nothing of theirs: the rest may hold passwords and tokens.
constexpr std::string_view kHostVariablesShown[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "TZ"};

std::optional<std::string> ReadShownHostVariable(const std::string& name) {
    const bool isShown = std::ranges::find(kHostVariablesShown, name) != std::end(kHostVariablesShown);
    return isShown ? GetEnv(name) : std::nullopt;
}

/// Nothing for a variable that is unset or empty, as in the process's.
std::optional<std::string> ReadEnvironment(const std::string& name) {
    if (!KeepsOwnEnvironment()) return GetEnv(name);
    const auto& own = world.extensions.Get<OwnEnvironment>().variables;
    const auto found = own.find(name);
    if (found == own.end()) return ReadShownHostVariable(name);
    return found->second && !found->second->empty() ? found->second : std::nullopt;
}

void WriteEnvironment(const std::string& name, const std::optional<std::string>& value) {
    if (KeepsOwnEnvironment()) {
        world.extensions.Get<OwnEnvironment>().variables[name] = value;
    } else {
        value ? SetEnv(name, *value) : UnsetEnv(name);
    }
}

OwnedValue ReadSetting(MethodCall& call) {
    const ScriptSet* set = FindSet(call.Text(0));
    if (!set) RuntimeError("bad config set");
    if (!set || (set->needsScope && OwnBanScope().empty())) return {};

    const std::string key = ValueDisplayText(call[1]);
    if (set->store == Store::kEnvironment) return TextOrNull(ReadEnvironment(key));
    if (call[1].IsNull()) return ListSettings(*set);
    if (set->store == Store::kAdmins) return TextOrNull(FindConfig(key, ConfigSetEnum::kAdmin));
    const BanRecord* ban = FindWorldBan(OwnBanScope(), key, set->subject);
    return ban ? TextResult(GetWorldBan(ban->key).params) : OwnedValue();
}

void WriteAdmin(ConfigLevel level, const std::string& key, const std::optional<std::string>& value) {
    if (level == ConfigLevel::kAny) level = ConfigLevel::kCustom;
    if (value) {
        Config::Instance().SetValue(key, *value, ConfigSetEnum::kAdmin, level);
    } else {
        Config::Instance().Delete(key, ConfigSetEnum::kAdmin, level);
    }
    WriteConfig();
}

OwnedValue WriteSetting(MethodCall& call) {
    const std::string key = ValueDisplayText(call[1]);
    const auto value = call[2].IsNull() ? std::nullopt : std::optional(ValueDisplayText(call[2]));
    std::string_view setName = call.Text(0);
    const ConfigLevel level = ConsumeLevel(setName);
    const ScriptSet* set = FindSet(setName);

    if (!set) {
        RuntimeError(StrCat("bad config set '", setName, "'"));
    } else if (set->store == Store::kEnvironment) {
        WriteEnvironment(key, value);
    } else if (set->store == Store::kAdmins) {
        if (const auto allowed = CheckConfigWrite(level, ConfigSetEnum::kAdmin, setName, key, value)) {
            WriteAdmin(*allowed, key, value);
        }
    } else if (const std::string scope = OwnBanScope();
               !scope.empty() &&
               CheckConfigWrite(ConfigLevel::kUser, ConfigSetEnum::kBan, setName, key, value, OwnBanScopeName())) {
        SetWorldBan(scope, key, value, set->subject);
    }
    return {};
}

OwnedValue IsBanned(MethodCall& call) {
    const std::string key = ToCKey(ValueDisplayText(call[0]));
    const std::string scope = OwnBanScope();
    const BanRecord* own = FindWorldBan(scope, key, BanSubject::kKey);
    if (own && !own->IsExpired()) return ParamsToList(GetWorldBan(own->key).params);
    if (scope.empty()) return {};

    // The key, address and computer id are only what the world names, not a user who came: a sticky ban of the host's
    // that they meet does not follow them, or any world could have it shut anybody out of every world of the host.
    const auto match = CheckBan({.key = key,
                                 .address = IpTextToNumber(call.Text(1)),
                                 .computerId = ParseU32(call.Text(2)).value,
                                 .world = scope,
                                 .changesNothing = true});
    return match ? ParamsToList(GetWorldBan(match->entryKey).params) : OwnedValue();
}

constexpr BuiltinMethod kMethods[] = {
    {FixedName::kGetConfig, Receiver::kWorld, ReadSetting},
    {FixedName::kSetConfig, Receiver::kWorld, WriteSetting},
    {FixedName::kIsBanned, Receiver::kWorld, IsBanned, Takes::kPlainArguments, 310},
};

}  // namespace

MethodRows SettingsMethods() {
    return kMethods;
}

}  // namespace orvak::server
