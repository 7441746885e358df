#include "server/players/commands/typed_names.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "net/protocol/wire_values.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/players/builtin_services.h"
#include "server/players/commands/client_values.h"
#include "utils/game_text/command_words.h"
#include "utils/game_text/text_codes.h"

namespace orvak::server {
namespace {

/// Up to this index the matches count by their quality, and beyond it by their order.
constexpr uint32_t kRankedMatches = 15;

bool isCompleting = false;

/// The mask by which lists are walked, which knows one kind of text and one of file.
InputTypes ListMask(InputTypes types) {
    if (!NamesTypes(types)) return {};
    types.Set(InputType::kText, types.Has(kTextInputTypes));
    types.Set(InputType::kFile, types.Has(kFileInputTypes));
    return types.Without(InputType::kNull);
}

std::string PlainNameOf(Value value) {
    return value.IsNumber() ? FormatOneValue(value) : WithoutTextCodes(ValueNameText(value));
}

/// Whether the test holds for an item's name as the world wrote it or as the player reads it, with its references
/// decoded, as every client shows it.
bool EitherSpelling(std::string_view name, auto test) {
    if (test(name)) return true;
    const std::optional<std::string> read = NameAsRead(name);
    return read && test(*read);
}

bool TypedNames(std::string_view typed, std::string_view name) {
    return EitherSpelling(
        name, [&](std::string_view spelling) { return spelling == typed || TextContainsName(typed, spelling); });
}

bool TypedSpells(std::string_view typed, std::string_view name) {
    return EitherSpelling(name, [&](std::string_view spelling) { return spelling == typed; });
}

struct Candidate {
    size_t place;
    std::string name;
};

/// The items that the player can see and whose names pass the test. They are kept, and rooted, in `items`.
class NamedItems {
public:
    NamedItems(const TypedName& typed, Value list, auto passes) : items(Collect(typed, list, passes)), rooted(items) {
        for (size_t place = 0; place < items.size(); ++place) {
            std::string name = PlainNameOf(items[place]);
            if (passes(items[place], name)) candidates.push_back({place, std::move(name)});
        }
    }

    OwnedValue ValueOf(const Candidate& candidate) const { return OwnedValue(items[candidate.place]); }

    std::vector<Candidate> candidates;

private:
    /// An atom's name is at hand without a proc, which spares copying a whole world's turfs.
    static ValueArray Collect(const TypedName& typed, Value list, auto passes) {
        const Mob* viewer = GetMob(IdIfType(typed.usr, ValueTag::kMob));
        ValueArray found;
        FindInList(list, ListMask(typed.types), [&](Value item) {
            if (item.IsNull() || IsHiddenFrom(viewer, item)) return false;
            const PooledAppearance* look = IsAtomTag(item.tag) ? GetValueAppearance(item) : nullptr;
            if (!look || passes(item, WithoutTextCodes(StringText(look->name)))) found.Push(item);
            return false;
        });
        return found;
    }

    ValueArray items;
    RootedSpan rooted;
};

}  // namespace

NameMatchResult MatchObjectByText(const TypedName& typed, Value list) {
    const uint32_t index = ParseNameIndexSuffix(typed.text, 0);
    const bool isReference = index >> ObjectCode::kTagShift != 0;
    NamedItems named(typed, list, [&](Value item, std::string_view name) {
        if (isReference && PackValue(item) != index) return false;
        return item.IsNumber() ? TextMatchesNumber(typed.text, name) : TypedNames(typed.text, name);
    });
    std::vector<Candidate>& matches = named.candidates;

    // A name may itself end in what looks like an index, as "1.5" does.
    const auto exact = std::ranges::find_if(matches, [&](const Candidate& match) {
        return isReference || TypedSpells(typed.text, match.name) || named.ValueOf(match)->IsNumber();
    });
    if (exact != matches.end()) return {named.ValueOf(*exact)};
    if (index >= matches.size()) return {{}, isReference ? 0 : index - static_cast<uint32_t>(matches.size())};

    if (index < kRankedMatches) {
        std::ranges::stable_sort(matches, [&](const Candidate& a, const Candidate& b) {
            return CompareNamedTexts(typed.text, a.name, b.name) < 0;
        });
    }
    return {named.ValueOf(matches[index])};
}

std::vector<std::string> CollectCompletionNames(const TypedName& typed, Value list) {
    if (ParseNameIndexSuffix(typed.text, 0) != 0) return {};
    const NamedItems named(typed, list, [&](Value, std::string_view name) { return TypedNames(typed.text, name); });

    std::unordered_set<std::string_view> seen;
    std::vector<std::string> names;
    for (const Candidate& candidate : named.candidates) {
        if (!seen.insert(candidate.name).second) continue;
        const bool needsEscape = candidate.name.find_first_of("'\"\\") == 0;
        names.push_back((needsEscape ? "\\" : "") + candidate.name);
    }
    return names;
}

OwnedValue CallArgumentProc(uint8_t procIndex, const TypedName& typed, NamePurpose purpose, Value src,
                            std::span<const Value> earlier) {
    const ProcId id = procIndex < world.argumentProcs.size() ? world.argumentProcs[procIndex] : kNoId;
    const Proc* proc = GetProcRecord(id);
    if (!proc) return {};

    ValueArray arguments(earlier);
    if (CountProcArguments(IdArrayItems(proc->arguments), WorldVersion()) == earlier.size() + 1) {
        arguments.Push(InternStringValue(typed.text));
    }
    const RootedSpan rooted(arguments);
    isCompleting = purpose == NamePurpose::kCompleting;
    OwnedValue list = OwnedValue::Adopt(CallProcWithArgs(typed.usr, kServerQuery, id, 0, src, arguments));
    isCompleting = false;
    return list;
}

bool IsCompletingName() {
    return isCompleting;
}

}  // namespace orvak::server
