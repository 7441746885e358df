/*
 * Describes the text output control: link colours, style text, background image and line limit as
 * named parameters, with sheet rows and defaults beside them. Each parameter maps straight to one
 * field, so IElem handles setting, answering and writing without a function from here.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

constexpr ParamRow kParams[] = {
    Field<&IOutputElem::linkColor>("link-color"),
    Field<&IOutputElem::visitedColor>("visited-color"),
    Field<&IOutputElem::style>("style"),
    Field<&IOutputElem::enableHttpImages>("enable-http-images"),
    Field<&IOutputElem::maxLines>("max-lines"),
    Field<&IOutputElem::image>("image"),
    Field<&IOutputElem::legacySize>("legacy-size"),
};

// The is-transparent row has no group, which takes the base's switch out of the sheet but not the
// parameter out of the class: lookups by name use the params tables, not the sheet.
constexpr IElemEditInfo kSheet[] = {
    {"legacy-size", "appearance.font", "Use old-style larger font sizing", ParamBool, 0, kToLineEnd},
    {"", "appearance.color", "Links", ParamLabel, 0, kNoColumn},
    {"link-color", "appearance.color", "Links", ParamColor, 1, kNoColumn},
    {"", "appearance.color", "Visited", ParamLabel, 2, kNoColumn},
    {"visited-color", "appearance.color", "Visited", ParamColor, 3, kNoColumn},
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"", "config.style", "Style", ParamGroup, 0, kNoColumn},
    {"style", "config.style", nullptr, ParamText, 0, kToLineEnd},
    {"", "config.style",
     "You can provide higher customization over the default text formatting by supplying manual styles here.",
     ParamNote, 0, kNoColumn},
    {"", "config", "Maximum lines (0 for no limit)", ParamLabel, 0, 1},
    {"max-lines", "config", nullptr, ParamValue, 2, kNoColumn},
    {"enable-http-images", "config", "Support http links to images", ParamBool, 0, kToLineEnd},
    {"", "config.image", "Background image", ParamLabel, 0, kNoColumn},
    {"image", "config.image", nullptr, ParamFile, 1, 2},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IOutputElem>,
    .clearsHandled = true,
};

}  // namespace

IOutputElem::IOutputElem(const char* id) : IWindowElem(id, WindowType::kOutput, {200, 200}) {
    backgroundColor = kSkinWhite;
    // Must match the row name in kParams. A value of 0 means no limit, as the caption of the
    // max-lines row says.
    savedParams = "max-lines";
}

std::unique_ptr<IElem> IOutputElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& IOutputElem::Class() const {
    return kClass;
}

}  // namespace orvak
