#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "net/links/net_file.h"
#include "net/protocol/wire_values.h"
#include "utils/addresses/query_params.h"

namespace orvak::client {

class ZalkClientCore;

/// What the client does with a file that the world offers, from its "action" parameter. A file with no parameters
/// is the player's own savefile of the world.
enum class FileMode : uint8_t {
    kSave = 0,
    kRun = 1,
    kBrowseFile = 3,
    kBrowseResource = 4,
    kSavefile = 6,
    kBrowseText = 7,
    kLoadResource = 8,
    kOutputFile = 9,
};

/// The mode of an offer's parameters ("##action=load_rsc" and the like); nothing for one that the client refuses.
std::optional<FileMode> ClassifyFileAction(std::string_view parameters, QueryParams& parsed);

/// Whether a file of that name may be saved or run at all: programs and scripts never are.
bool IsRefusedDownloadName(std::string_view name);

/// Decides on a file that the world offers (message 159): where it goes, or that it is refused. The link's owner
/// passes the answer to `ClientSocket::PrepareDownload`.
DownloadChoice ChooseOfferedFile(ZalkClientCore& client, NetFile& file);

/// Acts on a file that has arrived, or that failed to: a resource file settles its record; an offered one is handed
/// to the front end by its mode. Gives whether it succeeded, for the answer to the world (message 155).
bool FinishIncomingFile(ZalkClientCore& client, NetFile& file, bool received);

/// Hands a file of the cache to the front end as the mode says: the name it is given is `name` when that is a safe
/// relative path, else the entry's, else "file" and the type's extension. False when the cache has no such file.
bool RunCacheFile(ZalkClientCore& client, uint32_t crc, FileMode mode, std::string_view name,
                  const QueryParams& parsed = {});

}  // namespace orvak::client
