#pragma once

#include <string>
#include <string_view>

#include "server/players/clients/client_table.h"
#include "server/players/clients/server_client.h"
#include "server/procs/proc_frame.h"

// From a connection to a player with a mob. Every step may run script code and drop the client.

namespace orvak::server {

/// A native client's key, in the state `kAwaitingKey`, which its link sets on accepting the hello.
void HandleKeyMessage(ClientId index, ByteView body);

/// Marks the client as a terminal, names it after its address and logs it in.
void NameTelnetClient(ClientId index);

void LoginCgiClient(ClientId index, std::string_view key, std::string_view gender);

/// Too long, with characters that no key has, or without a letter or digit.
bool IsBadKeyName(std::string_view name);
/// Whether the key has a form that the world gives its links of its own accord: terminals, guests, browsers' guests,
/// the host's own connection and Steam logins. Such keys compare in their canonical forms.
bool IsWorldMadeKey(std::string_view name);
/// Gives the client its key, in every form that the world knows it by.
void NameClient(ServerClient& client, std::string_view key, Gender gender);

/// The name of the client's entry among the stored certificates.
std::string StoredCertificateName(const ServerClient& client);

/// Whether anything but the program itself vouches for the certificate. Only `kVouchedFor` proves the key.
enum class CertificateProof : uint8_t {
    kShownByProgram,
    kVouchedFor,  ///< By the hub or the Steam library, for this login.
    /// By the hub on an earlier visit. The program shows that it holds the certificate only by using the key that
    /// it gives the link, 32 bits that a stranger finds by a search of what the world sends.
    kRecalled,
};

/// Marks the client as certified, tells it so, and goes on with its login. `certificate` may be empty.
void AcceptCertificate(ClientId index, std::string_view certificate, CertificateProof proof);

/// Goes on once the client is known to be allowed in: settles who keeps its key, and logs it in.
void AdmitClient(ClientId index);

/// Sets up the client's vars and sends what precedes its session.
void CompleteLogin(ClientId index);

/// Sends what a player needs to begin and calls the client's `New`, once per login.
void StartClientSession(ClientId index);

/// The procs of the world's own login in one session of a client: its `New`, and the `Login` of each mob that it is
/// given meanwhile, which may ask the player for a name or whatever else. Each of them holds it in its callback; once
/// the last has gone, by returning or by being ended, the client's link learns that the login is over.
struct WorldLoginRound {
    explicit WorldLoginRound(const ServerClient& client) : ticket(client) {}
    ~WorldLoginRound();
    WorldLoginRound(const WorldLoginRound&) = delete;
    WorldLoginRound& operator=(const WorldLoginRound&) = delete;

    ClientTicket ticket;
};

/// For a proc about to be called for the client: a callback that keeps its world's login going until the proc has
/// gone. Null when that login is over.
ProcCallback JoinWorldLogin(const ServerClient& client);

/// The built-in `client/New`: finds or makes the player's mob, and gives it. `callback` moves on to `Topic` when that
/// is called.
OwnedValue ClientNewDefault(ClientId index, StringId topic, ProcCallback& callback);

}  // namespace orvak::server
