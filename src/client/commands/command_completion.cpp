// How the command parser completes the last word of a line: to the names that its values may go by, and to the
// files that it may name.

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "api/zalk_client.h"
#include "client/commands/argument_types.h"
#include "client/commands/cmd_parser.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "utils/files/folder_listing.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {

using namespace arg_types;

// False means that the text itself now holds the completed word, with endMark at its new end; true
// means that the result, if there is one, was only offered.
bool CmdParser::Complete() {
    std::optional<std::string> result;
    {
        const bool nested = options.Has(ParserOption::kNestedCompletion);
        // The depth is shared by the client's parsers. The member CompleteName reads it to choose
        // between showing a list and returning a completion, so it has to be raised before the
        // names are looked up and lowered right after.
        if (nested) ++client.parsers.completionDepth;
        result = CompleteCandidateNames(WordAt(Rest()));
        if (nested) --client.parsers.completionDepth;
    }
    if (result && result->ends_with(' ') && IsCompleteWord(*result)) {
        // After a whole word the quote that the next argument begins with is offered too.
        const uint32_t missing = MissingArgumentType().type;
        // The text types are compared for equality, so a mask that also allows something else gets
        // no double quote; the single quote needs a mask of nothing but file types.
        if (missing == kText || missing == kMessage || missing == kPassword || missing == kColor) {
            *result += '"';
        } else if (missing != 0 && (missing & ~kFiles) == 0) {
            *result += '\'';
        }
    }
    const std::string_view before = std::string_view(text).substr(0, cursor);
    const std::string_view previous = std::string_view(text).substr(previousCursor, cursor - previousCursor);
    // A cursor directly behind a closed word, with no space typed yet, needs a space before
    // whatever follows. It is offered even without another result, which then becomes a single
    // space.
    if ((!result || !result->starts_with(' ')) && WordAt(Rest()).empty() && !previous.empty() &&
        FirstCommandWord(previous).isClosed && !before.empty() && !IsAsciiSpace(before.back())) {
        result = StrCat(" ", result.value_or(""));
    }
    if (result) {
        completion = result;
        if (ZalkClient* front = FrontEnd()) front->SetCompletion_CIO(static_cast<uint32_t>(endMark), *result);
    }
    // A mere common beginning of several names stays an offer: only a complete word that ends in a
    // space or is closed is written into the text.
    if (options.Has(ParserOption::kFullExpand) && result && !result->empty() && IsCompleteWord(*result) &&
        (IsAsciiSpace(result->back()) || FirstCommandWord(*result).isClosed)) {
        text = StrCat(std::string_view(text).substr(0, endMark), *result);
        endMark = text.size();
        return false;
    }
    return true;
}

// Gathers the names of the candidates for CompleteName, but the first candidate that takes free
// input or a file decides alone: its return discards the names gathered before it.
std::optional<std::string> CmdParser::CompleteCandidateNames(std::string_view word) {
    std::vector<std::string> names;
    for (const Cid candidate : values) {
        switch (candidate.kind) {
            case CidKind::kWholeNumber:
            case CidKind::kLiteralText:
            case CidKind::kNumber:
            case CidKind::kBareWord: {
                const std::string_view typed = Rest();
                if (typed.empty()) return std::nullopt;
                return StrCat(typed, " ");
            }
            case CidKind::kCommandText: return StrCat(Rest(), " ");
            case CidKind::kFileName: return CompleteFileName(word, candidate.index);
            case CidKind::kWorldList:
            case CidKind::kServerList: break;
            case CidKind::kNone: break;
            default: names.push_back(NameOf(candidate)); break;
        }
    }
    return CompleteName(word, std::move(names));
}

