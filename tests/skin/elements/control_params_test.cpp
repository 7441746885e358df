/*
 * Sets, reads and lists the parameters of each control by name, the way a caller without access to
 * the fields would. Single values go through a set helper and a get helper, while batches are
 * passed to SetParams where the order of the entries matters. The tests pin down the listed names
 * and their order, the aliases, the values derived from other parameters, and the parameters that
 * can be read but not set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/elements/controls/controls.h"
#include "skin/elements/set_one_param.h"

namespace orvak {
namespace {

using test::Set;

// Asks for one parameter by passing a span of length one, which GetParams fills in place. A name
// the control does not know leaves handled false and fails the test with that name.
std::string Get(IElem& elem, std::string_view name) {
    IParam param(name, "");
    elem.GetParams({&param, 1});
    EXPECT_TRUE(param.handled) << name;
    return param.value.chars;
}

// Returns the names a control adds to those shared by all window elements. The shared ones are
// listed first, so they are skipped by count.
std::vector<std::string> OwnListedNames(const IWindowElem& elem, bool runtime) {
    std::vector<IParam> params;
    elem.ListParams(params, runtime);
    std::vector<std::string> names;
    // These counts must follow the shared list. If a shared parameter is added and they are not
    // raised, its last name turns up at the front of each control's own names.
    const size_t common = runtime ? 21 : 19;
    for (size_t i = common; i < params.size(); ++i) names.push_back(params[i].name.chars);
    return names;
}

// Order matters in these comparisons, not just presence. Names that are accepted but not listed
// include the aliases top, bottom and stretch, and the derived use-angles and cells.n. The runtime
// flag changes the result: an input control lists its text at run time and not otherwise.
TEST(SkinControlParams, EachControlListsItsOwnParametersInOrder) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(OwnListedNames(IMainElem(), false),
              (Names{"title",      "titlebar",     "statusbar",         "can-close",  "can-minimize", "can-resize",
                     "is-pane",    "is-minimized", "is-maximized",      "can-scroll", "icon",         "image",
                     "image-mode", "keep-aspect",  "transparent-color", "alpha",      "macro",        "menu",
                     "on-close",   "outer-size",   "inner-size",        "on-status"}));
    EXPECT_EQ(OwnListedNames(IChildElem(), false),
              (Names{"left", "right", "is-vert", "splitter", "show-splitter", "lock"}));
    EXPECT_EQ(OwnListedNames(ILabelElem(), false),
              (Names{"text", "image", "image-mode", "keep-aspect", "align", "text-wrap", "allow-html", "letterbox"}));
    EXPECT_EQ(OwnListedNames(IButtonElem(), false),
              (Names{"text", "image", "command", "is-flat", "is-checked", "group", "button-type"}));
    EXPECT_EQ(OwnListedNames(IOutputElem(), false), (Names{"link-color", "visited-color", "style", "enable-http-images",
                                                           "max-lines", "image", "legacy-size"}));
    EXPECT_EQ(OwnListedNames(IBrowserElem(), false),
              (Names{"show-history", "show-url", "auto-format", "use-title", "on-show", "on-hide"}));
    EXPECT_EQ(OwnListedNames(IMapElem(), true), (Names{"icon-size", "text-mode", "letterbox", "zoom", "zoom-mode",
                                                       "view-size", "on-show", "on-hide", "style"}));
    EXPECT_EQ(OwnListedNames(IInfoElem(), false),
              (Names{"highlight-color", "tab-text-color", "tab-background-color", "tab-font-family", "tab-font-size",
                     "tab-font-style", "allow-html", "multi-line", "on-show", "on-hide", "on-tab", "prefix-color",
                     "suffix-color"}));
    EXPECT_EQ(OwnListedNames(IInputElem(), false),
              (Names{"command", "multi-line", "is-password", "no-command", "on-focus", "on-blur"}));
    EXPECT_EQ(OwnListedNames(IInputElem(), true),
              (Names{"command", "text", "multi-line", "is-password", "no-command", "on-focus", "on-blur"}));
    EXPECT_EQ(OwnListedNames(ITabElem(), false), (Names{"tabs", "current-tab", "multi-line", "on-tab"}));
    EXPECT_EQ(OwnListedNames(IGridElem(), true),
              (Names{"cells", "current-cell", "show-lines", "small-icons", "show-names", "enable-http-images",
                     "cell-span", "link-color", "visited-color", "line-color", "highlight-color", "style", "is-list"}));
    EXPECT_EQ(OwnListedNames(IBarElem(), false),
              (Names{"bar-color", "is-slider", "width", "dir", "angle1", "angle2", "value", "on-change"}));
}

// The names left, top and window all reach the first pane, and right and bottom the second.
// Reading gives the same value under either name, but a lock set as bottom is reported as right.
TEST(SkinControlParams, ChildPanesTakeTheirAliases) {
    IChildElem child;
    EXPECT_TRUE(Set(child, "top", "a"));
    EXPECT_TRUE(Set(child, "bottom", "b"));
    EXPECT_EQ(Get(child, "left"), "a");
    EXPECT_EQ(Get(child, "right"), "b");
    EXPECT_TRUE(Set(child, "window", "c"));
    EXPECT_EQ(Get(child, "top"), "c");
    EXPECT_TRUE(Set(child, "lock", "bottom"));
    EXPECT_EQ(Get(child, "lock"), "right");
}

TEST(SkinControlParams, LabelStretchIsAnImageMode) {
    ILabelElem label;
    EXPECT_TRUE(Set(label, "stretch", "true"));
    EXPECT_EQ(Get(label, "image-mode"), "stretch");
    EXPECT_EQ(Get(label, "stretch"), "true");
    // The alias takes any image mode, not just true and false: tile sets that mode, and stretch
    // then reads as false. Setting false gives center.
    EXPECT_TRUE(Set(label, "stretch", "tile"));
    EXPECT_EQ(Get(label, "image-mode"), "tile");
    EXPECT_EQ(Get(label, "stretch"), "false");
    EXPECT_TRUE(Set(label, "stretch", "false"));
    EXPECT_EQ(Get(label, "image-mode"), "center");
}

// Entries of a batch are applied in order, and setting either parameter clears the other, so the
// last one wins. A cleared zoom is null inside but reads as "0".
TEST(SkinControlParams, MapIconSizeAndZoomExcludeEachOther) {
    IMapElem map;
    std::vector<IParam> zoomThenSize{{"zoom", "2"}, {"icon-size", "32"}};
    map.SetParams(zoomThenSize);
    EXPECT_TRUE(map.zoom.IsNull());
    EXPECT_EQ(Get(map, "zoom"), "0");
    EXPECT_EQ(Get(map, "icon-size"), "32");
    // The same map is used again, so this batch starts with an icon size of 32 already set, and
    // the zoom must clear it.
    std::vector<IParam> sizeThenZoom{{"icon-size", "32"}, {"zoom", "2"}};
    map.SetParams(sizeThenZoom);
    EXPECT_TRUE(map.iconSize.IsNull());
    EXPECT_EQ(Get(map, "zoom"), "2");
    // The view size can be read but not set, and the refused value leaves 0x0 in place.
    EXPECT_FALSE(Set(map, "view-size", "10x10"));
    EXPECT_EQ(Get(map, "view-size"), "0x0");
}

TEST(SkinControlParams, GridCellCountNeedsAList) {
    IGridElem grid;
    // Without is-list the count is refused and the cells stay as they were.
    EXPECT_FALSE(Set(grid, "cells.n", "5"));
    EXPECT_EQ(grid.cells.Format(), "0x0");
    // The list flag has to come before the count in the batch, because the count is checked
    // against the state at that moment. The 5.5 becomes 6 and is laid out as one column of six
    // rows.
    std::vector<IParam> listThenCount{{"is-list", "true"}, {"cells.n", "5.5"}};
    grid.SetParams(listThenCount);
    EXPECT_TRUE(listThenCount[1].handled);
    EXPECT_EQ(grid.cells.Format(), "1x6");
    EXPECT_EQ(Get(grid, "cells.n"), "6");
    EXPECT_TRUE(Set(grid, "cells.x", "3"));
    // The count is the product of both sides: three columns by the six rows already there make 18.
    EXPECT_EQ(Get(grid, "cells.n"), "18");
    // Setting one part of a pair leaves the other alone, so the column stays 0.
    EXPECT_TRUE(Set(grid, "current-cell.y", "2"));
    EXPECT_EQ(Get(grid, "current-cell"), "0,2");
    EXPECT_TRUE(Set(grid, "cell-span", "2x2"));
}

// Whether angles are used is worked out from the direction: true for clockwise, false for north.
// It cannot be set by itself, so a caller has to change dir instead.
TEST(SkinControlParams, BarAnglesFollowItsDirection) {
    IBarElem bar;
    EXPECT_TRUE(Set(bar, "dir", "cw"));
    EXPECT_EQ(Get(bar, "dir"), "clockwise");
    EXPECT_EQ(Get(bar, "use-angles"), "true");
    EXPECT_TRUE(Set(bar, "dir", "north"));
    EXPECT_EQ(Get(bar, "use-angles"), "false");
    EXPECT_FALSE(Set(bar, "use-angles", "true"));
}

TEST(SkinControlParams, HostKeptSizesAreReadOnly) {
    IMainElem main;
    // Both the whole size and a single part of it are refused, yet both can be read. With nothing
    // else set, they give the 640x480 that a main control starts with.
    EXPECT_FALSE(Set(main, "outer-size", "1x1"));
    EXPECT_FALSE(Set(main, "inner-size.x", "1"));
    EXPECT_EQ(Get(main, "outer-size"), "640x480");
    EXPECT_EQ(Get(main, "inner-size.y"), "480");

    IInfoElem info;
    // One value carries family, size and style, parted by bars, and is split into separate fields
    // such as tabFontFamily. Reading joins them again, with the style in lower case: Bold comes
    // back as bold.
    EXPECT_TRUE(Set(info, "tab-font", "Mono|11|Bold"));
    EXPECT_EQ(Get(info, "tab-font"), "Mono|11|bold");
    EXPECT_EQ(info.tabFontFamily, "Mono");
}

}  // namespace
}  // namespace orvak
