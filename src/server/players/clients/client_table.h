#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "server/players/clients/server_client.h"

// The clients, by the index that a client value carries. Every function ignores an index that names none. World thread
// only.

namespace orvak::server {

/// Takes the lowest free index, and starts the tick if it has stopped. `kNoId` when the table is full.
ClientId AddServerClient(ClientLink& link);

ServerClient* GetServerClient(ClientId index);

/// The client of a client value or of one of its lists; null for any other value.
ServerClient* GetClientOfValue(Value value);

/// Names one session of a client across a wait, in which its index may pass to somebody else.
class ClientTicket {
public:
    explicit ClientTicket(const ServerClient& client) : index(client.index), serial(client.sessionSerial) {}

    /// Null once that session is over.
    ServerClient* Find() const {
        ServerClient* client = GetServerClient(index);
        return client && client->sessionSerial == serial ? client : nullptr;
    }

private:
    ClientId index;
    uint64_t serial;
};

/// Every client's index is below this.
ClientId ClientIndexLimit();
uint32_t ClientCount();

/// Calls `visit(client)` by rising index. It may add and drop clients.
template <typename Visit>
void ForEachClient(Visit visit) {
    for (ClientId index = 0; index < ClientIndexLimit(); ++index) {
        if (ServerClient* client = GetServerClient(index)) visit(*client);
    }
}

/// Detaches its link, runs its `Del` and its mob's `Logout`, and nulls every reference to it.
void DropServerClient(ClientId index);

/// The same, without a word and without its unsent output.
void KillClient(ClientId index);

/// Logs the client out and leaves it connected, ready for another hello.
void ResetClientForReconnect(ClientId index);

/// The clients that are people.
uint32_t CountPlayers();
/// Tells the host how many play, once the present turn is over: however many come or go in a turn, they are counted
/// once, where a count for each of a crowd that leaves together would cost the square of their number.
void ReportPlayerCount();

/// `client.connection`; empty for none.
std::string_view ConnectionKindText(const ServerClient& client);

/// Among the clients that scripts can name: the one with that ckey, the lowest if there are several, or `kNoId`.
ClientId FindClientByCkey(StringId ckey);
/// Whenever a client is given a ckey, so that `FindClientByCkey` finds it by that ckey; before it is given another,
/// or its session ends, `ForgetClientCkey`.
void NoteClientCkey(const ServerClient& client);
void ForgetClientCkey(const ServerClient& client);

/// The key of a mob or a client, or a text itself. `kNoId` for anything else.
StringId KeyIdOfValue(Value value);

/// The client with that key.
ServerClient* FindClientOfPlayer(Value player);

/// Whether it is the player of the client that runs this world itself, over a link within the process.
bool IsWithinProcess(const ServerClient& client);
/// Whether it is connected from this machine, whichever of its users runs the program. It says where the player is, and
/// grants nothing.
bool ComesFromThisMachine(const ServerClient& client);
/// Whether it is a program of the host's own user on this machine: a link within this process, or one from 127.0.0.1
/// whose socket that user holds and that is no other world's link. Whatever the host lets its own machine do is
/// granted on this; another user's program is a stranger, as if from another machine.
bool IsHostsOwnProgram(const ServerClient& client);
/// The one question that every grant for a key asks of a link: whether it may have what the host or the hub holds for
/// its key (the administrator's rights, an invitation, a ban's exemption, the pager's word that the key is a friend,
/// its medals, scores and hub data, the host's messages to it). Only a key that something has proved, or one named by
/// the host's own program, may.
bool HoldsRightsOfKey(const ServerClient& client);
/// Whether the world may read or change what the hub holds for the key of a player (a client, a mob or a key's text):
/// not while a link whose key nothing proved plays it. A key that no link plays is the world's own to name.
bool MayActForPlayer(Value player);
bool ClientIsAdmin(const ServerClient& client);

/// The connections that had a key and have closed, oldest first, and then those that are open.
std::vector<NetworkProfileInfo> DescribeConnections();
void FreeDisconnectHistory();

/// The mob no longer names its client, and lets go of it.
void ClearMobClient(Mob& mob);

/// Leaves both without the other, and the mob with its key. Gives the mob, if it was the client's.
OwnedValue UnlinkClientMob(ServerClient& client);

/// Does nothing for null.
void CallMobLogout(Value mob);

/// How many logins have been completed since the server started.
uint32_t CompletedLoginCount();
void CountCompletedLogin();
void ResetLoginCount();

}  // namespace orvak::server
