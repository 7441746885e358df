#pragma once

#include <string>
#include <string_view>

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
/// Gives the client its key, in every form that the world knows it by.
void NameClient(ServerClient& client, std::string_view key, Gender gender);

/// The name of the client's entry among the stored certificates.
std::string StoredCertificateName(const ServerClient& client);

/// Whether anything but the program itself vouches for the certificate.
enum class CertificateProof : uint8_t {
    kShownByProgram,
    kVouchedFor,  ///< By the hub or the Steam library, for this login.
    kRecalled,    ///< By the hub on an earlier visit: the program has still to show that it holds the certificate.
};

/// Marks the client as certified, tells it so, and goes on with its login. `certificate` may be empty.
void AcceptCertificate(ClientId index, std::string_view certificate, CertificateProof proof);

/// Goes on once the client is known to be allowed in: settles who keeps its key, and logs it in.
void AdmitClient(ClientId index);

/// Sets up the client's vars and sends what precedes its session.
void CompleteLogin(ClientId index);

/// Sends what a player needs to begin and calls the client's `New`, once per login.
void StartClientSession(ClientId index);

/// The built-in `client/New`: finds or makes the player's mob, and gives it. `callback` moves on to `Topic` when that
/// is called.
OwnedValue ClientNewDefault(ClientId index, StringId topic, ProcCallback& callback);

}  // namespace orvak::server
