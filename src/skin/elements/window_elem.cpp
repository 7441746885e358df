/*
 * Gives window elements their shared parameters, their property sheet and the mapping between type
 * keywords, type numbers and controls. The tables feed the generic reading and writing of the base
 * element. Passing the result of `string2type` to `type2elem` gives a new control, or null for an
 * unknown word. The parameter rows do not write the type: the type line does so in text and the
 * start tag in XML.
 */
#include "skin/elements/window_elem.h"

#include <iterator>

#include "skin/elements/controls/controls.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

using enum IParamType;
using enum ParamUse;

// "false" and "true" share the numbers of "none" and "sunken", so "true" stands for 2. Unlike the
// first three words they carry no label.
constexpr IEnumTable kBorderTable[] = {
    {"none", 0, "None"}, {"line", 1, "Line"}, {"sunken", 2, "Sunken"}, {"false", 0}, {"true", 2}, {},
};

struct TypeName {
    const char* keyword;
    WindowType type;
};

/// The keywords of the types, in the order of their numbers; two more words read as a main window.
constexpr TypeName kTypeNames[] = {
    {"MAIN", WindowType::kMain},     {"CHILD", WindowType::kChild},   {"LABEL", WindowType::kLabel},
    {"BUTTON", WindowType::kButton}, {"OUTPUT", WindowType::kOutput}, {"BROWSER", WindowType::kBrowser},
    {"MAP", WindowType::kMap},       {"INFO", WindowType::kInfo},     {"INPUT", WindowType::kInput},
    {"TAB", WindowType::kTab},       {"GRID", WindowType::kGrid},     {"BAR", WindowType::kBar},
};
// `type2string` does not search this table, so "PANE" is read as 1 and comes back as "MAIN".
constexpr TypeName kTypeSynonyms[] = {{"WINDOW", WindowType::kMain}, {"PANE", WindowType::kMain}};

using ControlFactory = std::unique_ptr<IWindowElem> (*)(const char* id);

template <typename Control>
std::unique_ptr<IWindowElem> MakeControl(const char* id) {
    return std::make_unique<Control>(id);
}

/// By type number.
constexpr ControlFactory kControlFactories[] = {
    nullptr,
    &MakeControl<IMainElem>,
    &MakeControl<IChildElem>,
    &MakeControl<ILabelElem>,
    &MakeControl<IButtonElem>,
    &MakeControl<IOutputElem>,
    &MakeControl<IBrowserElem>,
    &MakeControl<IMapElem>,
    &MakeControl<IInfoElem>,
    &MakeControl<IInputElem>,
    &MakeControl<ITabElem>,
    &MakeControl<IGridElem>,
    &MakeControl<IBarElem>,
};

// The cast relies on this function standing in the window rows alone. An element of type 0 answers
// with an empty text.
void AnswerType(IElem& elem, IParam& param) {
    param = IString(IWindowElem::type2string(static_cast<int>(static_cast<IWindowElem&>(elem).type)));
}

// The ".x" and ".y" rows and "font" are second ways into fields that other rows write, so they
// carry no list or write flag and nothing is saved twice. Setting "pos.x" to 12 on a position of
// 3,5 leaves 12,5, which "pos" then writes. "type" is listed but has no setter. "focus" can be set
// and answered but is neither listed nor written.
constexpr ParamRow kWindowParams[] = {
    Computed("type", &AnswerType, nullptr, kList),
    Field<&IElem::id>("id", kAnsweredOnly),
    Field<&IElem::runtime>("runtime", kAnsweredOnly),
    Field<&IWindowElem::pos>("pos", kAlwaysWritten),
    ComponentX<&IWindowElem::pos>("pos.x"),
    ComponentY<&IWindowElem::pos>("pos.y"),
    Field<&IWindowElem::size>("size", kAlwaysWritten),
    ComponentX<&IWindowElem::size>("size.x"),
    ComponentY<&IWindowElem::size>("size.y"),
    Field<&IWindowElem::anchor1>("anchor1", kAlwaysWritten),
    ComponentX<&IWindowElem::anchor1>("anchor1.x"),
    ComponentY<&IWindowElem::anchor1>("anchor1.y"),
    Field<&IWindowElem::anchor2>("anchor2", kAlwaysWritten),
    ComponentX<&IWindowElem::anchor2>("anchor2.x"),
    ComponentY<&IWindowElem::anchor2>("anchor2.y"),
    Font<&IWindowElem::fontFamily, &IWindowElem::fontSize, &IWindowElem::fontStyle>("font"),
    Field<&IWindowElem::fontFamily>("font-family"),
    Field<&IWindowElem::fontSize>("font-size"),
    Field<&IWindowElem::fontStyle>("font-style"),
    Field<&IWindowElem::textColor>("text-color"),
    Field<&IWindowElem::backgroundColor>("background-color"),
    Field<&IWindowElem::isVisible>("is-visible"),
    Field<&IWindowElem::isDisabled>("is-disabled"),
    Field<&IWindowElem::isTransparent>("is-transparent"),
    Field<&IWindowElem::isDefault>("is-default"),
    Field<&IWindowElem::border>("border"),
    Field<&IWindowElem::focus>("focus", kUnlisted),
    Field<&IWindowElem::dropZone>("drop-zone"),
    Field<&IWindowElem::rightClick>("right-click"),
    Field<&IWindowElem::savedParams>("saved-params", kAlwaysWritten),
    Field<&IWindowElem::onSize>("on-size"),
    Field<&IWindowElem::flash>("flash", kRuntimeOnly),
};

