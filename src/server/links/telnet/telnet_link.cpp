#include "server/links/telnet/telnet_link.h"

#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "net/links/socket_lib.h"
#include "net/protocol/handshake.h"
#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "server/players/client_messages.h"
#include "server/players/clients/client_table.h"
#include "server/players/logins/login.h"
#include "utils/strings/heap_memory.h"

namespace orvak::server {
namespace {

/// As much as one terminal may have read before the others get their turn.
constexpr size_t kReadSize = 4096;
/// What a byte of a terminal costs of the share of a turn that the input of all links has, in bytes of frames. A
/// terminal's text is looked through for commands, backspaces and line ends, and kept, where a frame's body is only
/// kept; and a line left unfinished costs no message. So a crowd of typists that never end their lines reads no more
/// than a quarter of the share's bytes in a turn, which takes well under a tick to take in.
constexpr size_t kShareCostOfAByte = 4;

/// The terminals that serve a client, by address: counted as they come and go, since a count over every client for
/// each that comes would make a crowd of them slow to take in. Never destroyed, since links may outlive the
/// program's statics.
std::unordered_map<std::string, int>& TerminalsByAddress() {
    static auto& terminals = *new std::unordered_map<std::string, int>;
    return terminals;
}

}  // namespace

LinkPtr<ServerSideLink> TelnetLink::Make(const std::string& address) {
    int& terminals = TerminalsByAddress()[address];
    if (terminals >= kMostPerAddress) {
        ServerLogPrintf("Closed the link of a terminal from %s: %d terminals already play from that address.\n",
                        address.c_str(), kMostPerAddress);
        return nullptr;
    }
    LinkPtr<TelnetLink> link = MakeLink<TelnetLink>();
    link->countedAddress = address;
    ++terminals;
    return link;
}

void TelnetLink::Detach() {
    StopCountingAtAddress();
    ServerSideLink::Detach();
}

void TelnetLink::StopCountingAtAddress() {
    if (countedAddress.empty()) return;
    const auto terminals = TerminalsByAddress().find(std::exchange(countedAddress, {}));
    if (terminals != TerminalsByAddress().end() && --terminals->second == 0) TerminalsByAddress().erase(terminals);
}

void TelnetLink::Connected() {
    ServerClient* client = Client();
    if (!client) return;
    const RefPtr<TelnetLink> self(this);
    client->clientVersion = kProtocolVersion;
    client->clientBuild = kProtocolBuild;
    ServerSideLink::Connected();
    session.Greet();
    HadItsChance();
    if (!CheckLogin()) NameTelnetClient(client->index);
}

void TelnetLink::TakeFirstBytes(const FirstBytes& first) {
    typing.SetLineTerminator(first.lineEnd);
    awaitsEnter = first.awaitsEnter;
    HandleTyping(first.bytes);
}

bool TelnetLink::ReadMessages() {
    const RefPtr<TelnetLink> self(this);
    // Nothing more is read while typed lines wait, so that a terminal that types faster than its turns come waits in
    // the system's buffers.
    if (!HandleLines()) return false;
    std::array<uint8_t, kReadSize> bytes;
    const size_t count = ReadData(bytes);
    static_cast<void>(SocketLib::Instance().TakeReadBudget(Socket(), count * (kShareCostOfAByte - 1)));
    if (!Client()) {
        static_cast<void>(DiscardAfterDrop(count));
        return false;
    }
    HandleTyping(ByteView(bytes.data(), count));
    return false;
}

size_t TelnetLink::UnfinishedInputMemory() const {
    size_t held = typing.HeldMemory();
    for (const std::string& line : waitingLines) held += sizeof line + HeapMemory(line);
    return held;
}

void TelnetLink::HandleTyping(ByteView bytes) {
    ServerClient* client = Client();
    if (!client) return;
    typing.Feed(AsText(bytes));
    if (const std::optional<uint16_t> width = typing.TakeWindowWidth()) session.SetWindowWidth(*width);
    if (!HasMessageBudgetFor(*client, TakeTypedLines())) return KillClient(client->index);
    HandleLines();
    if (typing.HeldBytes() > kLongestLine) Abort();
}

size_t TelnetLink::TakeTypedLines() {
    size_t taken = 0;
    for (std::optional<std::string> line; (line = typing.TakeLine()); ++taken) waitingLines.push_back(*line);
    return taken;
}

bool TelnetLink::HandleLines() {
    while (Client() && IsOpen() && !waitingLines.empty()) {
        if (!SocketLib::Instance().TakeMessageBudget(Socket(), SocketLib::MessageCost::kRestOfTurn)) return false;
        const std::string line = std::move(waitingLines.front());
        waitingLines.pop_front();
        if (std::exchange(awaitsEnter, false) && line.empty()) continue;
        session.HandleLine(line);
    }
    return true;
}

void TelnetLink::OnTick() {
    // The question's choices are asked of the world, whose answer may drop the client.
    const RefPtr<TelnetLink> self(this);
    const ServerClient* client = Client();
    if (client) session.RefreshPrompt(StringText(IdIfType(client->commandPrompt.Get(), ValueTag::kString)));
}

}  // namespace orvak::server
