/*
 * Keeps the client's aliases and macros, loads the scripts that define them and runs them.
 * LoadClientScript sets the level and the world mark before it reads a script, and AddAlias and
 * AddMacro stamp both on each definition they store. Level 0 belongs to replacing loads, higher
 * levels to additional ones. Candidates name a definition by its place in its list, and
 * RunScriptDefinition turns one with its arguments into command lines for the console.
 */
#include "client/commands/client_script.h"

#include <algorithm>

#include "api/zalk_client.h"
#include "client/commands/cmd_parser.h"
#include "client/commands/command_record.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "script/script_files/alias_code.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/game_text/command_words.h"
#include "utils/markup/style_block_counters.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {

namespace {

/// Worlds made before this version bind their macros as "ALT+" keys.
constexpr uint32_t kNamedMacroKeysVersion = 507;
constexpr uint32_t kNoDefinition = 0xFFFF;

void AppendDefinition(std::vector<ClientScriptDefinition>& list, std::unique_ptr<ScriptDefinition> body, uint32_t level,
                      bool worlds) {
    // Grown a few entries at a time, as scripts add their definitions one by one.
    constexpr size_t kGrowth = 16;
    // Room is added at sizes 0, 16, 32 and so on, so push_back itself never has to grow the list.
    // Growth moves the entries, so a pointer to an entry does not survive it.
    if (list.size() % kGrowth == 0) list.reserve(list.size() + kGrowth);
    list.push_back({std::move(body), level, worlds});
}

// Null for an index past the end, which includes kNoDefinition in lists of ordinary size. The
// pointer holds only until the list changes.
const ClientScriptDefinition* DefinitionAt(const std::vector<ClientScriptDefinition>& list, uint32_t index) {
    return index < list.size() && list[index].body ? &list[index] : nullptr;
}

/// The definition's text for each argument value: numbers as "%.6g", texts and files as they are.
std::vector<std::string> ArgumentTexts(const CommandRecord& record) {
    std::vector<std::string> texts;
    for (const CommandValue& value : record.values) {
        switch (value.kind) {
            // Six significant digits: 0.5 stays "0.5", but 1234567 becomes "1.23457e+06".
            case ValueKind::kNumber: texts.push_back(StrFormat("%.6g", static_cast<double>(value.number))); break;
            case ValueKind::kText:
            case ValueKind::kFile: texts.push_back(value.text); break;
            // Other kinds still add an empty text, so that each later argument keeps its position.
            default: texts.emplace_back(); break;
        }
    }
    return texts;
}

}  // namespace

ClientScript::ClientScript(ZalkClientCore& client) : client(client) {
    const uint32_t version = client.session.worldVersion;
    // Version 0 does not count as old: 506 gives old macros, 507 and 0 give new ones.
    oldMacros = version != 0 && version < kNamedMacroKeysVersion;
}

void ClientScript::OutputError(std::string_view text) {
    // The reader's message quotes the script, which may be a world's, as it is written.
    FrontEndPuts(AsMarkup(text));
}

void ClientScript::OutputText(std::string_view text) {
    client.owner.PutsHtml_CIO(text);
}

void ClientScript::AddAlias(std::unique_ptr<Definition> definition) {
    if (!definition) return;
    AppendDefinition(aliases, std::move(definition), loadLevel, loadingWorlds);
}

void ClientScript::AddMacro(std::unique_ptr<Definition> definition) {
    if (!definition) return;
    // The texts are copied out first, because the definition is moved into the list before the
    // front end hears of the key.
    const std::string name = definition->name.value_or("");
    // A macro with one of these two names switches the style for itself and for the macros after
    // it, and is still stored like the others.
    if (EqualsNoCase(name, "old_macros")) oldMacros = true;
    if (EqualsNoCase(name, "new_macros")) oldMacros = false;
    const std::string description = definition->desc.value_or("");
    const std::string returnText = definition->returnText.value_or("");
    AppendDefinition(macros, std::move(definition), loadLevel, loadingWorlds);
    // In the old style "F1" is bound as "ALT+F1+REP" and, below, also as "F1+REP". A one-character
    // name such as "a" gets only the ALT form. In the new style the name is the key as it stands.
    const std::string key = oldMacros ? StrCat("ALT+", name, "+REP") : name;
    client.owner.AddMacroKey_CIO(key, description, returnText, oldMacros);
    if (oldMacros && name.size() != 1) {
        client.owner.AddMacroKey_CIO(StrCat(name, "+REP"), description, returnText, oldMacros);
    }
}

ClientScript* TheClientScript() {
    ZalkClientCore* client = TheClient();
    return client ? client->script.get() : nullptr;
}

