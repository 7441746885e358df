/*
 * Defines the bar control: its direction names, its parameters, its property sheet and the class
 * record that joins them. `Class` returns that one record for every bar, and its `base` links to
 * the record for window elements. Most parameters map straight to a field of `IBarElem`, but
 * "use-angles" has no field and is worked out from `dir` when asked for.
 */
#include "skin/elements/controls/controls.h"

namespace orvak {
namespace {

using enum IParamType;

/// Directions are bit flags: north 1, south 2, east 4, west 8, then the two ways round.
enum BarDirection : int32_t { kNorth = 1, kSouth = 2, kEast = 4, kWest = 8, kClockwise = 16, kCounterclockwise = 32 };

// The first row stands twice, as it always has.
constexpr IEnumTable kDirTable[] = {
    {"east", kEast, "East"},
    {"east", kEast, "East"},
    {"west", kWest, "West"},
    {"north", kNorth, "North"},
    {"south", kSouth, "South"},
    {"clockwise", kClockwise, "Clockwise"},
    {"cw", kClockwise},
    {"counterclockwise", kCounterclockwise, "Counterclockwise"},
    {"counter", kCounterclockwise},
    {"ccw", kCounterclockwise},
    {},
};

// The downcast holds because this function is named only in the bar's own table. A `dir` of "ccw"
// is 32 and answers true; "east" is 4 and answers false. The test is for equality, not for a bit,
// so a combined value such as 48 would answer false.
void AnswerUseAngles(IElem& elem, IParam& param) {
    const IEnum& dir = static_cast<IBarElem&>(elem).dir;
    param = IBool(dir == kClockwise || dir == kCounterclockwise);
}

// The names here are the ones that the sheet rows and skin texts use, so a renamed parameter must
// change in `kSheet` as well.
constexpr ParamRow kParams[] = {
    Field<&IBarElem::barColor>("bar-color"),  Field<&IBarElem::isSlider>("is-slider", kAlwaysWritten),
    Field<&IBarElem::width>("width"),         Field<&IBarElem::dir>("dir", kAlwaysWritten),
    Field<&IBarElem::angle1>("angle1"),       Field<&IBarElem::angle2>("angle2"),
    Field<&IBarElem::value>("value"),         Field<&IBarElem::onChange>("on-change"),
    Computed("use-angles", &AnswerUseAngles),
};

// Rows with an empty name hold just a caption, and the row after a caption usually holds the
// parameter it describes. The four angle rows also name "use-angles", which is true only for the
// two round directions.
constexpr IElemEditInfo kSheet[] = {
    {"", "appearance.color", "Progress/slider", ParamLabel, 0, kNoColumn},
    {"bar-color", "appearance.color", nullptr, ParamColor, 1, kNoColumn},
    {"", "config", "Value (0 to 100)", ParamLabel, 0, kNoColumn},
    {"value", "config", nullptr, ParamValue, 1, kNoColumn},
    {"is-slider", "config", "Is an adjustable slider", ParamBool, 1, kToLineEnd},
    {"", "config", "Direction", ParamLabel, 0, kNoColumn},
    {"dir", "config", nullptr, ParamEnum, 1, kToLineEnd},
    {"", "config", "Width", ParamLabel, 0, kNoColumn},
    {"width", "config", nullptr, ParamValue, 1, kNoColumn},
    {"", "config", "(0 uses full available width)", ParamLabel, 2, kToLineEnd},
    {"", "config", "Start angle", ParamLabel, 0, 0, "use-angles"},
    {"angle1", "config", nullptr, ParamValue, 1, 1, "use-angles"},
    {"", "config", "End angle", ParamLabel, 2, 2, "use-angles"},
    {"angle2", "config", nullptr, ParamValue, 3, 3, "use-angles"},
    {"", "events", "On value change", ParamLabel, 0, kNoColumn},
    {"on-change", "events", nullptr, ParamString, 1, kToLineEnd},
};

// Holds references to the tables above, which is why they have static storage: the record is used
// for as long as the program runs.
const ElemClass kClass{
    .base = &kWindowElemClass,
    .params = kParams,
    .sheet = kSheet,
    .makeDefault = &MakeDefault<IBarElem>,
    .clearsHandled = true,
};

}  // namespace

// `dir` gets its table here because the table is local to this file and the header cannot name it.
// The other fields take their defaults from the class definition.
IBarElem::IBarElem(const char* id) : IWindowElem(id, WindowType::kBar, {100, 10}), dir(kDirTable) {}

std::unique_ptr<IElem> IBarElem::Clone() const {
    return CloneControl(*this);
}

const ElemClass& IBarElem::Class() const {
    return kClass;
}

}  // namespace orvak
