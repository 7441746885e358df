/*
 * Turns typed values into the text and type tag of a parameter record, clearing `rgbaValue` each
 * time so that a reused record keeps no colour from an earlier answer. The record's `name`, `op`
 * and `handled` stay untouched.
 */
#include "skin/values/param.h"

namespace orvak {

template <typename Typed>
IParam& IParam::TakeFormatted(const Typed& typed) {
    value = typed.Format().View();
    paramType = typed.paramType;
    rgbaValue = std::string_view();
    return *this;
}

IParam& IParam::operator=(const IString& text) {
    value = text;
    paramType = IParamType::ParamString;
    rgbaValue = std::string_view();
    return *this;
}

IParam& IParam::operator=(const IBool& flag) {
    return TakeFormatted(flag);
}

IParam& IParam::operator=(const IColor& color) {
    TakeFormatted(color);
    // Has to come after `TakeFormatted`, which empties `rgbaValue`.
    rgbaValue = color.FormatRgba().View();
    return *this;
}

IParam& IParam::operator=(const IEnum& choice) {
    return TakeFormatted(choice);
}

IParam& IParam::operator=(const IValue& number) {
    return TakeFormatted(number);
}

IParam& IParam::operator=(const IPositionBase& pair) {
    return TakeFormatted(pair);
}

IParam& IParam::operator=(const IPositionFloatBase& pair) {
    return TakeFormatted(pair);
}

}  // namespace orvak
