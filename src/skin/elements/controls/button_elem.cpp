/*
 * Defines the button control: four button types, the parameters, the property sheet and the shared
 * class record. The type is a parameter like the others, kept in an `IEnum` that the constructor
 * binds to the table in this file. Clones are made by default construction followed by assignment,
 * so the constructor's settings are in place first and then take the source's values.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

// The numbers are the values behind the names, and pushbutton is the one that is 0. The empty row
// closes the table.
constexpr IEnumTable kButtonTable[] = {
    {"pushbutton", 0, "Pushbutton"},
    {"pushbox", 1, "Pushbox (toggle)"},
    {"checkbox", 2, "Checkbox"},
    {"radio", 3, "Radio button"},
    {},
};

constexpr ParamRow kParams[] = {
    Field<&IButtonElem::text>("text", kAlwaysWritten),
    Field<&IButtonElem::image>("image"),
    Field<&IButtonElem::command>("command", kAlwaysWritten),
    Field<&IButtonElem::isFlat>("is-flat"),
    Field<&IButtonElem::isChecked>("is-checked"),
    Field<&IButtonElem::group>("group"),
    Field<&IButtonElem::buttonType>("button-type"),
};

// The "is-checked" and "group" rows name "button-type" in the place where the bar's angle rows
// name "use-angles", tying them to the chosen type. "!size-to-image" is an action and has no entry
// in `kParams`.
constexpr IElemEditInfo kSheet[] = {
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"", "config", "Text", ParamLabel, 0, kNoColumn},
    {"text", "config", nullptr, ParamString, 1, kNoColumn},
    {"", "config", "Image file", ParamLabel, 0, kNoColumn},
    {"image", "config", nullptr, ParamFile, 1, 2},
    {"!size-to-image", "config", "Size to image", ParamAction, 3, kNoColumn},
    {"", "config.command", "Command", ParamLabel, 0, kNoColumn},
    {"command", "config.command", nullptr, ParamString, 1, kToLineEnd},
    {"", "config.command", "The command will be executed when the button is pressed.", ParamLabel, 0, kToLineEnd},
    {"", "config.button", "Button type", ParamLabel, 0, kNoColumn},
    {"button-type", "config.button", nullptr, ParamEnum, 1, kNoColumn},
    {"is-flat", "config.button", "Flat", ParamBool, 0, kNoColumn},
    {"is-checked", "config.button", "Checked", ParamBool, 1, 1, "button-type"},
    {"", "config.button", "Group", ParamLabel, 0, 0, "button-type"},
    {"group", "config.button", nullptr, ParamString, 1, 1, "button-type"},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IButtonElem>,
    .clearsHandled = true,
};

}  // namespace

IButtonElem::IButtonElem(const char* id) : IWindowElem(id, WindowType::kButton, {60, 20}), buttonType(kButtonTable) {
    // Must match the spelling in `kParams`. It is assigned in the body because `savedParams` is
    // not a member of this class, and an initializer list can name only a class's own members and
    // bases.
    savedParams = "is-checked";
}

std::unique_ptr<IElem> IButtonElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& IButtonElem::Class() const {
    return kClass;
}

}  // namespace orvak
