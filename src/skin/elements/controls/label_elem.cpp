/*
 * Describes a label that shows text and an image. The image mode can be reached by two names,
 * image-mode as an enum and stretch as a yes-or-no view computed from the same field, so a write
 * through one shows up in the other.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

// Shared by the stretch keyword and AnswerStretch, so the two can't drift apart.
constexpr int32_t kStretchMode = 1;

// The last two keywords have no caption and are second names for center (0) and stretch (1).
// SetStretch relies on them to take a boolean text.
constexpr IEnumTable kModeTable[] = {
    {"center", 0, "Center"}, {"stretch", kStretchMode, "Stretch"}, {"tile", 2, "Tile"}, {"false", 0}, {"true", 1}, {},
};

/// Align values are bit flags: top 1, bottom 2, right 4, left 8; none is the centre.
constexpr IEnumTable kAlignTable[] = {
    {"center", 0, "Center"},
    {"left", 8, "Left"},
    {"right", 4, "Right"},
    {"top", 1, "Top"},
    {"top-left", 9, "Top left"},
    {"top-right", 5, "Top right"},
    {"bottom", 2, "Bottom"},
    {"bottom-left", 10, "Bottom left"},
    {"bottom-right", 6, "Bottom right"},
    {},
};

// Only mode 1 answers true: after image-mode is set to tile (2), stretch reads false, the same as
// for center.
void AnswerStretch(IElem& elem, IParam& param) {
    param = IBool(static_cast<ILabelElem&>(elem).imageMode == kStretchMode);
}

/// "true" stretches and "false" centres; any keyword of the image modes is taken as well.
bool SetStretch(IElem& elem, const IParam& param) {
    static_cast<ILabelElem&>(elem).imageMode = param.value;
    return true;
}

// The text row is marked to be written always, so the text form holds it even when it equals the
// default, while the XML form still drops an unchanged value.
constexpr ParamRow kParams[] = {
    Field<&ILabelElem::text>("text", kAlwaysWritten),
    Field<&ILabelElem::image>("image"),
    Field<&ILabelElem::imageMode>("image-mode"),
    Field<&ILabelElem::keepAspect>("keep-aspect"),
    Field<&ILabelElem::align>("align"),
    Field<&ILabelElem::textWrap>("text-wrap"),
    Field<&ILabelElem::allowHtml>("allow-html"),
    Field<&ILabelElem::letterbox>("letterbox"),
    Computed("stretch", &AnswerStretch, &SetStretch),
};

constexpr IElemEditInfo kSheet[] = {
    {"", "config", "Text", ParamLabel, 0, kNoColumn},
    {"text", "config", nullptr, ParamText, 1, 2},
    {"", "config", "Alignment", ParamLabel, 0, kNoColumn},
    {"align", "config", nullptr, ParamEnum, 1, kNoColumn},
    {"text-wrap", "config", "Wrap text", ParamBool, 1, kNoColumn},
    {"allow-html", "config", "Allow HTML", ParamBool, 2, kNoColumn},
    {"", "config.image", "Image file", ParamLabel, 0, kNoColumn},
    {"image", "config.image", nullptr, ParamFile, 1, kNoColumn},
    {"!size-to-image", "config.image", "Size to image", ParamAction, 2, kNoColumn},
    {"", "config.image", "Image mode", ParamLabel, 0, 0, "image"},
    {"image-mode", "config.image", nullptr, ParamEnum, 1, 1, "image"},
    {"keep-aspect", "config.image", "Preserve aspect ratio", ParamBool, 1, 2, "image"},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<ILabelElem>,
    .clearsHandled = true,
};

}  // namespace

// Both enums get their keyword tables here; without them the keywords above would have no values
// to map to.
ILabelElem::ILabelElem(const char* id)
    : IWindowElem(id, WindowType::kLabel, {60, 20}), imageMode(kModeTable), align(kAlignTable) {}

std::unique_ptr<IElem> ILabelElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& ILabelElem::Class() const {
    return kClass;
}

}  // namespace orvak
