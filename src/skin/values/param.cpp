#include "skin/values/param.h"

namespace orvak {

IParam& IParam::operator=(const IString& text) {
    value = text;
    paramType = IParamType::ParamString;
    rgbaValue = std::string_view();
    return *this;
}

IParam& IParam::operator=(const IBool& flag) {
    value = flag.Format().View();
    paramType = flag.paramType;
    rgbaValue = std::string_view();
    return *this;
}

IParam& IParam::operator=(const IColor& color) {
    value = color.Format().View();
    paramType = color.paramType;
    rgbaValue = color.FormatRgba().View();
    return *this;
}

IParam& IParam::operator=(const IEnum& choice) {
    value = choice.Format().View();
    paramType = choice.paramType;
    rgbaValue = std::string_view();
    return *this;
}

IParam& IParam::operator=(const IValue& number) {
    value = number.Format().View();
    paramType = number.paramType;
    rgbaValue = std::string_view();
    return *this;
}

IParam& IParam::operator=(const IPositionBase& pair) {
    value = pair.Format().View();
    paramType = pair.paramType;
    rgbaValue = std::string_view();
    return *this;
}

IParam& IParam::operator=(const IPositionFloatBase& pair) {
    value = pair.Format().View();
    paramType = pair.paramType;
    rgbaValue = std::string_view();
    return *this;
}

}  // namespace orvak
