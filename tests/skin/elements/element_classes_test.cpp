/*
 * Checks freshly made skin elements: the keywords that name a control type, the factory that turns
 * a type number into a control, the defaults of the controls, cloning, and the lookup of enum
 * parameters by name. The tests work on elements in memory, without reading a skin. Defaults are
 * mostly compared through Format(), so the expected values are written as text rather than as raw
 * fields.
 */
#include <gtest/gtest.h>

#include <memory>

#include "skin/elements/controls/controls.h"
#include "skin/elements/macro_elem.h"

namespace orvak {
namespace {

// Several keywords may lead to one type: window, Pane and main all give kMain. The whole word has
// to match, so MAINS gives kNone, as do an unknown word and an empty one.
TEST(SkinElementClasses, TypeKeywordsReadInAnyCase) {
    const struct {
        const char* text;
        WindowType type;
    } cases[] = {{"window", WindowType::kMain}, {"Pane", WindowType::kMain}, {"main", WindowType::kMain},
                 {"CHILD", WindowType::kChild}, {"bar", WindowType::kBar},   {"frame", WindowType::kNone},
                 {"", WindowType::kNone},       {"MAINS", WindowType::kNone}};
    for (const auto& [text, type] : cases) EXPECT_EQ(IWindowElem::string2type(text), static_cast<int>(type)) << text;
    // EXPECT_STREQ tells a null pointer from an empty text, so 0 and 13, the numbers just outside
    // the range 1 to 12, must yield a real empty string.
    EXPECT_STREQ(IWindowElem::type2string(7), "MAP");
    EXPECT_STREQ(IWindowElem::type2string(0), "");
    EXPECT_STREQ(IWindowElem::type2string(13), "");
    // For a number outside the range the factory returns null instead of a plain element, so
    // callers have to test the pointer.
    EXPECT_EQ(IWindowElem::type2elem(0, "x"), nullptr);
    EXPECT_EQ(IWindowElem::type2elem(13, "x"), nullptr);
    EXPECT_EQ(IWindowElem::type2elem(-1, "x"), nullptr);
}

TEST(SkinElementClasses, EachTypeMakesItsControlWithItsDefaults) {
    const struct {
        WindowType type;
        const char* size;
        const char* background;
        bool dropZone;
        const char* savedParams;
    } cases[] = {
        {WindowType::kMain, "640x480", "none", false, "pos;size;is-minimized;is-maximized"},
        {WindowType::kChild, "200x200", "none", false, "splitter"},
        {WindowType::kLabel, "60x20", "none", false, ""},
        {WindowType::kButton, "60x20", "none", false, "is-checked"},
        {WindowType::kOutput, "200x200", "#ffffff", false, "max-lines"},
        {WindowType::kBrowser, "200x200", "none", false, ""},
        {WindowType::kMap, "352x352", "none", true, "zoom;letterbox;zoom-mode"},
        {WindowType::kInfo, "200x200", "#ffffff", true, ""},
        {WindowType::kInput, "100x20", "#ffffff", false, ""},
        {WindowType::kTab, "200x200", "none", false, ""},
        {WindowType::kGrid, "200x200", "#ffffff", true, ""},
        {WindowType::kBar, "100x10", "none", false, ""},
    };
    for (const auto& [type, size, background, dropZone, savedParams] : cases) {
        const std::unique_ptr<IWindowElem> control = IWindowElem::type2elem(static_cast<int>(type), "id");
        // An ASSERT, because the lines below dereference the pointer and a failed EXPECT would
        // carry on into them.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->type, type);
        EXPECT_EQ(control->elemKind, ElemKind::kWindow);
        EXPECT_EQ(control->id, "id");
        EXPECT_EQ(control->size.Format(), size);
        EXPECT_EQ(control->backgroundColor.Format(), background);
        EXPECT_EQ(control->dropZone == dropZone, true);
        EXPECT_EQ(control->savedParams, savedParams);
        // This is also what an anchor holds after it is set to "none", so a new control starts out
        // without anchors.
        EXPECT_EQ(control->anchor1.Format(), "-1,-1");
        EXPECT_TRUE(control->isVisible);
        EXPECT_EQ(control->border.Format(), "none");
    }
    EXPECT_EQ(IMacroElem().elemKind, ElemKind::kMacro);
    EXPECT_EQ(IMenuElem().elemKind, ElemKind::kMenuItem);
    EXPECT_EQ(IMenuElem().savedParams, "is-checked");
}

TEST(SkinElementClasses, ControlDefaultsFormatAsTheyShould) {
    const IMapElem map;
    EXPECT_EQ(map.textColor.Format(), "none");
    // The colour formats as none and yet holds opaque white, so the text alone does not show what
    // is stored.
    EXPECT_EQ(map.textColor.color, kOpaqueWhite);
    EXPECT_TRUE(map.iconSize.IsNull());
    // A null number prints as 0, which is why IsNull is checked separately.
    EXPECT_EQ(map.iconSize.Format(), "0");
    const IBarElem bar;
    EXPECT_EQ(bar.dir.Format(), "east");
    EXPECT_EQ(bar.angle2.Format(), "180");
    // A direction can be tested as a bit mask too: the default, east, has the bit 4 set.
    EXPECT_EQ(bar.dir & 4, 4);
    EXPECT_EQ(IMainElem().imageMode.Format(), "stretch");
    EXPECT_EQ(ILabelElem().imageMode.Format(), "center");
    EXPECT_EQ(IGridElem().showLines.Format(), "both");
    EXPECT_EQ(IGridElem().lineColor.Format(), "#c0c0c0");
    EXPECT_EQ(IWindowElem().textColor.Format(), "#000000");
}

// Clone and the copy constructor carry different things. From a grid with cellSpan 2x3 and a style
// quoted as kFile, the clone has 0x0 and kFile, while the constructed copy has 2x3 and kDouble.
TEST(SkinElementClasses, ClonesAreEqualAndKeepFileQuotesWhileCopiesDoNot) {
    IGridElem grid("grid");
    grid.cellSpan = ISize(2, 3);
    grid.style = "td {}";
    grid.style.quoting = Quoting::kFile;
    grid.fullId = "w.grid";
    const std::unique_ptr<IElem> clone = grid.Clone();
    // Casting to a reference throws std::bad_cast if the clone is not a grid, which fails the test
    // at this point.
    const auto& copy = dynamic_cast<const IGridElem&>(*clone);
    EXPECT_EQ(copy.cellSpan.Format(), "0x0");
    EXPECT_EQ(copy.id, "grid");
    EXPECT_EQ(copy.fullId, "w.grid");
    EXPECT_EQ(copy.style.quoting, Quoting::kFile);
    EXPECT_EQ(copy.type, WindowType::kGrid);

    const IGridElem constructed(grid);
    EXPECT_EQ(constructed.style.quoting, Quoting::kDouble);
    EXPECT_EQ(constructed.cellSpan.Format(), "2x3");

    IMacroElem macro("m");
    macro.command = "go";
    const std::unique_ptr<IElem> macroClone = macro.Clone();
    EXPECT_EQ(dynamic_cast<const IMacroElem&>(*macroClone).command, "go");
    EXPECT_EQ(macroClone->id, "m");

    // The two base classes have no clone to offer and return null, so code that clones through an
    // IElem pointer must allow for that.
    EXPECT_EQ(IWindowElem().Clone(), nullptr);
    EXPECT_EQ(IElem().Clone(), nullptr);
}

TEST(SkinElementClasses, GetEnumNeedsTheExactName) {
    const IBarElem bar;
    EXPECT_EQ(bar.GetEnum("dir").Format(), "east");
    EXPECT_EQ(bar.GetEnum("border").Format(), "none");
    // A name that is not found, here because of its capital letter, gives an enum without a table;
    // the null table is the sign of a miss.
    EXPECT_EQ(bar.GetEnum("Border").table, nullptr);
    EXPECT_EQ(bar.GetEnum("width").table, nullptr);
    EXPECT_EQ(ILabelElem().GetEnum("align").rowCount, 9);
    EXPECT_EQ(IMainElem().GetEnum("can-scroll").rowCount, 10);
    // Elements answer for their own enums only: image-mode exists on main and label elements but
    // not on an output, and the border of window elements is unknown to a macro.
    EXPECT_EQ(IOutputElem().GetEnum("image-mode").table, nullptr);
    EXPECT_EQ(IMacroElem().GetEnum("border").table, nullptr);
}

}  // namespace
}  // namespace orvak
