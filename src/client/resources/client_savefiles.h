#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The player's own savefiles of the worlds that the player plays, one for each key and world, in the key's folder of
// the user's data. A world is told apart by where the player reached it, which it cannot claim: the numeric address and
// port that the client's connection reached, however the address was spelled, or the world file that the client runs.
// Within that place the world's hub id, or else its name, picks the file, so that worlds run one after another at one
// address keep theirs apart. Since that name is the world's own word, a place keeps only the few savefiles written
// last, the oldest giving way, and none larger than a bound: a world that renames itself before each export leaves no
// more than those. A world can still reach the player's machine at many addresses or ports, so all the places of all
// keys together keep a bound of their own as well, the savefiles written longest ago giving way first, whichever world
// wrote them; the one just written always stays. A world that moves to another address starts without its savefile
// there; the player takes it along by moving the place's folder.

namespace orvak::client {

class ZalkClientCore;

/// The most savefiles that one place keeps.
inline constexpr size_t kKeptSavefilesInPlace = 4;
/// The largest savefile that is kept.
inline constexpr uint64_t kLargestSavefile = uint64_t{16} << 20;
/// The most savefiles, and bytes of savefiles, that all the places of all keys keep together. Twice what one place can
/// hold, so that no one place can take all of it.
inline constexpr size_t kKeptSavefiles = 256;
inline constexpr uint64_t kKeptSavefileBytes = uint64_t{128} << 20;
static_assert(kKeptSavefileBytes >= 2 * kKeptSavefilesInPlace * kLargestSavefile);

/// The folder, within the key's, of the savefiles of the world at that host and port: the address that the connection
/// reached, as the system gives it. A host that is more than a plain name or number is known by its digest.
std::string AddressSavefilePlace(std::string_view host, std::string_view port);
/// The folder, within the key's, of the savefiles of the world that the client runs from that file.
std::string WorldFileSavefilePlace(std::string_view path);

/// The file name of a savefile within its place: "<hub id>.sav" for a world with a hub id, else one made of the
/// world's name, which stays the same from one run of the world to the next.
std::string ClientSavefileName(uint32_t hubId, std::string_view worldName);

/// Where this client keeps the player's own savefile of the current key and world; none when there is nowhere, or the
/// link reached no world that can be told apart. A savefile of the same name that was kept in the key's folder itself,
/// before savefiles had places, or in a place named by the address as the player spelled it, before places were named
/// by the address reached, moves into the first place that asks for it, and belongs there from then on. The "0.sav"
/// that worlds without a hub id once shared is no world's name, and stays where it is.
std::optional<std::string> ClientSavefilePath(ZalkClientCore& client);

/// Once a savefile was written at `path`, removes the oldest others of its place beyond the place's bound, then the
/// oldest of all places beyond the bound of them all, and the places that this leaves empty.
void KeepSavefilesInBound(const std::string& path);

}  // namespace orvak::client
