/*
 * Describes a grid control to the generic element code: its parameters, its property sheet rows
 * and its defaults. IElem::SetParams and GetParams start from Class(), find a row of kParams by
 * name and reach the field through it; of these rows, cells.n goes through the two functions here
 * instead. The same rows drive the written text and XML, where values are compared with a freshly
 * made default element, so the constructor's values also affect what gets left out.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

// The values combine as bits: both (3) is horizontal (1) plus vertical (2), and none is 0.
constexpr IEnumTable kLineTable[] = {
    {"both", 3, "Both"}, {"horizontal", 1, "Horizontal"}, {"vertical", 2, "Vertical"}, {"none", 0, "None"}, {},
};

// Works for a list and for a plain grid: 4 columns by 3 rows answer 12, and a list of 5 entries
// answers 5.
void AnswerCellCount(IElem& elem, IParam& param) {
    const ISize& cells = static_cast<IGridElem&>(elem).cells;
    param = IValue(cells.x * cells.y);
}

/// A list has one column; its length is taken only while the grid is a list.
bool SetCellCount(IElem& elem, const IParam& param) {
    auto& grid = static_cast<IGridElem&>(elem);
    // A refusal leaves the parameter unhandled in IElem::SetParams. Parameters are taken in the
    // order given, so is-list has to come before cells.n when both arrive together.
    if (!grid.isList) return false;
    grid.cells.x = 1;
    grid.cells.y = static_cast<int>(IValue(param.value));
    return true;
}

constexpr ParamRow kParams[] = {
    Field<&IGridElem::cells>("cells"),
    Field<&IGridElem::currentCell>("current-cell"),
    Field<&IGridElem::showLines>("show-lines"),
    Field<&IGridElem::smallIcons>("small-icons"),
    Field<&IGridElem::showNames>("show-names"),
    Field<&IGridElem::enableHttpImages>("enable-http-images"),
    Field<&IGridElem::cellSpan>("cell-span", kRuntimeOnly),
    Field<&IGridElem::linkColor>("link-color"),
    Field<&IGridElem::visitedColor>("visited-color"),
    Field<&IGridElem::lineColor>("line-color"),
    Field<&IGridElem::highlightColor>("highlight-color"),
    Field<&IGridElem::style>("style"),
    Field<&IGridElem::isList>("is-list"),
    ComponentX<&IGridElem::cells>("cells.x"),
    ComponentY<&IGridElem::cells>("cells.y"),
    ComponentX<&IGridElem::currentCell>("current-cell.x"),
    ComponentY<&IGridElem::currentCell>("current-cell.y"),
    Computed("cells.n", &AnswerCellCount, &SetCellCount),
};

// Columns and Rows go with a plain grid and Cells with a list, through opposite conditions on
// is-list. This matches SetCellCount, which takes a count only for a list.
constexpr IElemEditInfo kSheet[] = {
    {"", "appearance.color", "Links", ParamLabel, 0, kNoColumn},
    {"link-color", "appearance.color", nullptr, ParamColor, 1, kNoColumn},
    {"", "appearance.color", "Visited", ParamLabel, 2, kNoColumn},
    {"visited-color", "appearance.color", nullptr, ParamColor, 3, kNoColumn},
    {"", "appearance.color", "Lines", ParamLabel, 0, kNoColumn},
    {"line-color", "appearance.color", nullptr, ParamColor, 1, kNoColumn},
    {"", "appearance.color", "Highlight", ParamLabel, 2, kNoColumn},
    {"highlight-color", "appearance.color", nullptr, ParamColor, 3, kNoColumn},
    {"is-transparent", nullptr, nullptr, ParamBool, 0, kNoColumn},
    {"", "config", "Columns", ParamLabel, 0, 0, "!is-list"},
    {"cells.x", "config", nullptr, ParamValue, 1, 1, "!is-list"},
    {"", "config", "Rows", ParamLabel, 0, 0, "!is-list"},
    {"cells.y", "config", nullptr, ParamValue, 1, 1, "!is-list"},
    {"", "config", "Cells", ParamLabel, 0, 0, "is-list"},
    {"cells.n", "config", nullptr, ParamValue, 1, 1, "is-list"},
    {"", "config", "Current cell", ParamLabel, 0, kNoColumn},
    {"current-cell", "config", nullptr, ParamPosition, 1, kNoColumn},
    {"", "config", "Show lines", ParamLabel, 0, kNoColumn},
    {"show-lines", "config", nullptr, ParamEnum, 1, kNoColumn},
    {"small-icons", "config", "Small icons", ParamBool, 0, kToLineEnd},
    {"enable-http-images", "config", "Support http links to images", ParamBool, 0, kToLineEnd},
    {"is-list", "config", "Is a flexible list of entries", ParamBool, 0, kToLineEnd},
    {"show-names", "config", "Show names of atoms in grid", ParamBool, 0, kToLineEnd},
    {"", "style", "Style", ParamGroup, 0, kToLineEnd},
    {"style", "style", nullptr, ParamText, 0, kToLineEnd},
    {"", "style",
     "You can provide higher customization over the default text formatting by supplying manual styles "
     "here.\n\nStyle will be applied when you send output to a cell.",
     ParamNote, 0, kToLineEnd},
};

const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IGridElem>,
    .clearsHandled = true,
};

}  // namespace

IGridElem::IGridElem(const char* id) : IWindowElem(id, WindowType::kGrid, {200, 200}), showLines(kLineTable) {
    backgroundColor = kSkinWhite;
    dropZone = true;
}

std::unique_ptr<IElem> IGridElem::Clone() const {
    auto copy = std::make_unique<IGridElem>(nullptr);
    *copy = *this;
    // Has to follow the assignment, which brings over the source's span. The copy starts again at
    // 0 by 0 and keeps the rest.
    copy->cellSpan = ISize(0, 0);
    return copy;
}

const ElemClass& IGridElem::Class() const {
    return kClass;
}

}  // namespace orvak
