/*
 * Binds the info control's tab, colour and event settings to parameter names, sheet rows and
 * starting values. Class() hands out kClass, from which the shared IElem code walks up to the
 * window class and its bases, so a name without a row here can still be found there. The three tab
 * font fields can be reached one by one or together through tab-font.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

constexpr ParamRow kParams[] = {
    Field<&IInfoElem::highlightColor>("highlight-color"),
    Field<&IInfoElem::tabTextColor>("tab-text-color"),
    Field<&IInfoElem::tabBackgroundColor>("tab-background-color"),
    Field<&IInfoElem::tabFontFamily>("tab-font-family"),
    Field<&IInfoElem::tabFontSize>("tab-font-size"),
    Field<&IInfoElem::tabFontStyle>("tab-font-style"),
    Field<&IInfoElem::allowHtml>("allow-html"),
    Field<&IInfoElem::multiLine>("multi-line"),
    Field<&IInfoElem::onShow>("on-show"),
    Field<&IInfoElem::onHide>("on-hide"),
    Field<&IInfoElem::onTab>("on-tab"),
    Field<&IInfoElem::prefixColor>("prefix-color"),
    Field<&IInfoElem::suffixColor>("suffix-color"),
    Font<&IInfoElem::tabFontFamily, &IInfoElem::tabFontSize, &IInfoElem::tabFontStyle>("tab-font"),
};

// Only the combined tab-font is offered for editing; the family, size and style have parameters
// but no sheet rows of their own.
constexpr IElemEditInfo kSheet[] = {
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"", "tabs.font", "Tab font", ParamGroup, 0, kToLineEnd},
    {"tab-font", "tabs.font", nullptr, ParamFont, 0, kToLineEnd},
    {"", "tabs.color", "Tab text", ParamLabel, 0, kNoColumn},
    {"tab-text-color", "tabs.color", nullptr, ParamColor, 1, kNoColumn},
    {"", "tabs.color", "Tab background", ParamLabel, 2, kNoColumn},
    {"tab-background-color", "tabs.color", nullptr, ParamColor, 3, kNoColumn},
    {"multi-line", "tabs", "Show tabs in multiple rows as needed", ParamBool, 0, kToLineEnd},
    {"allow-html", "config", "Allow HTML", ParamBool, 0, kToLineEnd},
    {"", "config.color", "Highlight", ParamLabel, 0, kNoColumn},
    {"highlight-color", "config.color", nullptr, ParamColor, 1, kNoColumn},
    {"", "config.color", "Prefix", ParamLabel, 0, kNoColumn},
    {"prefix-color", "config.color", nullptr, ParamColor, 1, kNoColumn},
    {"", "config.color", "Suffix", ParamLabel, 2, kNoColumn},
    {"suffix-color", "config.color", nullptr, ParamColor, 3, kNoColumn},
    {"", "events", "On show", ParamLabel, 0, kNoColumn},
    {"on-show", "events", nullptr, ParamString, 1, kToLineEnd},
    {"", "events", "On hide", ParamLabel, 0, kNoColumn},
    {"on-hide", "events", nullptr, ParamString, 1, kToLineEnd},
    {"", "events", "On tab change", ParamLabel, 0, kNoColumn},
    {"on-tab", "events", nullptr, ParamString, 1, kToLineEnd},
};

// clearsHandled makes IElem zero each parameter's handled flag before the lookup, so a name that
// no class in the chain knows comes back as 0.
const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IInfoElem>,
    .clearsHandled = true,
};

}  // namespace

IInfoElem::IInfoElem(const char* id) : IWindowElem(id, WindowType::kInfo, {200, 200}) {
    // Set after the window base is built, so it replaces the base's colour and becomes part of the
    // default that IElem::Write compares with.
    backgroundColor = kSkinWhite;
    dropZone = true;
}

std::unique_ptr<IElem> IInfoElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& IInfoElem::Class() const {
    return kClass;
}

}  // namespace orvak
