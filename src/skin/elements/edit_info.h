#pragma once

#include <cstdint>

#include "skin/values/param_type.h"

namespace orvak {

/// One row of the property sheet that a skin editor shows for an element. The texts are constants of the program.
struct IElemEditInfo {
    /// The column of a field that runs to the end of the line, and the mark of a row without a column.
    static constexpr int32_t kToLineEnd = 1000;
    static constexpr int32_t kNoColumn = -1;

    IElemEditInfo() = default;
    constexpr IElemEditInfo(const char* name, const char* group, const char* caption, IParamType type, int32_t column,
                            int32_t lastColumn, const char* condition = nullptr)
        : name(name),
          group(group),
          caption(caption),
          type(type),
          column(column),
          lastColumn(lastColumn),
          condition(condition) {}

    /// The parameter that the row edits; empty for a caption, heading or note; "!" and a name for the caption of that
    /// parameter or for an editor action.
    const char* name = nullptr;
    /// "page" or "page.section"; null where a class takes a row of its base out of the sheet.
    const char* group = nullptr;
    const char* caption = nullptr;
    IParamType type = IParamType::ParamString;
    int32_t column = kNoColumn;
    int32_t lastColumn = kNoColumn;
    /// The parameter that the row depends on; "!" before it turns the dependency round.
    const char* condition = nullptr;
};

/// The column marks of a row, as the tables of rows write them.
inline constexpr int32_t kToLineEnd = IElemEditInfo::kToLineEnd;
inline constexpr int32_t kNoColumn = IElemEditInfo::kNoColumn;

}  // namespace orvak
