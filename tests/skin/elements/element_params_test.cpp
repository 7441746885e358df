/*
 * Checks how elements exchange parameters by name: SetParams writes fields from text, GetParams
 * fills in the text and type of the records it is handed, and ListParams produces a whole list.
 * The helpers Set and Get pass a single record, and its handled flag reports whether the element
 * knew the name. The tests look at both sides, the field that changed and the record that came
 * back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/elements/controls/controls.h"
#include "skin/elements/macro_elem.h"
#include "skin/elements/set_one_param.h"

namespace orvak {
namespace {

using test::Set;

// Hands the element a span over one local record, which it fills in place. An unknown name leaves
// the value empty and handled unset, so an empty answer alone does not show that the parameter
// exists.
IParam Get(IElem& elem, std::string_view name) {
    IParam param(name, "");
    elem.GetParams({&param, 1});
    return param;
}

std::vector<std::string> ListedNames(const IElem& elem, bool runtime) {
    // None of the expected lists contains this entry, so ListParams has to replace the contents of
    // the array instead of appending to them.
    std::vector<IParam> params{{"stale", "x"}};
    elem.ListParams(params, runtime);
    std::vector<std::string> names;
    for (const IParam& param : params) names.push_back(param.name.chars);
    return names;
}

TEST(SkinElementParams, NamesMustMatchExactly) {
    IButtonElem button;
    EXPECT_FALSE(Set(button, "Pos", "3,4"));
    EXPECT_EQ(button.pos.Format(), "0,0");
    EXPECT_TRUE(Set(button, "pos", "3,4"));
    EXPECT_EQ(button.pos.Format(), "3,4");
    // type, id and runtime can be read through GetParams, but setting them is refused and leaves
    // the element as it was.
    EXPECT_FALSE(Set(button, "type", "LABEL"));
    EXPECT_FALSE(Set(button, "id", "other"));
    EXPECT_EQ(button.type, WindowType::kButton);
    EXPECT_FALSE(Set(button, "no-such", "1"));
    EXPECT_FALSE(Set(button, "runtime", "true"));
}

TEST(SkinElementParams, ComponentsRoundHalfUpAndSkipValidation) {
    ILabelElem label;
    // Halves round towards positive infinity, as if 0.5 were added and the result rounded down:
    // 3.5 becomes 4 and -2.5 becomes -2, not -3.
    EXPECT_TRUE(Set(label, "pos.x", "3.5"));
    EXPECT_EQ(label.pos.Format(), "4,0");
    EXPECT_TRUE(Set(label, "pos.x", "-2.5"));
    EXPECT_EQ(label.pos.x, -2);
    EXPECT_TRUE(Set(label, "size", "-5,10"));
    EXPECT_EQ(label.size.Format(), "0x10");
    // Written as a whole, a size has its negative half raised to 0; written through size.x, the
    // same -5 is stored unchanged.
    EXPECT_TRUE(Set(label, "size.x", "-5"));
    EXPECT_EQ(label.size.x, -5);
    EXPECT_TRUE(Set(label, "anchor1", "3,4"));
    EXPECT_EQ(Get(label, "anchor1.x").value, "3");
    const IParam y = Get(label, "anchor1.y");
    EXPECT_EQ(y.value, "4");
    // A component is a plain number, so it is tagged ParamValue and not ParamPosition, the tag of
    // a whole size.
    EXPECT_EQ(y.paramType, IParamType::ParamValue);
    EXPECT_TRUE(Set(label, "anchor2", "none"));
    EXPECT_EQ(label.anchor2.Format(), "-1,-1");
}

// font is a view of font-family, font-size and font-style, joined by bars. Reading it gives the
// size as a whole number, so 12.6 shows as 13; writing it replaces all three fields and lowers the
// style.
TEST(SkinElementParams, FontsJoinAndSplitTheirThreeFields) {
    IOutputElem output;
    Set(output, "font-family", "Arial");
    Set(output, "font-size", "12.6");
    Set(output, "font-style", "bold");
    const IParam font = Get(output, "font");
    EXPECT_EQ(font.value, "Arial|13|bold");
    EXPECT_EQ(font.paramType, IParamType::ParamFont);

    EXPECT_TRUE(Set(output, "font", "Serif|9|ITALIC"));
    EXPECT_EQ(output.fontFamily, "Serif");
    EXPECT_EQ(output.fontSize.number, 9);
    EXPECT_EQ(output.fontStyle, "italic");
}

TEST(SkinElementParams, GetParamsAnswersWithTypeAndText) {
    IWindowElem elem("w");
    const IParam color = Get(elem, "text-color");
    EXPECT_EQ(color.value, "#000000");
    // The plain value leaves out the alpha of an opaque colour, whereas rgbaValue spells out all
    // eight digits.
    EXPECT_EQ(color.rgbaValue, "#000000ff");
    EXPECT_EQ(color.paramType, IParamType::ParamColor);
    EXPECT_EQ(Get(elem, "is-visible").paramType, IParamType::ParamBool);
    EXPECT_EQ(Get(elem, "size").paramType, IParamType::ParamPosition);
    EXPECT_EQ(Get(elem, "border").paramType, IParamType::ParamString);
    EXPECT_EQ(Get(elem, "id").value, "w");
    EXPECT_EQ(Get(elem, "runtime").value, "false");
    EXPECT_TRUE(Get(elem, "runtime").handled);
    // A plain IWindowElem is none of the twelve control types, so its type reads as an empty text
    // although the name is known to controls.
    EXPECT_EQ(Get(elem, "type").value, "");

    ILabelElem label;
    label.image = "a.png";
    label.image.quoting = Quoting::kFile;
    const IParam image = Get(label, "image");
    EXPECT_EQ(image.value, "a.png");
    // The quoting mark travels beside the text: the value itself contains no quotes.
    EXPECT_EQ(image.value.quoting, Quoting::kFile);
    EXPECT_EQ(Get(label, "type").value, "LABEL");

    // A name the element does not know must leave the caller's text alone, so the record starts
    // with something that could be lost.
    IParam unknown("mystery", "kept");
    label.GetParams({&unknown, 1});
    EXPECT_FALSE(unknown.handled);
    EXPECT_EQ(unknown.value, "kept");
}

TEST(SkinElementParams, MacrosAndMenusAnswerTheirOwnParameters) {
    IMacroElem macro("m");
    EXPECT_TRUE(Set(macro, "command", "say hi"));
    EXPECT_EQ(Get(macro, "type").value, "MACRO");
    EXPECT_EQ(Get(macro, "id").value, "m");
    // Window elements answer to runtime, but a macro leaves it unhandled.
    EXPECT_FALSE(Get(macro, "runtime").handled);
    EXPECT_FALSE(Set(macro, "pos", "1,1"));

    IMenuElem menu("i");
    EXPECT_TRUE(Set(menu, "index", "4"));
    EXPECT_EQ(Get(menu, "index").value, "4");
    EXPECT_EQ(Get(menu, "type").value, "MENU");

    EXPECT_EQ(ListedNames(macro, false), (std::vector<std::string>{"name", "command", "is-disabled", "map-to"}));
    EXPECT_EQ(ListedNames(menu, true),
              (std::vector<std::string>{"runtime", "name", "command", "category", "index", "is-checked", "can-check",
                                        "group", "is-disabled", "saved-params"}));
    // With the runtime flag set, even a bare IElem lists runtime, and it comes before the names
    // that a derived class adds.
    EXPECT_EQ(ListedNames(IElem(), true), std::vector<std::string>{"runtime"});
}

TEST(SkinElementParams, WindowElementsListTheirCommonParameters) {
    const std::vector<std::string> common{
        "type",        "pos",         "size",           "anchor1",    "anchor2",
        "font-family", "font-size",   "font-style",     "text-color", "background-color",
        "is-visible",  "is-disabled", "is-transparent", "is-default", "border",
        "drop-zone",   "right-click", "saved-params",   "on-size"};
    const IWindowElem elem;
    EXPECT_EQ(ListedNames(elem, false), common);
    const std::vector<std::string> runtime = ListedNames(elem, true);
    // The runtime list has 21 names against 19, with runtime at the front and flash at the end.
    // The ASSERT also keeps front() and back() from being called on an empty vector.
    ASSERT_EQ(runtime.size(), 21u);
    EXPECT_EQ(runtime.front(), "runtime");
    EXPECT_EQ(runtime.back(), "flash");

    IMainElem main;
    main.icon = "a.qxi";
    main.icon.quoting = Quoting::kFile;
    std::vector<IParam> params;
    main.ListParams(params, false);
    ASSERT_FALSE(params.empty());
    EXPECT_EQ(params[0].value, "MAIN");
    // A listing differs from GetParams: the values are formatted with their quotes, as in 'a.qxi',
    // and everything is tagged ParamString, even a size.
    for (const IParam& param : params) {
        EXPECT_TRUE(param.handled);
        EXPECT_EQ(param.paramType, IParamType::ParamString);
        if (param.name == "icon") {
            EXPECT_EQ(param.value, "'a.qxi'");
        }
        if (param.name == "title") {
            EXPECT_EQ(param.value, "\"\"");
        }
        if (param.name == "size") {
            EXPECT_EQ(param.value, "640x480");
        }
    }
}

TEST(SkinElementParams, HandledFlagsAreClearedFirstThenSetByAnyPart) {
    IInputElem input;
    std::vector<IParam> params{{"runtime", ""}, {"command", "say"}, {"mystery", "1"}, {"Command", "x"}};
    // All flags are raised beforehand, so the two unknown names pass only if GetParams lowers them
    // itself. That has to happen before anything is answered: runtime is shared by window elements
    // and command is not among their common names, and a later reset could wipe out the mark of
    // one of them.
    for (IParam& param : params) param.handled = 1;
    input.GetParams(params);
    EXPECT_TRUE(params[0].handled);
    EXPECT_TRUE(params[1].handled);
    EXPECT_FALSE(params[2].handled);
    EXPECT_FALSE(params[3].handled);
}

}  // namespace
}  // namespace orvak
