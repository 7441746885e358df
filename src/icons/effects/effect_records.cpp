/*
 * Turns generators, gradients and particle sets into bytes and back. The records carry no field
 * names, so each writer and its reader must agree on the order and width of what they handle.
 * Whatever goes under a length is first built in a writer of its own, then parsed by a reader
 * confined to that length, which skips bytes left over at its end. The operands of an operation
 * are whole records, so writing and reading both recurse, and reading passes a depth down to bound
 * that. Readers report failure as `nullopt`, with `in` left wherever it stopped.
 */
#include "icons/effects/effect_records.h"

#include <algorithm>

#include "utils/markup/col_rgba.h"

namespace orvak {
namespace {

/// What a length field can say.
constexpr size_t kLongestRecord = UINT16_MAX;
// The top bit of the kind byte says that one operand follows instead of two. No kind may take the
// value 0x7F: with this bit set its byte would be 0xFF, which `ReadGeneratorRecord` takes for no
// generator.
constexpr uint8_t kConstantBit = 0x80;
constexpr uint8_t kKindBits = 0x7F;

// No count goes out, so `TakeVector` relies on the type for the number of floats. Changing the
// size of `GeneratorVector` changes the format.
void PutVector(ByteWriter& out, const GeneratorVector& vector) {
    for (const float value : vector) out.WriteFloat(value);
}

void PutMatrix(ByteWriter& out, const ColorMatrix& matrix) {
    for (const float value : matrix.elements) out.WriteFloat(value);
}

/// The operands, as the kind without its constant bit decides.
void PutBody(ByteWriter& out, const Generator& generator) {
    using enum GeneratorKind;
    // Has to agree with the constant bit of the kind byte, from which `TakeBody` decides whether a
    // second operand follows.
    const bool both = !generator.IsConstant();
    switch (static_cast<GeneratorKind>(static_cast<uint8_t>(generator.kind) & kKindBits)) {
        case kNumber:
            out.WriteFloat(generator.A<float>());
            if (both) out.WriteFloat(generator.B<float>());
            break;
        case kVector:
        case kBox:
            PutVector(out, generator.A<GeneratorVector>());
            if (both) PutVector(out, generator.B<GeneratorVector>());
            break;
        case kColor:
            out.WriteU32(ColorTou4c(generator.A<ColRGBA>()));
            if (both) out.WriteU32(ColorTou4c(generator.B<ColRGBA>()));
            break;
        case kColorMatrix:
            PutMatrix(out, generator.A<ColorMatrix>());
            if (both) PutMatrix(out, generator.B<ColorMatrix>());
            break;
        case kOperation: {
            out.WriteU16(static_cast<uint16_t>(generator.op));
            // Each operand is a record with a length of its own. A null right operand still takes
            // its one marker byte, because the reader looks for two records here.
            WriteGeneratorRecord(out, generator.A<SharedGenerator>().get());
            const SharedGenerator& right = generator.B<SharedGenerator>();
            right ? WriteGeneratorRecord(out, right.get()) : out.WriteU8(kNoGeneratorRecord);
            break;
        }
        case kWeightedResources: {
            const WeightedResources& choices = generator.A<WeightedResources>();
            // Keeps the count within its field. A list cut here never reaches the reader: 65,535
            // entries of 8 bytes far exceed a record's length, so `WriteGeneratorRecord` sends the
            // marker instead.
            const size_t count = std::min(choices.size(), size_t{UINT16_MAX});
            out.WriteU16(static_cast<uint16_t>(count));
            for (size_t index = 0; index < count; ++index) {
                out.WriteU32(choices[index].item);
                out.WriteFloat(choices[index].weight);
            }
            break;
        }
        case kWeightedTexts: {
            const WeightedTexts& choices = generator.A<WeightedTexts>();
            const size_t count = std::min(choices.size(), size_t{UINT16_MAX});
            out.WriteU16(static_cast<uint16_t>(count));
            for (size_t index = 0; index < count; ++index) {
                out.WriteCString(choices[index].item);
                out.WriteFloat(choices[index].weight);
            }
            break;
        }
        case kShape:
            out.WriteU16(static_cast<uint16_t>(generator.shape));
            out.WriteFloat(generator.A<float>());
            if (both) out.WriteFloat(generator.B<float>());
            break;
        default: break;
    }
}

GeneratorVector TakeVector(ByteReader& in) {
    GeneratorVector vector{};
    for (float& value : vector) value = in.ReadFloat();
    return vector;
}

ColorMatrix TakeMatrix(ByteReader& in) {
    ColorMatrix matrix;
    for (float& value : matrix.elements) value = in.ReadFloat();
    return matrix;
}

// Mirrors `PutBody`. `in` must cover just this record's operands, as the distribution has been
// read already. First operands go into locals before the second is read, since C++ leaves the
// evaluation order of function arguments open.
std::optional<Generator> TakeBody(ByteReader& in, GeneratorKind kind, Distribution rand, uint32_t depth) {
    using enum GeneratorKind;
    const auto raw = static_cast<uint8_t>(kind);
    const bool both = (raw & kConstantBit) == 0;
    const auto range = [&](auto a, auto b) {
        Generator generator = Generator::Range(kind, rand, a, b);
        // A constant has both ends equal to its one operand.
        if (!both) generator.b = a;
        return generator;
    };
    switch (static_cast<GeneratorKind>(raw & kKindBits)) {
        case kNumber: {
            const float a = in.ReadFloat();
            return range(a, both ? in.ReadFloat() : a);
        }
        case kVector:
        case kBox: {
            const GeneratorVector a = TakeVector(in);
            return range(a, both ? TakeVector(in) : a);
        }
        case kColor: {
            const ColRGBA a = u4cToColor(in.ReadU32());
            return range(a, both ? u4cToColor(in.ReadU32()) : a);
        }
        case kColorMatrix: {
            const ColorMatrix a = TakeMatrix(in);
            return range(a, both ? TakeMatrix(in) : a);
        }
        case kOperation: {
            const auto op = static_cast<GeneratorOp>(in.ReadU16());
            std::optional<SharedGenerator> left = ReadGeneratorRecord(in, depth + 1);
            // The right record is read only after a left one that is present. A failed or null
            // left operand refuses the whole operation, whereas a null right operand is kept.
            std::optional<SharedGenerator> right = left && *left ? ReadGeneratorRecord(in, depth + 1) : std::nullopt;
            if (!right) return std::nullopt;
            return Generator::Operation(op, std::move(*left), std::move(*right));
        }
        case kWeightedResources: {
            const uint16_t count = in.ReadU16();
            // 8 bytes are an id and a weight. The check comes before the vector is sized from a
            // count that the input supplies.
            if (!in.Expect(count, 8)) return std::nullopt;
            WeightedResources choices(count);
            // Braces guarantee evaluation from left to right, so the id is read before the weight.
            // A call with parentheses would not.
            for (Weighted<ResourceId>& choice : choices) choice = {in.ReadU32(), in.ReadFloat()};
            return Generator::Choice(std::move(choices));
        }
        case kWeightedTexts: {
            const uint16_t count = in.ReadU16();
            // The least an entry can take: the terminator of an empty text and 4 bytes of weight.
            if (!in.Expect(count, 5)) return std::nullopt;
            WeightedTexts choices(count);
            for (Weighted<std::string>& choice : choices) {
                choice.item = std::string(in.ReadCString());
                choice.weight = in.ReadFloat();
            }
            return Generator::Choice(std::move(choices));
        }
        case kShape: {
            const auto shape = static_cast<GeneratorShape>(in.ReadU16());
            const float a = in.ReadFloat();
            Generator generator = Generator::Shape(shape, rand, a, both ? in.ReadFloat() : a);
            // `Shape` is not told the kind, so this brings back the constant bit that came with
            // the record.
            generator.kind = kind;
            return generator;
        }
        // An unknown kind keeps its number and distribution but no operands. Its bytes are
        // skipped, because the caller has already taken the full length from the outer reader.
        default: return Generator{.kind = kind, .rand = rand};
    }
}

void PutStops(ByteWriter& out, const ColorGradient& gradient, size_t count) {
    out.WriteU16(static_cast<uint16_t>(count));
    for (size_t index = 0; index < count; ++index) {
        out.WriteFloat(gradient.Stops()[index].position);
        out.WriteU32(ColorTou4c(gradient.Stops()[index].color));
    }
}

}  // namespace

// The body is built apart because its length precedes it. A range of two numbers has a rest of 1 +
// 4 + 4 = 9 bytes and a record of 12. A list of resources fits up to 8,191 entries: 1 + 2 + 8,191
// * 8 = 65,531, while one more gives 65,539 and the marker goes out alone.
void WriteGeneratorRecord(ByteWriter& out, const Generator* generator) {
    if (!generator) return out.WriteU8(kNoGeneratorRecord);
    ByteWriter rest;
    rest.WriteU8(static_cast<uint8_t>(generator->rand));
    PutBody(rest, *generator);
    if (rest.Size() > kLongestRecord) return out.WriteU8(kNoGeneratorRecord);
    out.WriteU8(static_cast<uint8_t>(generator->kind));
    out.WriteU16(static_cast<uint16_t>(rest.Size()));
    out.WriteBytes(rest.Bytes());
}

std::optional<SharedGenerator> ReadGeneratorRecord(ByteReader& in, uint32_t depth) {
    const uint8_t kind = in.ReadU8();
    if (!in.Ok()) return std::nullopt;
    if (kind == kNoGeneratorRecord) return SharedGenerator();
    const uint16_t length = in.ReadU16();
    ByteReader rest(in.ReadBytes(length));
    // The depth is checked before the body is parsed, which stops the recursion through
    // `TakeBody`. The outermost record has depth 1, and each operand is one deeper than its
    // operation.
    if (!in.Ok() || depth > Generator::kMaxDepth) return std::nullopt;
    const auto rand = static_cast<Distribution>(rest.ReadU8());
    std::optional<Generator> generator = TakeBody(rest, static_cast<GeneratorKind>(kind), rand, depth);
    if (!generator || !rest.Ok()) return std::nullopt;
    return Share(std::move(*generator));
}

// Keeps the first stops when there are too many. `mostStops` must not exceed 65,535, or the count
// could wrap in its field.
void WriteGradientRecord(ByteWriter& out, const ColorGradient* gradient, size_t mostStops) {
    const size_t count = gradient ? std::min(gradient->Stops().size(), mostStops) : 0;
    if (!gradient || count == 0) return out.WriteU16(0);
    PutStops(out, *gradient, count);
    out.WriteU8(gradient->loop ? 1 : 0);
    out.WriteU8(static_cast<uint8_t>(gradient->space));
}

std::optional<ColorGradient> ReadGradientRecord(ByteReader& in) {
    const uint16_t count = in.ReadU16();
    ColorGradient gradient;
    if (count == 0) return in.Ok() ? std::optional(gradient) : std::nullopt;
    if (!in.Expect(count, 8)) return std::nullopt;
    for (uint16_t index = 0; index < count; ++index) {
        const float position = in.ReadFloat();
        gradient.Add({position, u4cToColor(in.ReadU32())});
    }
    gradient.loop = in.ReadU8() != 0;
    gradient.space = static_cast<ColorSpace>(in.ReadU8());
    return in.Ok() ? std::optional(gradient) : std::nullopt;
}

void WriteParticleSetRecord(ByteWriter& out, const ParticleSetRecord& record, uint32_t build) {
    ByteWriter head;
    head.WriteU16(record.width);
    head.WriteU16(record.height);
    head.WriteU16(record.count);
    if (build >= ParticleSetRecord::kFloatSpawningBuild) {
        head.WriteFloat(record.spawning);
    } else {
        // The clamp comes before the cast, since converting a float beyond the integer's range is
        // undefined. The fraction is dropped: 2.7 goes as 2, 70,000 as 65,535 and -1 as 0.
        head.WriteU16(static_cast<uint16_t>(std::clamp(record.spawning, 0.0f, float{UINT16_MAX})));
    }
    for (const auto* three : {&record.bound1, &record.bound2, &record.gravity}) {
        for (const float value : *three) head.WriteFloat(value);
    }
    const size_t transformCount = std::min(record.transform.size(), ParticleSetRecord::kMostTransformValues);
    head.WriteU8(static_cast<uint8_t>(transformCount));
    for (size_t index = 0; index < transformCount; ++index) head.WriteFloat(record.transform[index]);
    // The head's length must say all of it, so a gradient keeps only the stops that fit.
    constexpr size_t kStopSize = 8;
    constexpr size_t kGradientFrame = 4;
    // The frame is the stop count, the loop flag and the colour space: 2 + 1 + 1 bytes. The head
    // so far is at most 111 bytes, with 16 transform values and a float `spawning`, so the
    // subtraction cannot wrap. That leaves 65,420 bytes, or 8,177 stops.
    const size_t room = kLongestRecord - head.Size() - kGradientFrame;
    WriteGradientRecord(head, record.gradient ? &*record.gradient : nullptr, room / kStopSize);

    out.WriteU16(static_cast<uint16_t>(head.Size()));
    out.WriteBytes(head.Bytes());
    for (const ParticleSetRecord::Var& var : record.vars) {
        out.WriteU16(var.name);
        WriteGeneratorRecord(out, var.generator.get());
    }
    // A name of 0 ends the list, which is why no var may have it.
    out.WriteU16(0);
}

// `build` must be the one the record was written for: the bytes do not tell whether `spawning`
// takes 2 or 4 of them.
std::optional<ParticleSetRecord> ReadParticleSetRecord(ByteReader& in, uint32_t build) {
    ParticleSetRecord record;
    const uint16_t headLength = in.ReadU16();
    ByteReader head(in.ReadBytes(headLength));
    record.width = head.ReadU16();
    record.height = head.ReadU16();
    record.count = head.ReadU16();
    record.spawning = build >= ParticleSetRecord::kFloatSpawningBuild ? head.ReadFloat() : head.ReadU16();
    for (auto* three : {&record.bound1, &record.bound2, &record.gravity}) {
        for (float& value : *three) value = head.ReadFloat();
    }
    const uint8_t transformCount = head.ReadU8();
    if (!head.Expect(transformCount, 4)) return std::nullopt;
    for (uint8_t index = 0; index < transformCount; ++index) record.transform.push_back(head.ReadFloat());
    std::optional<ColorGradient> gradient = ReadGradientRecord(head);
    if (!gradient || !head.Ok() || !in.Ok()) return std::nullopt;
    // An empty gradient and a missing one are the same on the wire, and both come back as none.
    if (!gradient->Stops().empty()) record.gradient = std::move(*gradient);
    // Input that ends right after a var is accepted as the end of the list, even without the
    // closing zero.
    while (in.Ok() && !in.AtEnd()) {
        const uint16_t name = in.ReadU16();
        if (name == 0) break;
        std::optional<SharedGenerator> generator = ReadGeneratorRecord(in);
        if (!generator) return std::nullopt;
        record.vars.push_back({name, std::move(*generator)});
    }
    return in.Ok() ? std::optional(std::move(record)) : std::nullopt;
}

}  // namespace orvak
