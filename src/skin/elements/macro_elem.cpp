/*
 * Describes macros and menu items as tables of parameter rows and property-sheet rows, tied
 * together in one `ElemClass` each. `Class()` hands that description to the shared code of the
 * base element, so the classes need no parameter code of their own beyond a fixed answer to
 * "type". `Clone` and `makeDefault` both build new elements, the first filled from an existing
 * one, the second left at its defaults for writers to compare with.
 */
#include "skin/elements/macro_elem.h"

namespace orvak {
namespace {

using enum IParamType;

void AnswerMacroType(IElem&, IParam& param) {
    param = IString("MACRO");
}

void AnswerMenuType(IElem&, IParam& param) {
    param = IString("MENU");
}

// "type" has no setter and "id" carries `kNoSet`, so `SetParams` leaves both unhandled. "name" is
// written as text even when it is empty; the rows after it appear just where they differ from a
// default macro.
constexpr ParamRow kMacroParams[] = {
    Computed("type", &AnswerMacroType),
    Field<&IElem::id>("id", kAnsweredOnly),
    Field<&IMacroElem::name>("name", kAlwaysWritten),
    Field<&IMacroElem::command>("command"),
    Field<&IMacroElem::isDisabled>("is-disabled"),
    Field<&IMacroElem::mapTo>("map-to"),
};

constexpr IElemEditInfo kMacroSheet[] = {
    {"", "main", "Name", ParamLabel, 0, kNoColumn},
    {"name", "main", nullptr, ParamString, 1, kNoColumn},
    {"", "main", "Command", ParamLabel, 0, kNoColumn},
    {"command", "config", nullptr, ParamString, 1, kToLineEnd},
    {"is-disabled", "main", "Disabled", ParamBool, 0, kToLineEnd},
    {"", "main", "Map to", ParamLabel, 0, kNoColumn},
    {"map-to", "config", nullptr, ParamString, 1, kToLineEnd},
};

// "index" has no write flag, so it can be set and answered but is not saved, and it is listed just
// when runtime parameters are asked for.
constexpr ParamRow kMenuParams[] = {
    Computed("type", &AnswerMenuType),
    Field<&IElem::id>("id", kAnsweredOnly),
    Field<&IMenuElem::name>("name", kAlwaysWritten),
    Field<&IMenuElem::command>("command", kAlwaysWritten),
    Field<&IMenuElem::category>("category"),
    Field<&IMenuElem::index>("index", kRuntimeOnly),
    Field<&IMenuElem::isChecked>("is-checked"),
    Field<&IMenuElem::canCheck>("can-check"),
    Field<&IMenuElem::group>("group"),
    Field<&IMenuElem::isDisabled>("is-disabled"),
    Field<&IMenuElem::savedParams>("saved-params", kAlwaysWritten),
};

constexpr IElemEditInfo kMenuSheet[] = {
    {"name", "main", "Name", ParamString, kNoColumn, kNoColumn},
    {"is-disabled", "main", "Disabled", ParamBool, kNoColumn, kNoColumn},
    {"saved-params", "main", "Saved parameters", ParamString, kNoColumn, kNoColumn},
    {"command", "config", "Command", ParamString, kNoColumn, kNoColumn},
    {"category", "category", "Category", ParamString, kNoColumn, kNoColumn},
    {"can-check", "config.check", "Checkable", ParamBool, kNoColumn, kNoColumn},
    {"is-checked", "config.check", "Checked", ParamBool, kNoColumn, kNoColumn},
    {"group", "config.check", "Radio button group", ParamString, kNoColumn, kNoColumn},
};

const ElemClass kMacroClass{
    .base = &kElemClass,
    .params = kMacroParams,
    .sheet = kMacroSheet,
    .makeDefault = &MakeDefault<IMacroElem>,
    .clearsHandled = true,
};

const ElemClass kMenuClass{
    .base = &kElemClass,
    .params = kMenuParams,
    .sheet = kMenuSheet,
    .makeDefault = &MakeDefault<IMenuElem>,
    .clearsHandled = true,
};

}  // namespace

std::unique_ptr<IElem> IMacroElem::Clone() const {
    // Assigning to a new element, rather than copy-constructing it, keeps the quotes of file
    // names. It also brings over base fields such as `fullId` and `runtime`.
    auto copy = std::make_unique<IMacroElem>(id.CStr());
    *copy = *this;
    return copy;
}

const ElemClass& IMacroElem::Class() const {
    return kMacroClass;
}

std::unique_ptr<IElem> IMenuElem::Clone() const {
    auto copy = std::make_unique<IMenuElem>(id.CStr());
    *copy = *this;
    return copy;
}

const ElemClass& IMenuElem::Class() const {
    return kMenuClass;
}

}  // namespace orvak
