/*
 * Answers questions about a command line by building a short-lived CmdParser and reading the
 * candidates or messages it ends up with. The lists of commands start from an empty text, whose
 * candidates are then filtered by flags, category or source. Questions about an object append its
 * name to the text as one more word and look for the object among the values of that word. The
 * list of verbs for an object joins both ways: it tries each verb and alias in turn with the
 * object as the next word.
 */
#include "client/commands/command_questions.h"

#include <algorithm>

#include "client/commands/argument_types.h"
#include "client/commands/client_script.h"
#include "client/commands/cmd_parser.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/proc_record.h"

namespace orvak::client {

using namespace arg_types;

std::vector<Cid> CmdParser::CollectCommands() {
    values.clear();
    CollectVerbCandidates();
    return values;
}

int64_t CmdParser::IndexOfLastWordValue(Cid object, bool strict) {
    Run();
    if (const auto pending = std::find_if(values.begin(), values.end(), IsPending); pending != values.end()) {
        // A pending entry stands for a list that is not at hand, so only the type can be checked,
        // by the low 24 bits of its index, and the object's reference number takes the place of a
        // position.
        if (!CidMatchesTypeMask(object, pending->index & 0xFFFFFF, strict)) return -1;
        const uint32_t number = CidToEmbeddedDotNum(world, object);
        return number == kNoEmbeddedDotNum ? -1 : int64_t{number};
    }
    // The position counts from zero in the sorted list, so the sort has to come before the search.
    SortCidsByName(world, ClientGetCidName(world, object), values);
    const auto found =
        std::find_if(values.begin(), values.end(), [&](Cid value) { return CidsEqual(world, value, object); });
    return found == values.end() ? -1 : found - values.begin();
}

namespace {

int64_t ArgumentIndexOf(ZalkClientCore& client, std::string_view text, Cid candidate, Cid object, bool strict,
                        Cid context) {
    // Comes before the name check, so an object without a name also gets 0 for an empty text.
    if (text.empty()) return 0;
    const std::string name = ClientGetCidName(client.world, object);
    if (name.empty()) return -1;
    // Escaped so that the whole name is read as one word of the line.
    const std::string line = StrCat(text, " ", EscapeCommandWord(name));
    CmdParser parser(client, line, candidate, {ParserOption::kStopAfterOneWord, ParserOption::kHeld});
    parser.SetContext(context);
    return parser.IndexOfLastWordValue(object, strict);
}

/// Every verb, alias and built-in verb that an empty text names, in the parser's order.
std::vector<Cid> AllCommands(ZalkClientCore& client, bool withBuiltins) {
    ParserOptions options = ParserOption::kHeld;
    if (!withBuiltins) options.Set(ParserOption::kSkipBuiltins);
    CmdParser parser(client, "", Cid::Null(), options, CmdParser::Mode::kComplete);
    return parser.CollectCommands();
}

}  // namespace

std::string GetCommandHelp(ZalkClientCore& client, std::string_view text) {
    CmdParser parser(client, text, Cid::Null(), {ParserOption::kValidateSilently, ParserOption::kHeld});
    parser.Run();
    return parser.Messages();
}

int64_t GetArgumentIndexForCid(ZalkClientCore& client, std::string_view text, Cid object, bool strict) {
    return ArgumentIndexOf(client, text, Cid::Null(), object, strict, Cid::Null());
}

int64_t TryArgument(ZalkClientCore& client, std::string_view text, Cid candidate, Cid object, bool strict) {
    // The object is also the context here, unlike in GetArgumentIndexForCid, which passes null.
    return ArgumentIndexOf(client, text, candidate, object, strict, object);
}

std::string NameOfCommandCid(ZalkClientCore& client, Cid cid) {
    // The parser is never run; it only lends its NameOf.
    CmdParser parser(client, "", Cid::Null(), ParserOption::kHeld);
    return parser.NameOf(cid);
}

std::vector<Cid> ListVerbsForCid(ZalkClientCore& client, Cid object) {
    std::vector<Cid> listed;
    for (const Cid candidate : AllCommands(client, false)) {
        if (candidate.kind == CidKind::kVerb) {
            const ClientVerb* verb = client.world.GetVerb(candidate.index);
            if (!verb || (verb->verbFlags & ToUnderlying(ProcFlag::kNoPopupMenu))) continue;
        } else if (candidate.kind == CidKind::kAlias) {
            const ClientScriptDefinition* alias = FindScriptDefinition(candidate);
            if (!alias || alias->body->popupMenu == 0) continue;
        } else {
            continue;
        }
        const std::string name = EscapeCommandWord(NameOfCommandCid(client, candidate));
        // Compared with -1 because 0 is a valid position, the first.
        if (TryArgument(client, name, candidate, object, true) != -1) listed.push_back(candidate);
    }
    return listed;
}

std::vector<Cid> ListPrivateVerbs(ZalkClientCore& client) {
    std::vector<Cid> listed;
    for (const Cid candidate : AllCommands(client, true)) {
        // Only verbs are tested; candidates of other kinds are kept as they come.
        if (candidate.kind == CidKind::kVerb) {
            if (!IsVerbAccessible(client.world, candidate.index)) continue;
            if (FindVerbSource(client.world, candidate.index).IsNull()) continue;
        }
        listed.push_back(candidate);
    }
    return listed;
}

std::vector<Cid> ListPlayerVerbs(ZalkClientCore& client) {
    std::vector<Cid> listed;
    for (const Cid candidate : AllCommands(client, true)) {
        const bool categorized = candidate.kind == CidKind::kVerb || candidate.kind == CidKind::kAlias;
        // Only a missing category drops a command; an empty one passes. Other kinds are judged by
        // their source alone.
        if (categorized && !GetCidCategory(client, candidate)) continue;
        if (HasVerbSource(client.world, candidate)) listed.push_back(candidate);
    }
    return listed;
}

// An unknown verb gives the empty text rather than no value, and a verb whose category is set but
// empty gets the client's default.
std::optional<std::string> GetCidCategory(ZalkClientCore& client, Cid cid) {
    switch (cid.kind) {
        case CidKind::kVerb: {
            const ClientVerb* verb = client.world.GetVerb(cid.index);
            if (!verb) return std::string();
            if (!verb->category) return std::nullopt;
            if (verb->category->empty()) return client.DefaultVerbCategory();
            return *verb->category;
        }
        case CidKind::kAlias: return GetAliasCategory(client, cid.index);
        default: return std::string();
    }
}

std::vector<NamedCommand> ListCidNames(ZalkClientCore& client, const std::vector<Cid>& commands) {
    std::vector<NamedCommand> named;
    for (const Cid command : commands) {
        std::string name = NameOfCommandCid(client, command);
        if (!name.empty()) named.push_back({std::move(name), GetCidCategory(client, command).value_or("")});
    }
    // Stable, so commands with equal names keep the order they came in.
    std::ranges::stable_sort(named, {}, &NamedCommand::name);
    return named;
}

}  // namespace orvak::client
