/*
 * Sends messages to clients and removes clients from the server. What goes out here passes through
 * `SendToClient`, which drops it while a world loads or when there is no link, and which brings a
 * logged-in client's resource list up to date first. The goodbye functions send a last message and
 * then drop the client by its id, so a reference to it must not be used afterwards.
 */
#include "server/players/output/client_sending.h"

#include <algorithm>

#include "net/protocol/to_client.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

// An id without a file still gets an entry, so the entries after it keep their places in the list.
// An id other than `kNoId` is also reported as a gap.
to_client::AnnouncedResource DescribeResource(ResourceId id) {
    constexpr to_client::AnnouncedResource kMissing{0xFFFFFFFF, RscType{8}};
    if (const CacheFile* file = world.resources->GetFile(id)) return {file->crc, file->type};
    if (id != kNoId) InternalBugPrinter("Discontinuous cache list\n");
    return kMissing;
}

}  // namespace

WireFormat WorldWireFormat() {
    return {.wideVerbIds = HasWideProcIds(), .wideTypeMasks = WorldVersion() >= kWideTypeMasksSince};
}

void SendToClient(ServerClient& client, MessageView message) {
    if (hosting.loading || !client.link) return;
    if (client.IsLoggedIn() && client.announcedResources < world.resources->GetCount()) SendResourceList(client);
    client.link->Send(message);
}

void SendResourceList(ServerClient& client) {
    to_client::ResourceList list;
    while (client.announcedResources < world.resources->GetCount()) {
        // The count moves on before the list is sent. `SendToClient` calls this function while the
        // count lags, so the nested call there finds nothing left to announce and the two do not
        // call each other for ever.
        list.items.push_back(DescribeResource(client.announcedResources++));
    }
    SendToClient(client, std::move(list));
}

void SendGoodbye(ClientId index, GoodbyeReason reason, uint32_t neededVersion) {
    if (ServerClient* client = GetServerClient(index)) SendToClient(*client, to_client::Goodbye{reason, neededVersion});
    DropServerClient(index);
}

void AcknowledgeQuit(ClientId index) {
    if (ServerClient* client = GetServerClient(index)) SendToClient(*client, to_client::QuitAck{true});
    DropServerClient(index);
}

void RejectUnexpectedMessage(ClientId index, MessageView message) {
    InternalBugPrinter("Unexpected message %hu,%zu\n", ToUnderlying(message.type), message.body.size());
    SendGoodbye(index, GoodbyeReason::kKilled);
}

// No `recipients` means everybody, while a given list reaches only clients it names. The keys go
// through `ToCkey` because they are compared with the clients' own ckeys.
void SendHostMessage(std::optional<std::string_view> recipients, std::string_view message) {
    std::vector<std::string> ckeys;
    for (const std::string_view key : SplitText(recipients.value_or(""), ',')) ckeys.push_back(ToCkey(key));
    std::erase(ckeys, "");

    const std::string text = StrCat("Message from host:\n", message, "\n\n");
    ForEachClient([&](ServerClient& client) {
        // A message for a key is the host's word to whoever holds it, not to a stranger who names it.
        const bool isRecipient =
            !recipients || (std::ranges::count(ckeys, StringText(client.Ckey())) > 0 && HoldsRightsOfKey(client));
        if (!isRecipient) return;
        // A terminal has no place for a session's texts but its output.
        client.kindBits.Has(ConnectionKind::kTelnet) ? SendToClient(client, to_client::Text{text})
                                                     : SendToClient(client, to_client::SessionText{text});
    });
}

void BroadcastPort(uint32_t port) {
    ForEachClient([port](ServerClient& client) { SendToClient(client, to_client::PortChanged{port}); });
}

void DropAllClients() {
    ForEachClient([](const ServerClient& client) {
        client.IsLoggedIn() ? SendGoodbye(client.index, GoodbyeReason::kClosed) : DropServerClient(client.index);
    });
}

}  // namespace orvak::server
