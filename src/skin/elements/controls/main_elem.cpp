/*
 * Describes top-level windows and panes, which share one class and are told apart by the is-pane
 * field. The rows of kParams connect fields with names, and conditions in kSheet swap the
 * window-only settings for the pane's scrolling. The outer and inner sizes stand apart: they are
 * reported and written, but marked against setting. The constructor picks the starting size and
 * names the parameters to be saved.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;
using enum ParamUse;

// Unlike the label's table, this one has no true and false keywords.
constexpr IEnumTable kModeTable[] = {{"stretch", 1, "Stretch"}, {"tile", 2, "Tile"}, {"center", 0, "Center"}, {}};

// Direction words fold into their axis: up and down give 1, left and right give 2. Both is 3, the
// sum of the two axes; true means both and false means none.
constexpr IEnumTable kScrollTable[] = {
    {"none", 0, "None"},
    {"vertical", 1, "Vertical"},
    {"horizontal", 2, "Horizontal"},
    {"both", 3, "Both"},
    {"up", 1},
    {"down", 1},
    {"left", 2},
    {"right", 2},
    {"false", 0},
    {"true", 3},
    {},
};

// Listed and written out, but closed to setting: IElem::SetParams asks for a row that CanSet
// accepts, so an attempt to set outer-size or inner-size comes back unhandled.
constexpr Flags<ParamUse> kHostKept{kList, kWrite, kNoSet};

// The x and y parts of both sizes are marked as answered only, so a written skin carries each size
// as one pair and not a second time in parts.
constexpr ParamRow kParams[] = {
    Field<&IMainElem::title>("title"),
    Field<&IMainElem::titlebar>("titlebar"),
    Field<&IMainElem::statusbar>("statusbar"),
    Field<&IMainElem::canClose>("can-close"),
    Field<&IMainElem::canMinimize>("can-minimize"),
    Field<&IMainElem::canResize>("can-resize"),
    Field<&IMainElem::isPane>("is-pane"),
    Field<&IMainElem::isMinimized>("is-minimized"),
    Field<&IMainElem::isMaximized>("is-maximized"),
    Field<&IMainElem::canScroll>("can-scroll"),
    Field<&IMainElem::icon>("icon"),
    Field<&IMainElem::image>("image"),
    Field<&IMainElem::imageMode>("image-mode"),
    Field<&IMainElem::keepAspect>("keep-aspect"),
    Field<&IMainElem::transparentColor>("transparent-color"),
    Field<&IMainElem::alpha>("alpha"),
    Field<&IMainElem::macro>("macro"),
    Field<&IMainElem::menu>("menu"),
    Field<&IMainElem::onClose>("on-close"),
    Field<&IMainElem::outerSize>("outer-size", kHostKept),
    Field<&IMainElem::innerSize>("inner-size", kHostKept),
    Field<&IMainElem::onStatus>("on-status"),
    ComponentX<&IMainElem::outerSize>("outer-size.x", kAnsweredOnly),
    ComponentY<&IMainElem::outerSize>("outer-size.y", kAnsweredOnly),
    ComponentX<&IMainElem::innerSize>("inner-size.x", kAnsweredOnly),
    ComponentY<&IMainElem::innerSize>("inner-size.y", kAnsweredOnly),
};

// The first four rows have no group and so take the base's font and text colour out of the sheet,
// caption and field alike. EditParams appends these rows after those of the base, so a reader
// meets the base's row first and the change to it later. Menu, macro, bars, buttons and the close
// event depend on !is-pane, scrolling on is-pane.
constexpr IElemEditInfo kSheet[] = {
    {"!font", nullptr, nullptr, ParamString, kNoColumn, kNoColumn},
    {"font", nullptr, nullptr, ParamString, kNoColumn, kNoColumn},
    {"!text-color", nullptr, nullptr, ParamString, kNoColumn, kNoColumn},
    {"text-color", nullptr, nullptr, ParamString, kNoColumn, kNoColumn},
    {"!background-color", "appearance.color", "Background", ParamLabel, 0, kNoColumn},
    {"background-color", "appearance.color", nullptr, ParamColor, 1, kNoColumn},
    {"", "appearance.extra",
     "Using partial window opacity may interfere with graphics rendering. Use at your own risk.", ParamNote, 0,
     kToLineEnd},
    {"", "appearance.extra", "Opacity", ParamLabel, 0, kNoColumn},
    {"alpha", "appearance.extra", nullptr, ParamAlpha, 1, kNoColumn},
    {"", "appearance.extra",
     "This legacy setting may interfere with hardware graphics rendering and may not be supported in the future. Use "
     "at your own risk.",
     ParamNote, 0, kToLineEnd},
    {"", "appearance.extra", "Color to use for transparency", ParamLabel, 0, kNoColumn},
    {"transparent-color", "appearance.extra", nullptr, ParamColor, 1, kNoColumn},
    {"", "config", "Title", ParamLabel, 0, kNoColumn},
    {"title", "config", nullptr, ParamString, 1, kToLineEnd},
    {"is-pane", "config", "Is a pane (not a main window)", ParamBool, 0, kToLineEnd},
    {"", "config.pane", "Scrolling", ParamLabel, 0, 0, "is-pane"},
    {"can-scroll", "config.pane", nullptr, ParamEnum, 1, 1, "is-pane"},
    {"", "config.window", "Menu ID", ParamLabel, 0, 0, "!is-pane"},
    {"menu", "config.window", nullptr, ParamString, 1, 1, "!is-pane"},
    {"", "config.window", "Macro ID", ParamLabel, 0, 0, "!is-pane"},
    {"macro", "config.window", nullptr, ParamString, 1, 1, "!is-pane"},
    {"titlebar", "config.window", "Titlebar", ParamBool, 1, 1, "!is-pane"},
    {"statusbar", "config.window", "Statusbar", ParamBool, 2, 2, "!is-pane"},
    {"", "config.window", "Can:", ParamLabel, 0, 0, "!is-pane"},
    {"can-resize", "config.window", "Resize", ParamBool, 1, 1, "!is-pane"},
    {"can-close", "config.window", "Close", ParamBool, 2, 2, "!is-pane"},
    {"can-minimize", "config.window", "Minimize", ParamBool, 3, 3, "!is-pane"},
    {"", "config.icon", "Icon", ParamLabel, 0, kNoColumn},
    {"icon", "config.icon", "Icon", ParamFile, 1, 2},
    {"", "config.image", "Image", ParamLabel, 0, kNoColumn},
    {"image", "config.image", nullptr, ParamFile, 1, 2},
    {"!size-to-image", "config.image", "Size to image", ParamAction, 3, kNoColumn},
    {"", "config.image", "Image mode", ParamLabel, 0, 0, "image"},
    {"image-mode", "config.image", nullptr, ParamEnum, 1, 1, "image"},
    {"keep-aspect", "config.image", "Preserve aspect ratio", ParamBool, 2, kToLineEnd, "image"},
    {"", "events", "On close", ParamLabel, 0, 0, "!is-pane"},
    {"on-close", "events", nullptr, ParamString, 1, kToLineEnd, "!is-pane"},
    {"", "events", "Statusbar text change", ParamLabel, 0, 0},
    {"on-status", "events", nullptr, ParamString, 1, kToLineEnd},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IMainElem>,
    .clearsHandled = true,
};

}  // namespace

// Both enums need their keyword tables before a text can be assigned to them.
IMainElem::IMainElem(const char* id)
    : IWindowElem(id, WindowType::kMain, {640, 480}), imageMode(kModeTable), canScroll(kScrollTable) {
    // Names separated by semicolons. is-minimized and is-maximized must stay spelled as in
    // kParams; pos and size have no row in that table.
    savedParams = "pos;size;is-minimized;is-maximized";
}

std::unique_ptr<IElem> IMainElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& IMainElem::Class() const {
    return kClass;
}

}  // namespace orvak
