/*
 * Finds, applies, stores and prints settings by name, drawing on a fixed table and on a list that
 * the front end supplies. Both kinds share one index range, table entries first, and an index from
 * the lookup decides whether a value is applied here or handed to the front end. A user's change
 * is checked, applied and only then stored; at start-up the stored values take the same path
 * through Set, without the check or the write. Most built-in values live in other parts of the
 * client, such as its console and effects.
 */
#include "client/console/client_options.h"

#include "api/zalk_client.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

struct BuiltinOption {
    std::string_view name;
    std::string_view help;
};

// The order must follow ClientOptions::Option, because Set casts the index found here to that
// enum: index 2 is "last-url" and kLastUrl. The assertion below checks the count, not the order.
constexpr BuiltinOption kOptions[] = {
    {"delay", "number"},
    {"sound", "on/off"},
    {"last-url", "(URL)"},
    {"query-files", "on/off (ask before downloading files from server)"},
    {"query-links", "on/off (ask before rerouting to a new server)"},
    {"echo-commands", "on/off"},
};
static_assert(std::size(kOptions) == ClientOptions::kBuiltinCount);

constexpr uint8_t kSoundEffects = DisplayEffects::kMusic | DisplayEffects::kSound;

// Nullopt marks a value that is neither word, which lets Set reject it instead of taking it for
// "off".
std::optional<bool> OnOrOff(std::string_view value) {
    if (EqualsNoCase(value, "on")) return true;
    if (EqualsNoCase(value, "off")) return false;
    return std::nullopt;
}

}  // namespace

// The front end is asked anew on each call and nothing is kept, so an index is good only while its
// list stays the same.
ClientOptions::HostOptions ClientOptions::AskHost() {
    HostOptions host;
    client.owner.OptionList_CIO(host.names, host.helps);
    // Pads missing help texts with empty ones, so that an index valid for the names is valid for
    // the helps too.
    host.helps.resize(host.names.size());
    return host;
}

// Built-in names are compared first and win over a front end option of the same name. The front
// end's second option gets index 7, which is 6 + 1.
std::optional<size_t> ClientOptions::Find(std::string_view name) {
    for (size_t index = 0; index < kBuiltinCount; ++index) {
        if (EqualsNoCase(kOptions[index].name, name)) return index;
    }
    const HostOptions host = AskHost();
    for (size_t index = 0; index < host.names.size(); ++index) {
        if (EqualsNoCase(host.names[index], name)) return kBuiltinCount + index;
    }
    return std::nullopt;
}

std::string ClientOptions::NameOf(size_t index) {
    if (index < kBuiltinCount) return std::string(kOptions[index].name);
    const HostOptions host = AskHost();
    // The subtraction cannot wrap, as smaller indexes returned above. An index past the list gives
    // an empty name, which PrintOption takes as nothing to print.
    return index - kBuiltinCount < host.names.size() ? host.names[index - kBuiltinCount] : std::string();
}

std::vector<std::string> ClientOptions::Names() {
    std::vector<std::string> names;
    for (const BuiltinOption& option : kOptions) names.emplace_back(option.name);
    const HostOptions host = AskHost();
    names.insert(names.end(), host.names.begin(), host.names.end());
    return names;
}

bool ClientOptions::Set(std::string_view name, std::string_view value) {
    const std::optional<size_t> index = Find(name);
    if (!index) {
        // The front end may take a name that is in neither list. That counts as accepted, so
        // UserDoConfig goes on to store it.
        if (client.owner.UnknownOption_CIO(name)) return true;
        ClientPrintf("Unknown configuration option: %s\n", std::string(name).c_str());
        return false;
    }
    bool accepted = true;
    if (*index >= kBuiltinCount) {
        // Turns the shared index back into the front end's own count: 7 becomes 1.
        accepted = client.owner.SetOption_CIO(static_cast<int>(*index - kBuiltinCount), value);
    } else {
        const std::optional<bool> on = OnOrOff(value);
        // An invalid value leaves the switch as it was and only marks the setting as refused.
        const auto setSwitch = [&](bool& flag) {
            if (on) flag = *on;
            accepted = on.has_value();
        };
        switch (static_cast<Option>(*index)) {
            case Option::kDelay: delay = ParseInt32(value).value; break;
            case Option::kLastUrl: client.console.lastAddress = value; break;
            case Option::kSound:
                if (!on) {
                    accepted = false;
                } else if (*on) {
                    client.effects.requested |= kSoundEffects;
                    // The sounds that were not wanted so far are asked of the world with the next request pass.
                    client.world.pendingRequest = true;
                } else {
                    // The complement is computed as an int, so the cast brings the mask back to
                    // eight bits. Bits of other effects are kept.
                    client.effects.requested &= static_cast<uint8_t>(~kSoundEffects);
                    client.owner.StopAllSounds_CIO();
                }
                break;
            case Option::kQueryFiles: setSwitch(queryFiles); break;
            case Option::kQueryLinks: setSwitch(queryLinks); break;
            case Option::kEchoCommands: setSwitch(client.console.echoCommands); break;
        }
    }
    if (accepted) return true;
    ClientPrintf("Invalid setting: %s %s\n", std::string(name).c_str(), std::string(value).c_str());
    // Shows the expected form and the stored value, which a refused setting has not changed.
    PrintOption(*index);
    return false;
}

void ClientOptions::UserDoConfig(std::string_view name, std::string_view value) {
    // The permission covers the whole setting as one text, such as "delay 5", and is asked before
    // anything changes.
    if (!WorldMay(client, PlayerPower::kSetOption, StrCat(name, " ", value))) return;
    if (!Set(name, value)) return;
    SetUserConfig(name, value, ConfigSetEnum::kPravik);
    // The result of the write is ignored: the option is in force for this session even if it could
    // not be saved.
    static_cast<void>(WriteConfig());
}

void ClientOptions::ApplyStored() {
    for (const std::string& name : Names()) {
        // Calls Set directly, so nothing is asked or written back. A stored value that Set refuses
        // is reported and the loop goes on with the next name.
        if (const std::optional<std::string> value = FindConfig(name, ConfigSetEnum::kPravik)) Set(name, *value);
    }
}

void ClientOptions::List() {
    for (const std::string& name : Names()) {
        // Prints what is stored, which need not be the value in force, since Set alone does not
        // store.
        if (const std::optional<std::string> value = FindConfig(name, ConfigSetEnum::kPravik)) {
            ClientPrintf("%s %s\n", name.c_str(), value->c_str());
        }
    }
}

void ClientOptions::PrintOption(size_t index) {
    const std::string name = NameOf(index);
    if (name.empty()) return;
    std::string help;
    if (index < kBuiltinCount) {
        help = kOptions[index].help;
    } else {
        const HostOptions host = AskHost();
        // The name found above shows that the index lies within the front end's list, and AskHost
        // makes the helps as long as the names.
        help = host.helps[index - kBuiltinCount];
    }
    ClientPrintf("configure %s %s\n", name.c_str(), help.c_str());
    ClientPrintf("current value: %s\n", FindConfig(name, ConfigSetEnum::kPravik).value_or("").c_str());
}

}  // namespace orvak::client
