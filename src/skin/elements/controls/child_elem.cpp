/*
 * Defines the control that splits its area between two panes: the lock names, the parameters, the
 * property sheet and the class record. The panes are held as ids in `left` and `right`, not as
 * pointers, so this element does not own them. Several parameter names lead to the same field,
 * which lets a text speak of left and right or of top and bottom.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

// "top" shares 1 with "left" and "bottom" shares 2 with "right", so the spellings cannot be told
// apart once read. Just the first three rows have a caption.
constexpr IEnumTable kLockTable[] = {
    {"none", 0, "None"}, {"left", 1, "Left/Top"}, {"right", 2, "Right/Bottom"}, {"top", 1}, {"bottom", 2}, {},
};

// The last three rows are further names for two fields listed above: "window" and "top" set
// `left`, and "bottom" sets `right`. A text that gives both "left" and "top" is therefore setting
// one field twice.
constexpr ParamRow kParams[] = {
    Field<&IChildElem::left>("left"),
    Field<&IChildElem::right>("right"),
    Field<&IChildElem::isVert>("is-vert", kAlwaysWritten),
    Field<&IChildElem::splitter>("splitter"),
    Field<&IChildElem::showSplitter>("show-splitter"),
    Field<&IChildElem::lock>("lock"),
    Field<&IChildElem::left>("window", kUnlisted),
    Field<&IChildElem::left>("top", kUnlisted),
    Field<&IChildElem::right>("bottom", kUnlisted),
};

// The "background-color" pair is captioned as the splitter's color here, though the parameter
// itself is not one of this class's. "!swap-panes" is an action with no parameter behind it.
constexpr IElemEditInfo kSheet[] = {
    {"!font", nullptr, nullptr, ParamString, 0, kNoColumn},
    {"font", nullptr, nullptr, ParamString, 0, kNoColumn},
    {"!text-color", nullptr, nullptr, ParamLabel, 0, kNoColumn},
    {"text-color", nullptr, nullptr, ParamColor, 0, kNoColumn},
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"", "config", "Left/top pane ID", ParamLabel, 0, kNoColumn},
    {"left", "config", nullptr, ParamString, 1, kNoColumn},
    {"", "config", "Right/bottom pane ID", ParamLabel, 0, kNoColumn},
    {"right", "config", nullptr, ParamString, 1, kNoColumn},
    {"is-vert", "config", "Vertical splitter", ParamBool, 0, kNoColumn},
    {"!swap-panes", "config", "Swap panes", ParamAction, 1, kNoColumn},
    {"", "config", "Splitter position (% from left/top)", ParamLabel, 0, kNoColumn},
    {"splitter", "config", nullptr, ParamValue, 1, kNoColumn},
    {"!background-color", "config", "Splitter color", ParamLabel, 0, kNoColumn},
    {"background-color", "config", nullptr, ParamColor, 1, kNoColumn},
    {"show-splitter", "config", "Show splitter when available", ParamBool, 0, kToLineEnd},
    {"", "config", "Lock splitter to", ParamLabel, 0, kNoColumn},
    {"lock", "config", nullptr, ParamEnum, 1, kNoColumn},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IChildElem>,
    .clearsHandled = true,
};

}  // namespace

IChildElem::IChildElem(const char* id) : IWindowElem(id, WindowType::kChild, {200, 200}), lock(kLockTable) {
    // Names the "splitter" row of `kParams`, the position that starts at 50 percent from the left
    // or top; the two spellings must stay the same.
    savedParams = "splitter";
}

std::unique_ptr<IElem> IChildElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& IChildElem::Class() const {
    return kClass;
}

}  // namespace orvak
