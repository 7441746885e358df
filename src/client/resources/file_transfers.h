#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
/// passes the answer to `ClientSocket::PrepareDownload`. Nothing for a file that is run or saved: those wait for the
/// player, whom the owner asks through `AskAboutOffer` once it holds the file.
std::optional<DownloadChoice> ChooseOfferedFile(ZalkClientCore& client, NetFile& file);

/// The name that a file the world offers to save is proposed under: the last part of the world's path as UTF-8, without
/// the leading dots that would hide it, so that the world names neither a folder nor a file of the player's settings,
/// without what a terminal would obey and the spaces around it, so that the name written is the one that the player was
/// shown, and cut where a character begins to what a folder holds, its extension kept.
inline constexpr std::string_view kUnnamedDownload = "download";
std::string ProposedDownloadName(std::string_view offered);

/// Asks the player whether to run, or where to save, a file that `ChooseOfferedFile` left waiting. The front end may
/// take the question, and then answers through the facade; otherwise the console asks it, for a file to save only
/// when the player wants to be asked ("query-files"), and a file to save that nobody asks about is refused, with a
/// word to the player. A file that exists is written over only on the player's yes. The answer comes to
/// `ContinueWithRun` or `ContinueWithDownload` by the file's CRC.
void AskAboutOffer(ZalkClientCore& client, const NetFile& file);

/// The player's answer for a file to run: it goes into the cache, or is refused. False when no file of that CRC waits.
bool ContinueWithRun(ZalkClientCore& client, uint32_t crc, bool accept);
/// The player's answer for a file to save: the path to write it to, or nothing to refuse it. A path that cannot be
/// written refuses it too. False when no file of that CRC waits.
bool ContinueWithDownload(ZalkClientCore& client, uint32_t crc, std::optional<std::string_view> path);

/// Acts on a file that has arrived, or that failed to: a resource file settles its record; an offered one is handed
/// to the front end by its mode. Gives whether it succeeded, for the answer to the world (message 155).
bool FinishIncomingFile(ZalkClientCore& client, NetFile& file, bool received);

/// Hands a file of the cache to the front end as the mode says. `text` is the name to give it for a file to run or a
/// resource to show, used when it is a safe relative path (else the entry's name, else "file" and the type's
/// extension); the browser's options for a file to browse; the control for a file to output. Every caller acts for the
/// world, so a mode that saves, runs or shows a file needs the player's files effect, and `kSave`, which would name a
/// file of the player's, is refused. False when there is no such file or it is refused.
bool RunCacheFile(ZalkClientCore& client, uint32_t crc, FileMode mode, std::string_view text);
/// A world's own request to run a file of the cache: the player is asked first, as for an offer to run a file, and the
/// file runs only on a yes. False when the cache has no such file, or the player's files effect is off.
bool AskToRunCacheFile(ZalkClientCore& client, uint32_t crc, std::string_view text);
/// The answer to that question, from the console or from the front end that took it; false when none was asked.
bool RunAskedCacheFile(ZalkClientCore& client, uint32_t crc, bool accept);

}  // namespace orvak::client
