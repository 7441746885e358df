#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "server/builtins/json.h"
#include "server/builtins/texts/text_pieces.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "support/test_world.h"

// The built-ins that make many texts at once intern them a little after making them. Scripts and savefiles can tell
// string ids apart, so these check that each text still gets the id and the count that interning it as it came gives.

namespace orvak::server {
namespace {

using test::TestWorld;
using testing::ElementsAreArray;

/// A string's id and its count.
struct Interned {
    StringId id = kNoId;
    uint32_t count = 0;

    bool operator==(const Interned&) const = default;
};

/// Ids of texts that have come and gone lie on the free-id stack out of order, so that the id each new text takes
/// tells when it was interned. Some of them stay, for the texts that find them.
std::vector<OwnedValue> Churn() {
    std::vector<OwnedValue> texts;
    for (int number = 0; number < 60; ++number) texts.emplace_back(TestWorld::Text("t" + std::to_string(number)));
    for (size_t index = 0; index < texts.size(); index += 1 + index % 3) texts[(index * 7) % texts.size()] = {};
    return texts;
}

void Collect(Value value, std::vector<Interned>& out) {
    if (value.IsString()) out.push_back({value.datum, GetRefCount(value)});
    const ListRecord* list = GetList(value);
    if (!list) return;
    for (const Value item : list->Items()) {
        Collect(item, out);
        Collect(GetListAssociation(*list, item), out);
    }
}

using Arguments = std::vector<OwnedValue>;

/// The strings in what `make` gives, in a fresh world, and then the id that the next new text gets while they live.
/// The arguments are interned first.
std::vector<Interned> InFreshWorld(const std::vector<std::string>& arguments,
                                   const std::function<OwnedValue(const Arguments&)>& make) {
    const TestWorld test;
    const std::vector<OwnedValue> churned = Churn();
    Arguments values;
    for (const std::string& argument : arguments) values.emplace_back(TestWorld::Text(argument));
    std::vector<Interned> strings;
    const OwnedValue made = make(values);
    Collect(made.Get(), strings);
    strings.push_back({InternString("the next text"), 0});
    return strings;
}

/// What interning each text in turn into a plain list gives.
std::vector<Interned> InTurn(const std::vector<std::string>& arguments, const std::vector<std::string>& texts) {
    return InFreshWorld(arguments, [&](const Arguments&) {
        OwnedValue list = NewList();
        for (const std::string& text : texts) (void)AppendListItem(*GetList(list.Get()), TestWorld::Text(text));
        return list;
    });
}

/// Enough for the texts to go round the queue of those that wait to be interned several times.
std::vector<std::string> ManyWords() {
    std::vector<std::string> words;
    for (int number = 0; number < 70; ++number) words.push_back("t" + std::to_string(number * 5 % 80));
    return words;
}

TEST(InterningOrder, SplittingGivesEachPieceTheIdOfInterningItInTurn) {
    std::string text;
    std::vector<std::string> pieces;
    for (const std::string& word : ManyWords()) {
        text += word + ", ";
        pieces.insert(pieces.end(), {word, ", "});
    }
    pieces.emplace_back();
    const std::vector<Interned> split = InFreshWorld({text, ", "}, [](const Arguments& arguments) {
        return SplitText(ScriptText(arguments[0].Get()), ScriptText(arguments[1].Get()), {}, Delimiters::kIncluded);
    });
    EXPECT_THAT(split, ElementsAreArray(InTurn({text, ", "}, pieces)));
}

TEST(InterningOrder, DecodingJsonGivesEachStringTheIdOfInterningItInTurn) {
    // Strings the reader does not read as strings, or comes to by another way, lie among those it reads ahead.
    std::string json = R"({"a": [{"__number__": "NaN"}, 'b', "a", "\u00e9", /* "no" */ "c"], bare: [)";
    std::vector<std::string> strings = {"a", "b", "a", "é", "c", "bare"};
    for (const std::string& word : ManyWords()) {
        json += "\"" + word + "\", [[\"x\"], 1], ";
        strings.insert(strings.end(), {word, "x"});
    }
    json += R"("d"], "e": "t3"})";
    strings.insert(strings.end(), {"d", "e", "t3"});

    const std::vector<Interned> decoded =
        InFreshWorld({}, [&](const Arguments&) { return JsonDecodeText(json, Flags(JsonReadFlag::kAllowComments)); });
    EXPECT_THAT(decoded, ElementsAreArray(InTurn({}, strings)));
}

TEST(InterningOrder, AFaultyJsonTextInternsNothingThatWasOnlyReadAhead) {
    const std::vector<Interned> failed =
        InFreshWorld({}, [](const Arguments&) { return JsonDecodeText(R"(["one", "two" "three", "four"])", {}); });
    const std::vector<Interned> expected = InFreshWorld({}, [](const Arguments&) {
        const OwnedValue list = NewList({{TestWorld::Text("one"), TestWorld::Text("two")}});
        return OwnedValue();
    });
    EXPECT_THAT(failed, ElementsAreArray(expected));
}

}  // namespace
}  // namespace orvak::server
