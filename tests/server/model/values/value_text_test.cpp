/*
 * Checks how values become text and how text leads back to values: macros in format strings, names
 * of single values, reference texts, and the paths of types and procs. Each test adds the types
 * and objects that it needs to a fresh small world. An owner, named or temporary, has to keep an
 * object alive while its text is made, because a plain Value does not.
 */
#include "server/model/values/value_text.h"

#include <gmock/gmock.h>

#include <vector>

#include "server/model/appearances/atom_appearance.h"
#include "server/model/objects/tags.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "support/test_world.h"
#include "utils/game_text/text_macros.h"

namespace orvak::server {
namespace {

constexpr auto Number = MakeNumberValue;

class ValueText : public testing::Test, protected test::TestWorld {};

TEST_F(ValueText, ExpandsMacros) {
    const OwnedValue apple = New(obj);
    SetAtomName(apple.Get(), InternString("apple"));
    const OwnedValue ann = New(mob);
    SetAtomName(ann.Get(), InternString("Ann"));
    // The edit works on a copy of the appearance and changes only the gender, from which \himself
    // below becomes herself.
    SetLocsAppearance(ann.Get(), EditAppearance(GetValueAppearanceId(ann.Get()),
                                                [](Appearance& copy) { SetGender(copy.flags, Gender::kFemale); }));

    // Values fill the brackets in order. A capitalised name takes no article and a lower-case one
    // does, while \himself, \s and \th take their form from the value before them. Whole numbers
    // print in full up to 16777216, the end of the range in which a float holds every integer;
    // 16777218 is cut to six digits. In the last case the second bracket has no value left and
    // prints nothing.
    const struct {
        const char* source;
        std::vector<Value> args;
        const char* text;
    } cases[] = {
        {"[] eats []", {ann.Get(), apple.Get()}, "Ann eats the apple"},
        {"[] falls", {apple.Get()}, "The apple falls"},
        {"see \\a []", {apple.Get()}, "see an apple"},
        {"[] hurts \\himself", {ann.Get()}, "Ann hurts herself"},
        {"<[]\\he>", {kNullValue}, "<>"},
        {"[] [] [] []", {Number(2.5), Number(-0.0f), Number(16777216), Number(16777218)}, "2.5 0 16777216 1.67772e+07"},
        {"[] egg\\s, [] egg\\s", {Number(1), Number(2)}, "1 egg, 2 eggs"},
        {"[]\\th \\roman[] \\Roman[]", {Number(22), Number(4), Number(9)}, "22nd iv IX"},
        {"\\ref[] \\ref[]", {apple.Get(), kNullValue}, "[0x2000000] [0x0]"},
        {"a[]b[]c", {Text("-")}, "a-bc"},
    };
    for (const auto& [source, args, text] : cases) {
        EXPECT_EQ(FormatTextWithValues(*ParseTextMacros(source, EmbeddedExpressions::kAllowed).text, args), text)
            << source;
    }
    // These bytes come back unchanged, even the 0xFF that ends the text with nothing after it.
    EXPECT_EQ(FormatTextWithValues("\xFF\x15x\xFF", {}), "\xFF\x15x\xFF");
}

TEST_F(ValueText, NamesValues) {
    const TypeId named = AddType("/datum/named", datum);
    DeclareVar(named, "name", MakeStringValue(InternPermanentString("Bob")));
    const TypeId wrapper = AddType("/wrapper", datum);
    world.types[wrapper].typeFlags.Set(TypeFlag::kWrapper);
    DeclareVar(wrapper, "_binobj");

    // An object without a name variable is shown by its type path, and one with a name by that
    // name.
    EXPECT_EQ(FormatOneValue(New(datum).Get()), "/datum");
    EXPECT_EQ(FormatOneValue(New(named).Get()), "Bob");
    EXPECT_EQ(FormatOneValue(NewList().Get()), "/list");
    EXPECT_EQ(FormatOneValue(MakeTypePathValue(mob)), "/mob");
    EXPECT_EQ(StringText(ValueToStringId(OwnedValue(AllocPointerRecord(PointerKind::kGlobal, 0, 0)).Get())), "&name");

    const OwnedValue wrapsItself = New(wrapper);
    // A wrapper is shown by way of what its _binobj holds. Here that is the wrapper itself, so the
    // answer has to be an empty text and not an endless descent.
    SetObjVar(wrapsItself.Get(), FixedName::kBinobj, wrapsItself.Get());
    EXPECT_EQ(FormatOneValue(wrapsItself.Get()), "");
}

TEST_F(ValueText, ReferenceTextsLeadBackToLiveObjects) {
    OwnedValue thing = New(obj);
    const std::string number = ValueRefText(thing.Get());
    SetObjectTag(thing.Get(), Text("door"));
    // In the version that the world starts with, a tag leaves the reference text as it was. The
    // object is then found by its number and by its tag, with or without brackets around the tag.
    EXPECT_EQ(ValueRefText(thing.Get()), number);
    for (const std::string& text : {number, std::string("door"), std::string("[door]"), std::string("[[door]]")}) {
        EXPECT_EQ(FindTaggedValue(text), thing.Get()) << text;
    }
    // For this world version the reference text is made from the tag instead of the number.
    world.header.format.worldVersion = 511;
    EXPECT_EQ(ValueRefText(thing.Get()), "[door]");

    // The number takes the place of the text tag, and the release then deletes the object. After
    // that its old number and old tag lead to null, as do the incomplete [door and the empty [].
    SetObjectTag(thing.Get(), Number(1));
    thing = {};
    for (const std::string& text : {number, std::string("door"), std::string("[door"), std::string("[]")}) {
        EXPECT_EQ(FindTaggedValue(text), kNullValue) << text;
    }
}

TEST_F(ValueText, PathsLeadToTypesAndProcs) {
    const TypeId rat = AddType("/rat", mob);
    const auto addProc = [](const char* path, const char* name) {
        return FindOrAddProcRecord({.path = InternString(path), .name = InternString(name)});
    };
    const ProcId inherited = addProc("/mob/proc/take_hit", "take hit");
    const ProcId own = addProc("/rat/take_hit", "take hit");
    // The type rat lists only its own proc, so the inherited one can be found only by going on to
    // mob.
    world.types[mob].procs = AddPermanentIdArray({inherited});
    world.types[rat].procs = AddPermanentIdArray({own});

    EXPECT_EQ(addProc("/rat/take_hit", "take hit"), own);
    EXPECT_EQ(TypePathToValue(InternString("/rat")), (Value{ValueTag::kMobType, 1}));
    EXPECT_EQ(TypePathToValue(InternString("/atom/movable")).tag, ValueTag::kObjType);
    EXPECT_EQ(TypePathToValue(InternString("/mob/proc/take_hit")), (Value{ValueTag::kProc, inherited}));
    EXPECT_EQ(TypePathToValue(InternString("/nothing")), kNullValue);

    EXPECT_EQ(FindTypeProc(rat, InternString("take hit")), own);
    // The third argument passes over that many matches on the way up from the type: 0 gives the
    // proc of rat, 1 that of mob, and 2 finds none. The spelling take_hit matches the name "take
    // hit" as an alias, unless aliases are refused.
    EXPECT_EQ(FindTypeProc(rat, InternString("take_hit"), 1), inherited);
    EXPECT_EQ(FindTypeProc(rat, InternString("take_hit"), 0, ProcAliases::kRefused), kNoId);
    EXPECT_EQ(FindTypeProc(rat, InternString("take hit"), 2), kNoId);
}

}  // namespace
}  // namespace orvak::server
