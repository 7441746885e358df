#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skin/values/param_type.h"
#include "skin/values/skin_bool.h"
#include "skin/values/skin_color.h"
#include "skin/values/skin_enum.h"
#include "skin/values/skin_number.h"
#include "skin/values/skin_position.h"
#include "skin/values/skin_string.h"

namespace orvak {

/// One named parameter of an interface element, as parameter texts carry them and the elements read and answer them.
struct IParam {
    static constexpr char kDefaultOperator = '=';
    static constexpr char kDefaultSeparator = ';';

    IParam() = default;
    IParam(std::string_view name, std::string_view value) : name(name), value(value) {}

    /// Each sets `value` to the value's text and `paramType` to its tag; a colour also fills `rgbaValue`.
    IParam& operator=(const IString& text);
    IParam& operator=(const IBool& flag);
    IParam& operator=(const IColor& color);
    IParam& operator=(const IEnum& choice);
    IParam& operator=(const IValue& number);
    IParam& operator=(const IPositionBase& pair);
    IParam& operator=(const IPositionFloatBase& pair);

    IParamType paramType = IParamType::ParamString;  ///< What `GetParams` put in `value`.
    IString name;         ///< Lower case when read from text; `Quoting::kKeyword` when no operator followed it.
    IString value;        ///< `Quoting::kFile` when it was single-quoted; bare when read from text.
    IString rgbaValue;    ///< A colour that `GetParams` answered, as "#rrggbbaa".
    uint8_t handled = 1;  ///< Whether the element that last saw the record knew its name.
    char op = 0;          ///< '=' or '!'.
    char sep = 0;         ///< What ended the item.

private:
    /// A typed value's text and tag, and no `rgbaValue`.
    template <typename Typed>
    IParam& TakeFormatted(const Typed& typed);
};

/// Splits a parameter text into records: "name=value" items ended by line breaks, ';', '&', '?' or ':', with quoted
/// and URL-encoded values and "//" comments. Any text gives records; nothing is rejected.
std::vector<IParam> StringToParams(std::string_view text);

/// "name=value;name=value", the values URL-encoded. Records without a name are left out.
std::string ParamsToString(std::span<const IParam> params);

/// "family|size|style".
QXString IFontJoin(std::string_view family, int size, std::string_view style);
/// Splits a font text; missing parts are empty, the size is a whole number and the style is lower-cased.
void IFontSplit(std::string_view text, QXString& family, int& size, QXString& style);
void IFontSplit(std::string_view text, IString& family, IValue& size, IString& style);

}  // namespace orvak
