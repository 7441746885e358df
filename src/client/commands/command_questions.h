#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/containers/cid.h"

// The facade's questions about a line and about what the player can run, each answered by a parser that is held and
// asks the world nothing.

namespace orvak::client {

class ZalkClientCore;

/// The usage lines or errors of the line, as a silent check collects them.
std::string GetCommandHelp(ZalkClientCore& client, std::string_view text);
/// Where the object stands among the possible values of the word that would follow the text: its position among
/// them by name, its reference number for a list that the world keeps, -1 when it is none of them, 0 for no text.
int64_t GetArgumentIndexForCid(ZalkClientCore& client, std::string_view text, Cid object, bool strict);
/// The verbs and aliases for which the object can be the source or the first argument.
std::vector<Cid> ListVerbsForCid(ZalkClientCore& client, Cid object);
/// The verbs, aliases and built-in verbs that the player can run from its own atoms.
std::vector<Cid> ListPrivateVerbs(ZalkClientCore& client);
/// The verbs and aliases of the verb panel: those with a category that have a source.
std::vector<Cid> ListPlayerVerbs(ZalkClientCore& client);
/// `GetArgumentIndexForCid` with the verb or alias that the text names given.
int64_t TryArgument(ZalkClientCore& client, std::string_view text, Cid candidate, Cid object, bool strict);
/// The name that a verb, alias, macro or built-in verb is shown by.
std::string NameOfCommandCid(ZalkClientCore& client, Cid cid);
/// The category text of a verb or alias in the verb lists; none leaves it out of them.
std::optional<std::string> GetCidCategory(ZalkClientCore& client, Cid cid);

/// A listed command as the front end shows it.
struct NamedCommand {
    std::string name;
    std::string category;
};
/// The shown names of the commands with their categories, in ascending order of name; one without a name is left out.
std::vector<NamedCommand> ListCidNames(ZalkClientCore& client, const std::vector<Cid>& commands);

}  // namespace orvak::client