std::optional<std::string> LoadClientScript(ZalkClientCore& client, const char* file, std::string_view text,
                                            bool replace, ScriptFileAccess access) {
    if (!client.script) client.script = std::make_unique<ClientScript>(client);
    ClientScript& script = *client.script;
    // Remembered because a replacing load works at level 0 and must restore the count of
    // additional loads afterwards.
    const uint32_t level = script.loadLevel;
    // The style sheets of a replacing load become the default ones of the host's printers.
    std::optional<StyleBlockCounter::Raised> replacingSheets;
    if (replace) {
        ++script.replaceDepth;
        replacingSheets.emplace(DefaultStyleSheetMode());
        // Only level 0 is dropped, so what additional scripts defined outlives a replacing load.
        RemoveScriptLevel(script, 0);
        script.loadLevel = 0;
    } else {
        // The raised level stays after the load: starting from 0, two additional scripts get
        // levels 1 and 2.
        script.loadLevel = level + 1;
    }
    script.SetFileAccess(access);
    // A script file that a world's own definition loads, such as one that it has just handed over, is its word too.
    script.loadingWorlds = access == ScriptFileAccess::kNone || client.worldsWord > 0;
    {
        // The style sheets of any script style what the world prints after it.
        const StyleBlockCounter::Raised loading(KeepStyleRules());
        script.Load(file, text);
    }
    script.loadingWorlds = false;
    if (replace) {
        replacingSheets.reset();
        --script.replaceDepth;
        // A load nested in this one may have raised the level further, so the higher of the two is
        // kept.
        if (level > script.loadLevel) script.loadLevel = level;
        // The new level 0 entries were appended behind the older ones: levels 1, 2, 0, 0 become 0,
        // 0, 1, 2. FindMacro searches from the end, so additional scripts keep precedence.
        SortDefinitionsByLevel(script);
    }
    if (HasVisibleAlias()) client.stats.VerbsExist(true);
    return script.GetUrl();
}

void DestroyClientScript(ZalkClientCore& client) {
    client.script.reset();
}

void LoadConnectionScript(ZalkClientCore& client, std::string_view name) {
    // The load below raises the level to at least 1, so a second call does nothing until the
    // script is destroyed or its level is 0 again.
    if (ClientScriptHasExtraLoads()) return;
    const std::string path = GetConfigFile(name);
    if (!path.empty() && IsFile(path)) LoadClientScript(client, path.c_str(), {}, false);
}

void ApplyClientScriptSettings(ZalkClientCore& client) {
    if (client.script && client.script->GetPasswordTrigger()) {
        // The host asks for a password: the next line goes unechoed.
        client.connection.AddTelnetTrigger(*client.script->GetPasswordTrigger(), 0,
                                           [&client](std::string_view, uint32_t) {
                                               // A prompt that is already hidden stays as it is.
                                               // The trigger holds the client by reference, so it
                                               // must not fire after the client is gone.
                                               if (client.console.State() != PromptState::kTelnetHidden) {
                                                   client.console.SetPromptState(PromptState::kTelnetLogin);
                                               }
                                           });
    }
    client.console.playingPromptText.clear();
    if (!client.console.defaultPrefix.empty()) {
        client.console.defaultPrefix.clear();
        client.console.SetCommandPrefix("");
    }
    client.console.RefreshPrompt(false);
}

bool ClientScriptHasExtraLoads() {
    const ClientScript* script = TheClientScript();
    return script && script->loadLevel != 0;
}

// Removal shifts the places of the definitions behind, so a candidate index taken earlier may then
// name another one. The same holds for sorting.
void RemoveScriptLevel(ClientScript& script, uint32_t level) {
    const auto atLevel = [level](const ClientScriptDefinition& definition) { return definition.level == level; };
    std::erase_if(script.aliases, atLevel);
    std::erase_if(script.macros, atLevel);
}

void SortDefinitionsByLevel(ClientScript& script) {
    // The sort must be stable: within a level, a later definition has to stay behind an earlier
    // one for the backward search in FindMacro to prefer it.
    std::ranges::stable_sort(script.aliases, {}, &ClientScriptDefinition::level);
    std::ranges::stable_sort(script.macros, {}, &ClientScriptDefinition::level);
}

bool HasVisibleAlias() {
    const ClientScript* script = TheClientScript();
    if (!script) return false;
    return std::ranges::any_of(script->aliases, [](const ClientScriptDefinition& alias) {
        // An alias without a name counts as visible unless it is marked hidden. The body needs no
        // null check, as AddAlias stores none without one.
        const std::string_view name = alias.body->name ? std::string_view(*alias.body->name) : std::string_view();
        return !name.starts_with('.') && alias.body->hidden == 0;
    });
}

