/*
 * Ties a particles datum to the movable that shows it, and turns such a datum into the bytes that
 * a client gets. `SetAtomParticles` keeps three things in step: the id in the movable, the watcher
 * on the datum and the reference held to it. That watcher leads back here, to `OnParticlesChanged`
 * when a var changes and to `OnParticlesDeleted`, which sets the particles to null through the
 * same setter. `DescribeParticles` reads the datum's vars afresh at each call, some into plain
 * fields and the rest through `GeneratorOfVar`, and writes the record in the form for the given
 * build.
 */
#include "server/model/atoms/particles.h"

#include <algorithm>
#include <array>

#include "icons/effects/effect_records.h"
#include "server/model/appearances/appearance_color.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/effects/generator_values.h"
#include "server/model/effects/gradient_values.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"

#include "server/model/map/change_marks.h"
#include "server/model/objects/var_watchers.h"
#include "server/model/values/ref_counts.h"
#include "server/model/values/script_calls.h"

namespace orvak::server {
namespace {

// The atom arrives as a value, not a pointer, so it is looked up again here and one that is no
// longer found is ignored. The stamp counts changes inside the datum, which leave the movable's
// own `particles` id as it was.
void OnParticlesChanged(Value atom, StringId /*var*/) {
    Movable* movable = GetMovable(atom);
    if (!movable) return;
    ++movable->particlesStamp;
    BumpMovableChangeCounter(*movable);
    MarkAtomChanged(atom);
}

void OnParticlesDeleted(Value atom, StringId /*var*/) {
    SetAtomParticles(atom, kNullValue);
}

}  // namespace

void SetAtomParticles(Value atom, Value particles) {
    Movable* movable = GetMovable(atom);
    if (!movable) return;
    if (!particles.IsNull() && !particles.Is(ValueTag::kDatum))
        return RuntimeError("Particles must be a user-defined datum");
    const DatumId id = IdIfType(particles, ValueTag::kDatum);
    // Setting the same datum again must end here, or it would get a second watcher and a second
    // reference for one holder.
    if (id == movable->particles) return;

    // One watcher value serves both calls below: what is taken off the old datum has to equal what
    // was put on it when that one was set.
    const VarWatcher watcher{.watcher = movable->self, .onChange = OnParticlesChanged, .onRemoval = OnParticlesDeleted};
    const DatumId replaced = std::exchange(movable->particles, id);
    if (Datum* datum = GetDatum(id)) AddVarWatcher(*datum, watcher);
    if (Datum* datum = GetDatum(replaced)) RemoveWatchers(*datum, watcher);
    BumpMovableChangeCounter(*movable);

    // References change last, when the field holds the new id and the old datum has lost its
    // watcher. Should the release end the old datum, nothing of this movable hangs on it any more.
    ValueIncRef(particles);
    ValueDecRef(MakeRefValue(replaced, ValueTag::kDatum));
}

namespace {

/// A number sets all three, and a list those of its first three items that are numbers.
std::array<float, 3> ThreeFloatsOrDefault(Value value, float fallback) {
    // Starting from the fallback lets gaps keep it: with a fallback of -1000, a list of 5, "a"
    // gives 5, -1000, -1000, and so does a list of 5 alone.
    std::array<float, 3> three{fallback, fallback, fallback};
    if (value.IsNumber()) {
        three.fill(value.AsNumber());
        return three;
    }
    const ListRecord* list = GetList(value);
    if (!list) return three;
    for (size_t index = 0; index < three.size() && index < list->Items().size(); ++index) {
        if (list->Items()[index].IsNumber()) three[index] = list->Items()[index].AsNumber();
    }
    return three;
}

// A colour that is not plain goes out as its whole matrix. A plain one is narrowed to an RGBA
// colour, and gives null if that conversion fails.
SharedGenerator ColorGenerator(Value value) {
    const ScriptColor color = ColorMatrixFromValue(value);
    if (!color.isValid) return nullptr;
    if (!color.isPlain) return Share(Generator::Constant(color.matrix));
    const std::optional<ColRGBA> plain = MatrixToColor(color.matrix);
    return plain ? Share(Generator::Constant(*plain)) : nullptr;
}

/// How a var of a particle set is described to a client: a generator of it, or null for what none describes.
SharedGenerator GeneratorOfVar(StringId name, Value value) {
    value = UnwrapBinObj(value);
    // Generators come first, since they are accepted for each var whatever its name. The tests
    // after this are for constants, whose meaning can depend on the name.
    if (SharedGenerator generator = GetGenerator(value)) return generator;
    if (value.IsNumber()) return Share(Generator::Constant(value.AsNumber()));
    if (value.IsString()) {
        const std::string_view text = StringText(value.datum);
        // The same string is a state name here and a colour in any other var, so this test has to
        // precede the colour parsing.
        if (name == FixedName::kIconState) return Share(Generator::Choice(WeightedTexts{{std::string(text), 1}}));
        const std::optional<ColRGBA> color = StringToRGBA(text);
        return color ? Share(Generator::Constant(*color)) : nullptr;
    }
    if (value.Is(ValueTag::kResource)) {
        return name == FixedName::kIcon ? Share(Generator::Choice(WeightedResources{{value.datum, 1}})) : nullptr;
    }
    const ListRecord* list = GetList(value);
    if (!list) return nullptr;
    // An item without a numeric association weighs 1: a list of "a"=3, "b" gives the weights 3 and
    // 1.
    const auto weightOf = [&](Value item) {
        const Value weight = GetListAssociation(*list, item);
        return weight.IsNumber() ? weight.AsNumber() : 1.0f;
    };
    if (name == FixedName::kIcon) {
        WeightedResources choices;
        for (const Value item : list->Items()) choices.push_back({IdIfType(item, ValueTag::kResource), weightOf(item)});
        return Share(Generator::Choice(std::move(choices)));
    }
    if (name == FixedName::kIconState) {
        WeightedTexts choices;
        for (const Value item : list->Items()) {
            choices.push_back({std::string(StringText(IdIfType(item, ValueTag::kString))), weightOf(item)});
        }
        return Share(Generator::Choice(std::move(choices)));
    }
    // For the remaining vars the length decides: one item is a number, two or three are a vector,
    // four or more a colour matrix, and an empty list describes nothing. A list of 4, 7 becomes
    // the vector 4, 7, 0.
    const size_t count = list->Items().size();
    if (count == 1)
        return list->Items()[0].IsNumber() ? Share(Generator::Constant(list->Items()[0].AsNumber())) : nullptr;
    if (count == 2 || count == 3) return Share(Generator::Constant(ThreeFloatsOrDefault(value, 0)));
    return count >= 4 ? ColorGenerator(value) : nullptr;
}

/// The generated vars, in the order in which they are sent, with the builds from which they are.
struct GeneratedVar {
    StringId name;
    // With the default of 0 a var goes to every build, as no unsigned build number is below it.
    uint32_t sinceBuild = 0;
};

// `DescribeParticles` walks this table from top to bottom, so moving a row changes the order in
// the record.
constexpr GeneratedVar kGeneratedVars[] = {
    {FixedName::kLifespan},
    {FixedName::kFade},
    {FixedName::kIcon},
    {FixedName::kIconState},
    {FixedName::kPosition},
    {FixedName::kVelocity},
    {FixedName::kColor},
    {FixedName::kColorChange},
    {FixedName::kRadius},
    {FixedName::kFriction},
    {FixedName::kDrift},
    {FixedName::kScale},
    {FixedName::kRotation},
    {FixedName::kSpin},
    {FixedName::kGrow, ParticleSetRecord::kFloatSpawningBuild},
    {FixedName::kFadein, ParticleSetRecord::kFadeInBuild},
};

}  // namespace

std::vector<uint8_t> DescribeParticles(DatumId id, uint32_t build) {
    const Value datum = MakeRefValue(id, ValueTag::kDatum);
    const auto var = [&](StringId name) { return GetVarValueQuiet(datum, name); };
    // These fields are 16 bits wide: a number outside that range is clamped, and a value that is
    // no number counts as 0.
    const auto side = [&](StringId name) {
        const Value value = var(name);
        return value.IsNumber() ? FloatToU16Clamped(value.AsNumber()) : uint16_t{0};
    };
    ParticleSetRecord record{
        .width = side(FixedName::kWidth),
        .height = side(FixedName::kHeight),
        .count = side(FixedName::kCount),
        .spawning = var(FixedName::kSpawning).IsNumber() ? var(FixedName::kSpawning).AsNumber() : 0,
        .bound1 = ThreeFloatsOrDefault(var(FixedName::kBound1), -1000),
        .bound2 = ThreeFloatsOrDefault(var(FixedName::kBound2), 1000),
        .gravity = ThreeFloatsOrDefault(var(FixedName::kGravity), 0)};
    const Value transform = var(FixedName::kTransform);
    if (IsMatrixDatum(transform)) {
        const Matrix2D matrix = MatrixFromValue(transform).value_or(Matrix2D{});
        // The values go in pairs, one pair for each input: a and d for x, b and e for y, c and f
        // for the offset. This is the order of the rows in `TransformToColorMatrix` too.
        record.transform = {matrix.a, matrix.d, matrix.b, matrix.e, matrix.c, matrix.f};
    } else if (const ListRecord* list = GetList(transform);
               list && list->Items().size() >= 6 && list->Items().size() <= 20) {
        // Lists of 6 to 20 items are accepted, but no more than `kMostTransformValues` of them are
        // kept. Any other length leaves the transform empty.
        const size_t count = std::min(list->Items().size(), ParticleSetRecord::kMostTransformValues);
        for (size_t index = 0; index < count; ++index) record.transform.push_back(ValueToFloat(list->Items()[index]));
    }
    record.gradient = GradientFromValue(var(FixedName::kGradient));
    for (const GeneratedVar& generated : kGeneratedVars) {
        if (build < generated.sinceBuild) continue;
        const Value value = var(generated.name);
        // A null var is left out of the record, while one that is set to something
        // `GeneratorOfVar` can't describe still gets an entry, with a null generator.
        if (value.IsNull()) continue;
        record.vars.push_back({static_cast<uint16_t>(generated.name), GeneratorOfVar(generated.name, value)});
    }
    ByteWriter out;
    WriteParticleSetRecord(out, record, build);
    return out.Take();
}

}  // namespace orvak::server
