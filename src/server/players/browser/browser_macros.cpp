/*
 * Merges the key bindings of a browser's client with those of the skin and sends them as one
 * message. `AddClientMacro` does the merging, on a list that is ordered by set and binds a key
 * once in each set. If the skin has macro sets, each goes out with the client's macros laid over
 * it; otherwise the client's list goes out as a single set, with the movement keys added first
 * when no skin could be read.
 */
#include "server/players/browser/browser_macros.h"

#include <algorithm>
#include <cstring>

#include "net/links/net_msg.h"
#include "server/model/world/world.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/client_settings.h"
#include "skin/documents/iface.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kOldStyle = "+OLDSTYLE";
constexpr std::string_view kClientSet = "macro";
constexpr std::string_view kMovementKeys[] = {"north",     "south",     "east",      "west",  "northeast",
                                              "northwest", "southeast", "southwest", "center"};

std::string_view WithoutOldStyle(std::string_view key) {
    if (EndsWithNoCase(key, kOldStyle)) key.remove_suffix(kOldStyle.size());
    return key;
}

void PutSet(NetMsg& message, std::string_view id, const std::vector<BrowserMacro>& macros) {
    message.PutLongString(id);
    // The count has 16 bits, and the loop below stops at the same limit, so that the count agrees
    // with the entries: of 70000 macros, 65535 are announced and written.
    message.PutShort(static_cast<uint16_t>(std::min<size_t>(macros.size(), 0xFFFF)));
    for (size_t index = 0; index < macros.size() && index < 0xFFFF; ++index) {
        message.PutLongString(macros[index].key);
        message.PutLongString(macros[index].command);
    }
}

}  // namespace

bool SameMacroKey(std::string_view a, std::string_view b) {
    return EqualsNoCase(WithoutOldStyle(a), WithoutOldStyle(b));
}

void AddClientMacro(std::vector<BrowserMacro>& macros, BrowserMacro macro, bool replace) {
    const auto same = std::find_if(macros.begin(), macros.end(), [&](const BrowserMacro& known) {
        // The set's name must match exactly, while the keys are compared as `SameMacroKey` does.
        return known.set == macro.set && SameMacroKey(known.key, macro.key);
    });
    if (same != macros.end()) {
        if (replace) *same = std::move(macro);
        return;
    }
    // Inserting before the first greater set keeps the sets in order and, within one set, the
    // order of adding. A macro for "a" in a list with the sets "a", "a", "c" goes in at index 2.
    const auto after =
        std::find_if(macros.begin(), macros.end(), [&](const BrowserMacro& known) { return known.set > macro.set; });
    macros.insert(after, std::move(macro));
}

void SendWebMacros(ServerClient& client) {
    if (!client.kindBits.Has(ConnectionKind::kWeb)) return;
    std::optional<IFace> skin;
    if (world.settings.interfaceFile != kNoId) {
        if (const std::optional<std::string> text = ReadResourceText(world.settings.interfaceFile)) {
            skin.emplace();
            skin->Read(*text);
        }
    }
    NetMsg message(MessageType::kWebMacros);
    // Holds the place of the number of sets, which is known only at the end. It has to stay first
    // in the body, where the last step overwrites it.
    message.PutShort(0);
    uint16_t sets = 0;
    size_t written = 0;
    if (skin && !skin->macros.empty()) {
        for (const std::unique_ptr<IMacro>& set : skin->macros) {
            std::vector<BrowserMacro> fresh;
            for (const std::unique_ptr<IMacroElem>& macro : set->elements) {
                if (macro->isDisabled.value) continue;
                AddClientMacro(fresh, {std::string(macro->name.View()), std::string(macro->command.View())}, true);
            }
            // The macro's own set is left out, so a client's binding overrides the same key in
            // every set of the skin.
            for (const BrowserMacro& macro : client.webMacros) AddClientMacro(fresh, {macro.key, macro.command}, true);
            PutSet(message, WebElementId(set->id.View()), fresh);
            written += fresh.size();
            ++sets;
        }
    } else {
        if (!skin) {
            for (const std::string_view key : kMovementKeys) {
                std::string name(key);
                name[0] = AsciiToUpper(name[0]);
                // "north" becomes "North+REP+OLDSTYLE" with the command ".north". Without
                // replacing, a "North+REP" that is already bound in the same set stays. The keys
                // remain in the client's list, and a second call does not double them.
                AddClientMacro(client.webMacros, {name + "+REP" + std::string(kOldStyle), "." + std::string(key)},
                               false);
            }
        }
        if (!client.webMacros.empty()) {
            PutSet(message, kClientSet, client.webMacros);
            written += client.webMacros.size();
            sets = 1;
        }
    }
    // A skin's set counts even when it holds no macros, so the message is dropped only when there
    // is no set at all.
    if (sets == 0 && written == 0) return;
    std::memcpy(message.MutableBody().data(), &sets, sizeof sets);
    SendToClient(client, message.View());
}

std::string WebElementId(std::string_view text) {
    std::string id;
    for (const char c : text) {
        const char lower = AsciiToLower(c);
        // Other characters are dropped, not replaced: "Map Window-1" gives "mapwindow1". Different
        // texts can therefore give the same id, as "a-b" and "ab" do.
        if (IsAsciiAlnum(lower) || lower == '.' || lower == '_') id += lower;
    }
    return id;
}

}  // namespace orvak::server
