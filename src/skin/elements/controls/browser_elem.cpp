/*
 * Defines the browser control through a parameter table, a property sheet and the class record
 * that `Class` hands out. The parameters here are the switches and the show and hide events; what
 * it shares with other window elements comes through `base`. No field needs a table, so the
 * constructor passes on just the id, the type and a size.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

constexpr ParamRow kParams[] = {
    Field<&IBrowserElem::showHistory>("show-history"), Field<&IBrowserElem::showUrl>("show-url"),
    Field<&IBrowserElem::autoFormat>("auto-format"),   Field<&IBrowserElem::useTitle>("use-title"),
    Field<&IBrowserElem::onShow>("on-show"),           Field<&IBrowserElem::onHide>("on-hide"),
};

// "font", "text-color", "background-color" and "is-transparent" are not in `kParams`: these rows
// refer to parameters from outside this class. "use-title" is the reverse, a parameter with no row
// here.
constexpr IElemEditInfo kSheet[] = {
    {"!font", nullptr, nullptr, ParamGroup, 0, kNoColumn},
    {"font", nullptr, nullptr, ParamFont, 0, kNoColumn},
    {"!text-color", nullptr, nullptr, ParamLabel, 0, kNoColumn},
    {"text-color", nullptr, nullptr, ParamColor, 0, kNoColumn},
    {"!background-color", "appearance.color", "Background", ParamLabel, 0, kNoColumn},
    {"background-color", "appearance.color", nullptr, ParamColor, 1, kNoColumn},
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"show-history", "config.style", "Show forward & back buttons", ParamBool, 0, kToLineEnd},
    {"show-url", "config.style", "Show URL", ParamBool, 0, kToLineEnd},
    {"auto-format", "config.style", "Auto-format (legacy browser corrections)", ParamBool, 0, kToLineEnd},
    {"", "events", "On show", ParamLabel, 0, kNoColumn},
    {"on-show", "events", nullptr, ParamString, 1, kToLineEnd},
    {"", "events", "On hide", ParamLabel, 0, kNoColumn},
    {"on-hide", "events", nullptr, ParamString, 1, kToLineEnd},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IBrowserElem>,
    .clearsHandled = true,
};

}  // namespace

IBrowserElem::IBrowserElem(const char* id) : IWindowElem(id, WindowType::kBrowser, {200, 200}) {}

std::unique_ptr<IElem> IBrowserElem::Clone() const {
    // Makes a default browser and assigns this one to it, so a new field is copied as long as the
    // class's assignment covers it.
    return CloneControl(*this);
}

const ElemClass& IBrowserElem::Class() const {
    return kClass;
}

}  // namespace orvak
