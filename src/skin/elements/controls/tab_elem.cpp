/*
 * Describes the tab control, which names its panes in one comma-separated text and keeps the
 * current tab in another field, with plain field rows for IElem to read and write.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

constexpr ParamRow kParams[] = {
    Field<&ITabElem::tabs>("tabs"),
    Field<&ITabElem::currentTab>("current-tab"),
    Field<&ITabElem::multiLine>("multi-line"),
    Field<&ITabElem::onTab>("on-tab"),
};

// The first three rows carry only captions: they rename the base's font, text colour and
// background colour for tabs, while the rows that edit the values stay with the base.
constexpr IElemEditInfo kSheet[] = {
    {"!font", "appearance.font", "Tab font", ParamGroup, 0, kToLineEnd},
    {"!text-color", "appearance.color", "Tab text", ParamLabel, 0, kNoColumn},
    {"!background-color", "appearance.color", "Tab background", ParamLabel, 2, kNoColumn},
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"", "config", "Tabs (pane IDs separated by commas)", ParamLabel, 0, kToLineEnd},
    {"tabs", "config", nullptr, ParamString, 0, kToLineEnd},
    {"", "config", "Default tabs", ParamLabel, 0, kNoColumn},
    {"current-tab", "config", nullptr, ParamString, 1, kNoColumn},
    {"multi-line", "config", "Show tabs in multiple rows as needed", ParamBool, 0, kToLineEnd},
    {"", "events", "On tab change", ParamLabel, 0, kNoColumn},
    {"on-tab", "events", nullptr, ParamString, 1, kToLineEnd},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<ITabElem>,
    .clearsHandled = true,
};

}  // namespace

// Leaves colours and drop zone as the window base sets them.
ITabElem::ITabElem(const char* id) : IWindowElem(id, WindowType::kTab, {200, 200}) {}

std::unique_ptr<IElem> ITabElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& ITabElem::Class() const {
    return kClass;
}

}  // namespace orvak
