#pragma once

#include <string>
#include <string_view>

// The key of a ban's setting says whom it bans: "[!process!]name[:world]" or "[!process!]$addresses[:world]".

namespace orvak::server {

enum class BanKind : bool { kUser, kAddress };

/// A key that looks like an address pattern is one, even without its "$".
BanKind EntryKeyKind(std::string_view key);
/// Whether it is made unique to one process of the host.
bool HasProcessPrefix(std::string_view key);
/// That prefix, for this process.
std::string ProcessPrefix();

/// The name, or the address pattern.
std::string_view EntrySubject(std::string_view key);
/// Empty for a key with "$".
std::string_view EntryUserPart(std::string_view key);

/// Without its spaces, at the first of which a settings file would cut it.
std::string StorableEntryKey(std::string_view key);

/// In lower case, without spaces, control characters or anything beyond ASCII.
std::string NormalizeEntryKey(std::string_view key);

/// The letters and digits of a hub path, and its first "." or "/": the scope of a world's own bans.
std::string NormalizeWorldText(std::string_view hubPath);

}  // namespace orvak::server
