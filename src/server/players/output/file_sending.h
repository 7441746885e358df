#pragma once

#include <string_view>

#include "server/players/clients/server_client.h"

namespace orvak::server {

struct FileOffer {
    Value file;             ///< A resource, a file on disk or its name, or a savefile. For browsing, also the page.
    std::string_view name;  ///< What to call it; for browsing its options, and for output its control.
    FileAction action = FileAction::kSave;
    uint32_t request = kNoRequest;
};

/// False when nothing was sent: the file is a program or cannot be read, or the client takes no such file. A file that
/// the world may not read is a runtime error.
bool OfferFileToClient(ServerClient& client, const FileOffer& offer);

/// Whether the client plays or shows resources of this kind, as it told the world.
bool ShowsMedia(const ServerClient& client, RscType type);

/// A resource itself, or the one that an icon object makes of itself, which may run script code. Else null.
Value ResourceOfObject(Value object);

/// A resource itself, or the one that a file on disk or its name is stored as. Else `kNoId`.
ResourceId StoreFileValue(Value file);

RscType ResourceKindOfValue(Value file);

constexpr bool IsSoundType(RscType type) {
    return type == RscType::kMusic || type == RscType::kSound;
}

}  // namespace orvak::server
