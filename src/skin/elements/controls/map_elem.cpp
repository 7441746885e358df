/*
 * Describes the map control, whose icon size and zoom are two ways to set the scale, kept
 * exclusive by their own setters. The other settable fields use the plain assignment in
 * IElem::SetParams. Answering, comparing and writing go through the field for both kinds of row.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;
using enum ParamUse;

constexpr IEnumTable kModeTable[] = {{"normal", 0, "Normal"}, {"distort", 1, "Distort"}, {"blur", 2, "Blur"}, {}};

/// An icon size and a zoom factor exclude each other: the one set last holds.
bool SetIconSize(IElem& elem, const IParam& param) {
    // With zoom at 2, setting icon-size to 32 leaves an icon size of 32 and a null zoom. The zoom
    // is dropped whatever the new text is, even an empty one.
    auto& map = static_cast<IMapElem&>(elem);
    map.iconSize = param.value.View();
    map.zoom = IValue::Null();
    return true;
}

// The mirror of SetIconSize. IElem::SetParams applies a batch in order, so of icon-size followed
// by zoom only the zoom survives.
bool SetZoom(IElem& elem, const IParam& param) {
    auto& map = static_cast<IMapElem&>(elem);
    map.zoom = param.value.View();
    map.iconSize = IValue::Null();
    return true;
}

// Takes the row by value and swaps in the setter alone. The field accessor stays, so the value can
// still be answered, compared and written without a getter.
constexpr ParamRow ExcludingField(ParamRow row, bool (*set)(IElem&, const IParam&)) {
    row.set = set;
    return row;
}

constexpr ParamRow kParams[] = {
    ExcludingField(Field<&IMapElem::iconSize>("icon-size"), &SetIconSize),
    Field<&IMapElem::textMode>("text-mode"),
    Field<&IMapElem::letterbox>("letterbox"),
    ExcludingField(Field<&IMapElem::zoom>("zoom"), &SetZoom),
    Field<&IMapElem::zoomMode>("zoom-mode"),
    Field<&IMapElem::viewSize>("view-size", {kListRuntime, kNoSet}),
    Field<&IMapElem::onShow>("on-show"),
    Field<&IMapElem::onHide>("on-hide"),
    Field<&IMapElem::style>("style"),
};

// The letterbox row depends on zoom turned round, in line with the zoom caption, where 0 stretches
// icons to fit.
constexpr IElemEditInfo kSheet[] = {
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"", "style", "Style", ParamGroup, 0, kNoColumn},
    {"style", "style", nullptr, ParamText, 0, kToLineEnd},
    {"", "style",
     "You can provide higher customization over the default text formatting by supplying manual styles "
     "here.\n\nThis affects all text drawn with the atom.maptext var.",
     ParamNote, 0, kNoColumn},
    {"!size-to-view", "config", "Size to view...", ParamAction, 0, kNoColumn},
    {"", "config", "Zoom factor (0 to stretch icons to fit)", ParamLabel, 0, kNoColumn},
    {"zoom", "config", nullptr, ParamValue, 1, kNoColumn},
    {"", "config", "Upscaling", ParamLabel, 0, kNoColumn},
    {"zoom-mode", "config", nullptr, ParamEnum, 1, kNoColumn},
    {"letterbox", "config", "Use letterboxing to fit auto-scaled map", ParamBool, 0, kToLineEnd, "!zoom"},
    {"text-mode", "config", "Use text mode instead of icons", ParamBool, 0, kToLineEnd},
    {"", "events", "On show", ParamLabel, 0, kNoColumn},
    {"on-show", "events", nullptr, ParamString, 1, kToLineEnd},
    {"", "events", "On hide", ParamLabel, 0, kNoColumn},
    {"on-hide", "events", nullptr, ParamString, 1, kToLineEnd},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IMapElem>,
    .clearsHandled = true,
};

}  // namespace

IMapElem::IMapElem(const char* id) : IWindowElem(id, WindowType::kMap, {352, 352}), zoomMode(kModeTable) {
    // No text colour of its own: the colour stays white behind the flag.
    textColor = IColor(255, 255, 255, 255);
    // Comes after the assignment, which replaces the whole colour and would reset the flag.
    textColor.isNone = 1;
    dropZone = true;
    savedParams = "zoom;letterbox;zoom-mode";
}

std::unique_ptr<IElem> IMapElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& IMapElem::Class() const {
    return kClass;
}

}  // namespace orvak
