#include "builder/builtin_calls/call_folding.h"

#include <algorithm>
#include <cmath>

#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "utils/bytes/digests.h"
#include "utils/strings/format.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"
#include "world_format/values/arithmetic.h"

namespace orvak::builder {
namespace {

FoldedCall Number(float number) {
    return {MakeNumberValue(number), {}};
}

FoldedCall Text(WorldDatabase& database, Reporter& report, std::string_view text) {
    return {MakeRefValue(EnterText(database, report, text), ValueTag::kString), {}};
}

FoldedCall Error(std::string message) {
    return {std::nullopt, std::move(message)};
}

FoldedCall FoldOneNumber(Opcode opcode, float x) {
    const bool isSine = !(x < -1.0f || x > 1.0f);
    switch (opcode) {
        case Opcode::kAbs: return Number(std::fabs(x));
        case Opcode::kSqrt: return x < 0.0f ? Error("invalid square root") : Number(std::sqrt(x));
        case Opcode::kSin: return Number(arithmetic::Sin(x));
        case Opcode::kCos: return Number(arithmetic::Cos(x));
        case Opcode::kTan: return Number(arithmetic::Tan(x));
        case Opcode::kArcSin: return isSine ? Number(arithmetic::ArcSin(x)) : Error("invalid arcsin");
        case Opcode::kArcCos: return isSine ? Number(arithmetic::ArcCos(x)) : Error("invalid arccos");
        case Opcode::kArcTan: return Number(arithmetic::ArcTan(x));
        case Opcode::kLog:
            if (arithmetic::IsLogDefined(x)) return Number(arithmetic::Log(x));
            return Error(StrFormat("log(%g) is not computable", double{x}));
        default: return {};
    }
}

FoldedCall FoldNumbers(Opcode opcode, std::span<const Value> arguments) {
    const auto number = [&](size_t index) { return arguments[index].AsNumber(); };
    switch (opcode) {
        case Opcode::kArcTan2: return Number(arithmetic::ArcTan2(number(0), number(1)));
        case Opcode::kClamp: return Number(arithmetic::Clamp(number(0), number(1), number(2)));
        case Opcode::kLogBase:
            if (arithmetic::IsLogBaseDefined(number(0), number(1)))
                return Number(arithmetic::LogBase(number(0), number(1)));
            return Error(StrFormat("log(%g,%g) is not computable", double{number(0)}, double{number(1)}));
        default: return FoldOneNumber(opcode, number(0));
    }
}

std::string Sha1Text(std::string_view text) {
    std::string digits;
    for (const uint8_t byte : Sha1(AsBytes(text))) digits += {HexDigit(byte >> 4), HexDigit(byte)};
    return digits;
}

char32_t FirstCharacter(std::string_view text) {
    if (DetectEncoding(text) == TextEncoding::kUtf8) return Utf8DecodeChar(text).codePoint;
    return text.empty() ? 0 : static_cast<uint8_t>(text.front());
}

FoldedCall FoldText(WorldDatabase& database, Reporter& report, Opcode opcode, std::span<const Value> arguments) {
    const std::string_view text = database.strings.Text(arguments.front().datum);
    switch (opcode) {
        case Opcode::kMd5: return Text(database, report, md5(SanitizeUtf8(text)));
        case Opcode::kSha1: return Text(database, report, Sha1Text(SanitizeUtf8(text)));
        case Opcode::kText2Ascii:
        case Opcode::kText2AsciiChar:
            return arguments[1].IsNull() ? Number(static_cast<float>(FirstCharacter(text))) : FoldedCall{};
        default: return {};
    }
}

}  // namespace

FoldedCall FoldCall(WorldDatabase& database, Reporter& report, Opcode opcode, std::span<const Value> arguments) {
    if (arguments.empty()) return {};
    if (arguments.front().IsString()) return FoldText(database, report, opcode, arguments);
    return std::ranges::all_of(arguments, &Value::IsNumber) ? FoldNumbers(opcode, arguments) : FoldedCall{};
}

}  // namespace orvak::builder