// The folder part is set aside and only the last part is matched: for 'maps/to the folder is maps/
// and the typed name is 'to, which is compared with entries quoted in the same way.
std::optional<std::string> CmdParser::CompleteFileName(std::string_view word, uint32_t typeMask) const {
    const std::string path(word.starts_with('\'') ? word.substr(1) : word);
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::vector<std::string> entries = ListDir(path.empty() ? "./" : path);
    FilterFilesByArgType(typeMask, entries);
    std::vector<std::string> names;
    for (const std::string& entry : entries) {
        const size_t nameStart = entry.find_last_of('/');
        names.push_back(StrCat("'", nameStart == std::string::npos ? entry : entry.substr(nameStart + 1), "'"));
    }
    const std::string typedName = StrCat("'", slash == std::string::npos ? path : path.substr(slash + 1));
    std::optional<std::string> done = CompleteName(typedName, std::move(names));
    if (!done) return word.empty() ? std::optional<std::string>("'") : std::nullopt;
    std::string_view name = *done;
    // The folder belongs between the quote and the name, so the quote, plain or escaped, and the
    // space after a whole name come off first. The view points into done, which must stay
    // unchanged until StrCat has copied it.
    if (name.starts_with("\\'")) name.remove_prefix(2);
    if (name.starts_with('\'')) name.remove_prefix(1);
    if (name.ends_with(' ')) name.remove_suffix(1);
    return StrCat("'", folder, name);
}

std::optional<std::string> CmdParser::CompleteName(std::string_view word, std::vector<std::string> names) const {
    // The qualifier is needed: without it the call would find this member rather than the free
    // function.
    return client::CompleteName(word, std::move(names), nameIndex, client.parsers.completionDepth > 0);
}

// An index suffix is settled first; a nested call then only shows its list. Otherwise a sole or
// whole match gives a finished word, and several names extend the word as far as they agree.
std::optional<std::string> CompleteName(std::string_view word, std::vector<std::string> names, uint32_t nameIndex,
                                        bool nested, WordForm form) {
    ZalkClient* front = FrontEnd();
    auto show = [&](const std::vector<std::string>& list, bool inNested) {
        if (!front) return;
        const std::vector<std::string_view> views(list.begin(), list.end());
        inNested ? front->NestedCompletions_CIO(views) : front->ShowCompletions_CIO(views);
    };
    if (HasNameIndexSuffix(word)) {
        if (nested) {
            show({std::string(word)}, true);
            return std::nullopt;
        }
        // nameIndex counts from zero over the names before duplicates are removed: with two names,
        // 0 and 1 are accepted and 2 is not.
        if (nameIndex < names.size()) return StrCat(word, " ");
        return std::nullopt;
    }
    // Each name once, in the spelling that came first, whatever the letter case of the later ones.
    std::vector<std::string> unique;
    std::unordered_set<std::string> seen;
    for (std::string& name : names) {
        if (seen.insert(AsciiLowered(name)).second) unique.push_back(std::move(name));
    }
    std::ranges::sort(unique);
    if (nested) {
        show(unique, true);
        return std::nullopt;
    }
    if (unique.empty()) return std::nullopt;
    const auto whole =
        std::ranges::find_if(unique, [&](const std::string& name) { return NameMatchesWhole(word, name); });
    if (whole != unique.end()) std::rotate(unique.begin(), whole, whole + 1);
    if (unique.size() == 1 || whole != unique.end()) {
        const std::string& name = unique.front();
        // A name that is just a quote opens an argument, so it gets no space after it while
        // nothing is typed.
        const bool loneQuote = name.size() == 1 && (name[0] == '"' || name[0] == '\'');
        if (loneQuote) return word.empty() ? name : StrCat(name, " ");
        if (form == WordForm::kAlreadyEscaped) return StrCat(name, " ");
        const bool quoted = name.starts_with('"') || name.starts_with('\'');
        return StrCat(quoted ? EscapeCommandWord(name, WordForm::kPlain) : EscapeCommandWord(name), " ");
    }
    show(unique, false);
    // The longest part that every name has from where the word matched it.
    std::optional<std::string> common;
    for (const std::string& name : unique) {
        const std::optional<NameMatchSpan> match = FindNameMatch(word, name);
        if (!match) continue;
        const std::string_view from = std::string_view(name).substr(match->start);
        if (!common) {
            common = std::string(from);
            continue;
        }
        size_t length = 0;
        // Letter case is ignored and the first spelling stays: North and northeast share North,
        // and a typed no becomes north, because the typed letters are kept.
        while (length < common->size() && length < from.size() &&
               AsciiToLower((*common)[length]) == AsciiToLower(from[length])) {
            ++length;
        }
        common->resize(length);
    }
    if (!common || common->empty()) return std::nullopt;
    // This also keeps the substr below in range, which throws when it starts past the end.
    if (common->size() <= word.size()) return std::string(word);
    return StrCat(word, std::string_view(*common).substr(word.size()));
}

}  // namespace orvak::client
