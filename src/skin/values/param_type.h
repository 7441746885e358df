#pragma once

#include <cstdint>

namespace orvak {

/// The kind of a skin value, and the kind of field that an editor row shows. 0 to 4 and 15 tag the value types; the
/// others only name editor rows and the font parameters that `GetParams` answers.
enum class IParamType : int32_t {
    ParamString = 0,
    ParamBool = 1,
    ParamValue = 2,
    ParamPosition = 3,
    ParamColor = 4,
    ParamEnum = 5,
    ParamFont = 6,
    ParamText = 7,
    ParamFile = 8,
    ParamAlpha = 9,
    ParamLabel = 10,
    ParamGroup = 11,
    ParamNote = 12,
    ParamAction = 13,
    ParamPositionFloat = 15,
};

/// The tag that every skin value begins with.
struct IBaseType {
    IBaseType() = default;
    explicit IBaseType(IParamType type) : paramType(type) {}

    IParamType paramType = IParamType::ParamString;
};

}  // namespace orvak
