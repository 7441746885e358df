// Texts into other texts, numbers and values, and back.

#include "server/builtins/json.h"
#include "server/builtins/texts/code_points.h"
#include "server/builtins/texts/number_texts.h"
#include "server/builtins/texts/text_forms.h"
#include "server/interpreter/operation.h"
#include "server/model/tables/types.h"
#include "server/model/values/value_text.h"
#include "utils/game_text/html_entities.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak::server {
namespace {

constexpr int kDefaultDigits = 6;

template <StringId (*kConvert)(StringId)>
void OfText(Operation& op) {
    op.Return(MakeStringValue(kConvert(op.TextId(0))));
}

void Text2Path(Operation& op) {
    if (op[0].IsString()) op.Return(TypePathToValue(op.TextId(0)));
}

void Text2Num(Operation& op) {
    if (op[0].IsNumber()) return op.Return(op[0]);
    const int radix = op.Count() > 1 ? FloatToU8Clamped(op.Number(1)) : 10;
    if (const std::optional<float> number = TextToNum(op.Text(0), radix)) op.ReturnNumber(*number);
}

void Num2Text(Operation& op) {
    op.ReturnText(NumToText(op.Number(0), op.Count() > 1 ? FloatToInt32Clamped(op.Number(1)) : kDefaultDigits));
}

void Num2TextInRadix(Operation& op) {
    op.ReturnText(NumToText(op.Number(0), FloatToInt32Clamped(op.Number(1)), FloatToU8Clamped(op.Number(2))));
}

void Time2Text(Operation& op) {
    if (op.Count() > 0) op.ReturnText(TimeToText(op.Arguments()));
}

void UrlEncode(Operation& op) {
    const std::string text = ValueDisplayText(op[0]);
    StringEditor encoded;
    op.ReturnText(op.Number(1) == 0 ? encoded.AddUrlEncoded(text) : encoded.AddUrlEncoded_Http(text));
}

void UrlDecodeText(Operation& op) {
    op.ReturnText(UrlDecode(op.Text(0)));
}

void HtmlEncode(Operation& op) {
    StringEditor encoded;
    encoded.AddHtmlEncoded(ValueDisplayText(op[0]), {HtmlOption::kEncodeQuotes, HtmlOption::kKeepAddresses});
    op.ReturnText(WithoutTextCodes(encoded));
}

/// The entities come out as single bytes among the UTF-8.
void HtmlDecode(Operation& op) {
    op.Return(MakeStringValue(InternMixedString(GetHtmlDecodedStr(ValueDisplayText(op[0])))));
}

void EncodeJson(Operation& op) {
    if (op.Count() > 0) op.Return(JsonEncode(op[0], Flags<JsonWriteFlag>::FromBits(FloatToU16Clamped(op.Number(1)))));
}

void DecodeJson(Operation& op) {
    const auto given = Flags<JsonReadFlag>::FromBits(FloatToU16Clamped(op.Number(1)));
    if (op.Count() > 0) op.Return(JsonDecodeText(op.Text(0), op.Count() > 1 ? given : JsonReadFlag::kAllowComments));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kUpperText, OfValue<UpperText>},
    {Opcode::kLowerText, OfValue<LowerText>},
    {Opcode::kAscii2Text, OfValue<CodePointToText>},
    {Opcode::kCkey, OfText<InternCkeyOf>},
    {Opcode::kCkeyEx, OfText<CKeyStringId>},
    {Opcode::kText2Path, Text2Path},
    {Opcode::kText2Num, Text2Num},
    {Opcode::kText2NumRadix, Text2Num},
    {Opcode::kNum2Text, Num2Text},
    {Opcode::kNum2TextDigits, Num2Text},
    {Opcode::kNum2TextRadix, Num2TextInRadix},
    {Opcode::kTime2Text, Time2Text},
    {Opcode::kTime2TextArgs, Time2Text},
    {Opcode::kUrlEncode, UrlEncode},
    {Opcode::kUrlDecode, UrlDecodeText},
    {Opcode::kHtmlEncode, HtmlEncode},
    {Opcode::kHtmlDecode, HtmlDecode},
    {Opcode::kJsonEncode, EncodeJson},
    {Opcode::kJsonEncodeArgs, EncodeJson},
    {Opcode::kJsonDecode, DecodeJson},
    {Opcode::kJsonDecodeArgs, DecodeJson},
};

}  // namespace

HandlerRows ConversionInstructions() {
    return kRows;
}

}  // namespace orvak::server
