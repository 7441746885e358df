#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_files/script_parser.h"
#include "utils/containers/cid.h"

// The client script: the aliases and macros of the player's default script, of the scripts that worlds send, of
// ".script" and of the scripts that come with an address. An alias is typed like a verb; a macro is bound to a key of
// the front end. Both turn their arguments into command lines that the console runs.
//
// The default script lives at level 0 and is replaced whole when it is loaded again; every other load adds its
// definitions at a new, higher level.

namespace orvak::client {

class ZalkClientCore;
struct CommandRecord;

struct ClientScriptDefinition {
    std::unique_ptr<ScriptDefinition> body;
    uint32_t level = 0;
    /// Sent by a world: what it runs is the world's word, not the player's.
    bool worlds = false;
};

class ClientScript final : public ScriptParser {
public:
    explicit ClientScript(ZalkClientCore& client);

    std::vector<ClientScriptDefinition> aliases;
    std::vector<ClientScriptDefinition> macros;
    /// Raised while an alias runs: the lines that it runs reach verbs and built-in verbs only.
    uint8_t aliasGuard = 0;
    uint8_t replaceDepth = 0;
    uint32_t loadLevel = 0;
    /// Set while a text that came from elsewhere is loaded, whose definitions are then the world's.
    bool loadingWorlds = false;
    /// Macros bound as "ALT+" keys, for worlds made before the keys had names of their own.
    bool oldMacros = false;

private:
    void OutputError(std::string_view text) override;
    void OutputText(std::string_view text) override;
    void AddAlias(std::unique_ptr<Definition> definition) override;
    void AddMacro(std::unique_ptr<Definition> definition) override;

    ZalkClientCore& client;
};

/// The client script of the client that exists, or null while none is loaded.
ClientScript* TheClientScript();

/// Loads a script file, or the text when `file` is null, creating the client script first when there is none.
/// Returns the script's "URL" setting. A replacing load swaps the definitions of level 0.
std::optional<std::string> LoadClientScript(ZalkClientCore& client, const char* file, std::string_view text,
                                            bool replace, ScriptFileAccess access = ScriptFileAccess::kLocalFiles);
void DestroyClientScript(ZalkClientCore& client);
/// A new connection loads the user's script of that name, unless a script besides the default one has been loaded.
void LoadConnectionScript(ZalkClientCore& client, std::string_view name);
/// What the client script sets for a telnet link: its password trigger, and no prompt text or command prefix.
void ApplyClientScriptSettings(ZalkClientCore& client);
/// Whether a script other than the default one has been loaded since the client script was made.
bool ClientScriptHasExtraLoads();

void RemoveScriptLevel(ClientScript& script, uint32_t level);
void SortDefinitionsByLevel(ClientScript& script);
/// Whether some alias that does not begin with "." is not hidden: the verb panel then has commands.
bool HasVisibleAlias();
/// The macro that the first word of the text names, or 65535.
uint32_t FindMacro(std::string_view text);
/// Runs the macro that the first word names with the rest as its command line; false when none is named.
bool ExecMacroText(ZalkClientCore& client, std::string_view text);
/// Runs a chosen alias or macro: its command text, line by line, through the console.
void RunScriptDefinition(ZalkClientCore& client, const CommandRecord& record);

/// "" past the end.
std::string_view GetAliasName(uint32_t index);
std::string_view GetMacroName(uint32_t index);
/// The category of an alias in the verb lists: empty when unknown, the verb panel's title for an empty one, and none
/// (leaving it out of the lists) when the alias has none.
std::optional<std::string> GetAliasCategory(ZalkClientCore& client, uint32_t index);
/// The alias or macro that a candidate names, or null.
const ClientScriptDefinition* FindScriptDefinition(Cid candidate);

}  // namespace orvak::client
