#pragma once

#include <string_view>

#include "net/keys/key_coding.h"
#include "server/players/clients/server_client.h"

// The steps of a login that the hub takes part in: the age of a key, guests from elsewhere, and friends of a host who
// lets in only friends. With the hub not in use, each behaves as a world without one.

namespace orvak::server {

/// Whether logins go through the hub: it is set, has not been found unreachable of late, and is not another hub.
bool IsHubInUse();

/// Whether a key's stamps agree with the clock. The hub makes keys expire, so without it every key is timely.
bool IsKeyTimely(const ServerClient& client, const KeyMessage& key);

/// A guest who comes from elsewhere while the hub is in use: the hub says whether it may come in.
void AskHubAboutGuest(ServerClient& client);

/// A host who lets in only friends asks whether the key is one. The login goes on in `FriendCheckResult`, which lets
/// in each link of the key that asked and still holds its rights, and refuses every link of a key that is no friend.
void AskWhetherFriend(ServerClient& client);
void FriendCheckResult(std::string_view key, bool isFriend);

/// The refusal of a stranger by a host who lets in only friends, or invited guests and friends.
void RefuseStranger(ServerClient& client);

/// Forgets that the clock skew has been reported.
void ResetHubLogins();

}  // namespace orvak::server
