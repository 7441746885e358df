/*
 * Ties the fields of a text input box to parameter names and gives the box its sheet and defaults.
 * Setting, answering and writing run through the generic IElem code, since each row here is a
 * plain field with no function of its own.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

// The text is marked runtime only and has no sheet row, so an editor is offered the command and
// the switches but not the content of the box.
constexpr ParamRow kParams[] = {
    Field<&IInputElem::command>("command"),      Field<&IInputElem::text>("text", kRuntimeOnly),
    Field<&IInputElem::multiLine>("multi-line"), Field<&IInputElem::isPassword>("is-password"),
    Field<&IInputElem::noCommand>("no-command"), Field<&IInputElem::onFocus>("on-focus"),
    Field<&IInputElem::onBlur>("on-blur"),
};

constexpr IElemEditInfo kSheet[] = {
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"", "config.command", "Default command", ParamLabel, 0, kNoColumn},
    {"command", "config.command", nullptr, ParamString, 1, kToLineEnd},
    {"", "config.command",
     "The default command will be prepended to all commands executed from this box. So if you set default command: "
     "say, and the user types \"hello\", the command \"say hello\" will be executed.\n\nPutting ! in front means this "
     "command will appear by default but can be cleared.",
     ParamNote, 0, kToLineEnd},
    {"multi-line", "config", "Multi-line (can't be changed at runtime)", ParamBool, 0, kToLineEnd},
    {"is-password", "config", "Password (mask input with ***)", ParamBool, 0, kToLineEnd},
    {"no-command", "config", "Don't use this control for commands", ParamBool, 0, kToLineEnd},
    {"", "events", "On focus", ParamLabel, 0, kNoColumn},
    {"on-focus", "events", nullptr, ParamString, 1, kToLineEnd},
    {"", "events", "On focus loss", ParamLabel, 0, kNoColumn},
    {"on-blur", "events", nullptr, ParamString, 1, kToLineEnd},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IInputElem>,
    .clearsHandled = true,
};

}  // namespace

// Starts at 100 by 20 and, unlike the grid and info controls, does not turn on dropZone.
IInputElem::IInputElem(const char* id) : IWindowElem(id, WindowType::kInput, {100, 20}) {
    backgroundColor = kSkinWhite;
}

std::unique_ptr<IElem> IInputElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& IInputElem::Class() const {
    return kClass;
}

}  // namespace orvak
