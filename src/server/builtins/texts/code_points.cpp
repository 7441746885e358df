/*
 * Turns a number into the text of that one character in UTF-8.
 */
#include "server/builtins/texts/code_points.h"

#include <string>

#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {

OwnedValue CodePointToText(Value code) {
    if (!code.IsNull() && !code.IsNumber()) RuntimeError("bad number");
    std::string text;
    // Clamping keeps a negative number from wrapping around: -5 becomes 0.
    AppendUtf8Char(text, FloatToU32Clamped(ValueToFloat(code)));
    return OwnedValue(InternStringValue(text));
}

}  // namespace orvak::server