uint32_t FindMacro(std::string_view text) {
    const ClientScript* script = TheClientScript();
    if (!script) return kNoDefinition;
    const std::string word = UnquoteCommandWord(FirstCommandWord(text).text);
    const auto& macros = script->macros;
    // An exact match of the unquoted first word wins over the looser match below. Both passes run
    // backward, so the definition of the highest level, and the latest within it, is found first.
    for (size_t at = macros.size(); at-- > 0;) {
        if (macros[at].body->name == word) return static_cast<uint32_t>(at);
    }
    for (size_t at = macros.size(); at-- > 0;) {
        if (macros[at].body->name && TextHasNameAt(text, *macros[at].body->name)) return static_cast<uint32_t>(at);
    }
    return kNoDefinition;
}

bool ExecMacroText(ZalkClientCore& client, std::string_view text) {
    const uint32_t macro = FindMacro(text);
    if (macro == kNoDefinition) return false;
    const std::string_view rest = SkipCommandWordAndSpace(text);
    client.parsers.Start(rest, {CidKind::kMacro, macro}, ParserOption::kExecuteWhenComplete, CmdParser::Mode::kParse);
    return true;
}

void RunScriptDefinition(ZalkClientCore& client, const CommandRecord& record) {
    ClientScript* script = client.script.get();
    if (!script) return;
    const bool isAlias = record.candidate.kind == CidKind::kAlias;
    const ClientScriptDefinition* found =
        DefinitionAt(isAlias ? script->aliases : script->macros, record.candidate.index);
    if (!found) return;
    // While one alias runs, any other alias is refused, not just the same one. Macros neither set
    // nor test the guard, so an alias may still lead to a macro.
    if (isAlias && script->aliasGuard != 0) {
        InternalBugPrinter("Alias loop!\n");
        return;
    }
    const ScriptDefinition& definition = *found->body;
    const std::vector<std::string> arguments = ArgumentTexts(record);
    std::string command;
    // Without code to evaluate, the definition stands for its own name: "look" with the argument 5
    // runs the line "look 5".
    if (!definition.returnCode) {
        command = definition.name.value_or("");
        for (const std::string& argument : arguments) command += StrCat(" ", argument);
        command += '\n';
    } else {
        // Code that yields no text leaves the command empty, and then no line is run.
        command = EvalAliasCode(definition.returnCode, arguments).value_or("");
    }
    if (isAlias) ++script->aliasGuard;
    std::optional<WorldsWord> spoken;
    // Lives until the method returns, so it covers every line run below.
    if (found->worlds) spoken.emplace(client);
    std::string_view rest = command;
    // Each line that ends in a newline is run, and an unfinished rest goes to the input line: "say
    // hi" with a newline and then "say " runs the first and offers the second for typing. A line
    // may destroy the script, so neither the definition nor its list entry is used from here on.
    for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        client.console.RunLine(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (!rest.empty() && !client.commands.Event().HasSource()) client.console.PutInputLine(rest);
    // The script may have been replaced by a line that it ran.
    if (isAlias && client.script.get() == script && script->aliasGuard > 0) --script->aliasGuard;
}

std::string_view GetAliasName(uint32_t index) {
    const ClientScript* script = TheClientScript();
    const ClientScriptDefinition* alias = script ? DefinitionAt(script->aliases, index) : nullptr;
    // The view points into the definition's body, which stays in place when the list grows but
    // dies when the definition is removed.
    return alias && alias->body->name ? std::string_view(*alias->body->name) : std::string_view();
}

std::string_view GetMacroName(uint32_t index) {
    const ClientScript* script = TheClientScript();
    const ClientScriptDefinition* macro = script ? DefinitionAt(script->macros, index) : nullptr;
    return macro && macro->body->name ? std::string_view(*macro->body->name) : std::string_view();
}

std::optional<std::string> GetAliasCategory(ZalkClientCore& client, uint32_t index) {
    const ClientScript* script = client.script.get();
    const ClientScriptDefinition* alias = script ? DefinitionAt(script->aliases, index) : nullptr;
    // An unknown alias gives an empty text, while an alias without a category gives no value. An
    // empty category takes the default one, which may be no value too.
    if (!alias) return std::string();
    if (!alias->body->category) return std::nullopt;
    if (alias->body->category->empty()) return client.DefaultVerbCategory();
    return *alias->body->category;
}

const ClientScriptDefinition* FindScriptDefinition(Cid candidate) {
    const ClientScript* script = TheClientScript();
    if (!script) return nullptr;
    if (candidate.kind == CidKind::kAlias) return DefinitionAt(script->aliases, candidate.index);
    if (candidate.kind == CidKind::kMacro) return DefinitionAt(script->macros, candidate.index);
    return nullptr;
}

}  // namespace orvak::client