constexpr const char* kEventsNote =
    "Commands executed when things happen to this control. Many commands allow [[*]] to pass data relevant to the "
    "event; see the reference for details.";

// An input with a null label takes its caption from the label or group row before it, as "pos.x"
// in column 1 follows "X" in column 0. Names that start with '!' belong to such captions and match
// no parameter row.
constexpr IElemEditInfo kWindowSheet[] = {
    {"", "main", "ID", ParamLabel, 0, kNoColumn},
    {"id", "main", "ID", ParamString, 1, kNoColumn},
    {"is-visible", "main", "Visible", ParamBool, 0, kNoColumn},
    {"is-disabled", "main", "Disabled", ParamBool, 1, kNoColumn},
    {"is-default", "main", "Default", ParamBool, 2, kNoColumn},
    {"drop-zone", "main", "Drop zone", ParamBool, 3, kNoColumn},
    {"", "main", "Border", ParamLabel, 0, kNoColumn},
    {"border", "main", nullptr, ParamEnum, 1, kNoColumn},
    {"right-click", "main", "Send right clicks to mouse procs", ParamBool, 2, kToLineEnd},
    {"", "main.pos", "X", ParamLabel, 0, kNoColumn},
    {"pos.x", "main.pos", nullptr, ParamValue, 1, kNoColumn},
    {"", "main.pos", "Y", ParamLabel, 2, kNoColumn},
    {"pos.y", "main.pos", nullptr, ParamValue, 3, kNoColumn},
    {"", "main.pos", "Width", ParamLabel, 0, kNoColumn},
    {"size.x", "main.pos", nullptr, ParamValue, 1, kNoColumn},
    {"", "main.pos", "Height", ParamLabel, 2, kNoColumn},
    {"size.y", "main.pos", nullptr, ParamValue, 3, kNoColumn},
    {"", "main", "Saved parameters", ParamLabel, 0, kNoColumn},
    {"saved-params", "main", nullptr, ParamString, 1, kToLineEnd},
    {"!font", "appearance.font", "Font", ParamGroup, 0, kToLineEnd},
    {"font", "appearance.font", nullptr, ParamFont, 0, kToLineEnd},
    {"!text-color", "appearance.color", "Text", ParamLabel, 0, kNoColumn},
    {"text-color", "appearance.color", nullptr, ParamColor, 1, kNoColumn},
    {"!background-color", "appearance.color", "Background", ParamLabel, 2, kNoColumn},
    {"background-color", "appearance.color", nullptr, ParamColor, 3, kNoColumn},
    {"is-transparent", "appearance", "Transparent background", ParamBool, 0, kToLineEnd},
    {"", "events", kEventsNote, ParamNote, 0, kToLineEnd},
    {"", "events", "On size change", ParamLabel, 0, kNoColumn},
    {"on-size", "events", nullptr, ParamString, 1, kToLineEnd},
};

}  // namespace

const ElemClass kWindowElemClass{
    .base = &kElemClass,
    .params = kWindowParams,
    .sheet = kWindowSheet,
    .makeDefault = &MakeDefault<IWindowElem>,
    .clearsHandled = true,
};

// `border` is bound to its table here because the header declares it without one; the other fields
// keep the defaults they have there.
IWindowElem::IWindowElem(const char* id) : IElem(id), border(kBorderTable) {
    elemKind = ElemKind::kWindow;
}

// A delegating constructor cannot initialise members as well, so type and size are assigned after
// the shared constructor has run.
IWindowElem::IWindowElem(const char* id, WindowType controlType, ISize defaultSize) : IWindowElem(id) {
    type = controlType;
    size = defaultSize;
}

const ElemClass& IWindowElem::Class() const {
    return kWindowElemClass;
}

int IWindowElem::string2type(std::string_view text) {
    // The arrays differ in length and so in type; as spans they can share one loop. "pane" is not
    // in the first and is found in the second, giving 1.
    for (const auto& names : {std::span<const TypeName>(kTypeNames), std::span<const TypeName>(kTypeSynonyms)}) {
        for (const TypeName& name : names) {
            if (EqualsNoCase(text, name.keyword)) return static_cast<int>(name.type);
        }
    }
    return static_cast<int>(WindowType::kNone);
}

const char* IWindowElem::type2string(int type) {
    for (const TypeName& name : kTypeNames) {
        if (static_cast<int>(name.type) == type) return name.keyword;
    }
    // Also the answer for 0, so callers get an empty text and never a null pointer.
    return "";
}

std::unique_ptr<IWindowElem> IWindowElem::type2elem(int type, const char* id) {
    // Entry 0 is null and must not be called, and a negative number has to be turned away before
    // the cast to `size_t`. With 13 entries, 12 makes a bar and 13 gives null. The number is the
    // index, so a new type needs its factory at exactly that place.
    if (type <= 0 || static_cast<size_t>(type) >= std::size(kControlFactories)) return nullptr;
    return kControlFactories[type](id);
}

void IWindowElem::WriteDefault(StringEditor& out, const IWindowElem& defaults) const {
    WriteHeader(out);
    // Names the shared class instead of asking `Class()`, so a control's own parameters stay out
    // of what is written here.
    WriteParamsOf(out, kWindowElemClass, defaults);
}

void IWindowElem::WriteTypeLine(StringEditor& out) const {
    out << "\t\ttype = " << type2string(static_cast<int>(type)) << '\n';
}

void IWindowElem::AddXmlStartTag(StringEditor& out) const {
    out << '<' << XmlTagName() << " type=\"";
    out.Add_ckey(type2string(static_cast<int>(type)));
    out << "\">";
}

}  // namespace orvak
