/*
 * Checks the values that drive particles: generators made from script arguments, their operators
 * and samples, gradients read from lists, and the link between a movable and its particles datum.
 * Make and Apply return held values, and Written turns a generator back into script text, so most
 * generator tests compare text. Bad input shows either as a logged runtime error or as an empty
 * result, depending on the call.
 */
#include <gmock/gmock.h>

#include "server/model/appearances/appearance_world.h"
#include "server/model/atoms/particles.h"
#include "server/model/effects/generator_values.h"
#include "server/model/effects/gradient_values.h"
#include "server/model/objects/var_watchers.h"

namespace orvak::server {
namespace {

using enum GeneratorOp;
using testing::ElementsAre;
using testing::HasSubstr;

class ParticleValues : public AppearanceWorld {
protected:
    // The four arguments travel as one list, with rand second although the written form puts it
    // last.
    Value Make(std::string_view type, Value a, Value b, float rand = 0) {
        const Value arguments = List({Text(type), Number(rand), a, b});
        return Hold(MakeGenerator({&arguments, 1}));
    }
    Value Apply(Value left, GeneratorOp op, Value right) { return Hold(GeneratorOperator(op, left, right)); }
    static std::string Written(Value generator) { return GeneratorToText(*GetGenerator(generator)); }
};

TEST_F(ParticleValues, GeneratorsReadAsTheExpressionsThatMakeThem) {
    const Value g = Make("num", Number(1), Number(2.5f), 7);
    const std::string text = R"(generator("num", 1, 2.5, UNIFORM_RAND))";
    // A rand of 7 is accepted here and reads back as UNIFORM_RAND, as 0 does further down, while 3
    // gives SQUARE_RAND.
    EXPECT_EQ(Written(g), text);
    // kAddAssign returns a new generator and leaves g alone, which the next check relies on. The
    // sum is put in brackets because it becomes an operand of a product.
    EXPECT_EQ(Written(Apply(Apply(g, kAddAssign, Number(1)), kMultiply, Text("red"))),
              "(" + text + R"( + 1) * "#ff0000")");
    // The right side of a subtraction keeps its brackets, since a - (b - c) differs from a - b -
    // c. The two-number vector gains a 0 as its third value.
    EXPECT_EQ(Written(Apply(g, kSubtract, Apply(g, kSubtract, Numbers({1, 2})))),
              text + " - (" + text + " - list(1,2,0))");
    // Negation takes no right operand, so the 9 leaves no trace in the text.
    EXPECT_EQ(Written(Apply(Apply(g, kNegate, Number(9)), kTurn, Number(90))), "turn(-" + text + ", 90)");
    EXPECT_EQ(Written(Make("box", kNullValue, Numbers({1, 2, 3}), 3)),
              R"(generator("box", list(0,0,0), list(1,2,3), SQUARE_RAND))");
    // A null bound reads as white for a colour but as a zero vector for a box. Each digit of #0008
    // is doubled, and alpha is written unless the colour is opaque.
    EXPECT_EQ(Written(Make("color", kNullValue, Text("#0008"))),
              R"(generator("color", "#ffffff", "#00000088", UNIFORM_RAND))");
    EXPECT_EQ(GetGenerator(Make("color", Text("red"), Numbers({1, 2, 3})))->kind, GeneratorKind::kColorMatrix);
}

TEST_F(ParticleValues, BadGeneratorsAreRuntimeErrors) {
    Value g = Make("circle", Number(1), Number(2));
    EXPECT_THAT(LogOf([&] { Make("spiral", {}, {}); }), HasSubstr("unknown generator type spiral"));
    EXPECT_THAT(LogOf([&] { Make("vector", Numbers({1, 2, 3, 4}), {}); }), HasSubstr("vector must have 2-3 values"));
    EXPECT_THAT(LogOf([&] { Make("color", Text("nonsense"), {}); }), HasSubstr("bad color value"));
    // Text can be an operand only if it reads as a colour, as "red" did above.
    EXPECT_THAT(LogOf([&] { Apply(g, kAdd, Text("nonsense")); }), HasSubstr("type mismatch:"));
    EXPECT_THAT(LogOf([&] { Apply(g, kTurn, {}); }), HasSubstr("number required for 2nd argument: turn("));

    while (GetGenerator(g)->depth < Generator::kMaxDepth) g = Apply(g, kAdd, Number(1));
    // g has been nested up to kMaxDepth by now, so one more operation is refused.
    EXPECT_THAT(LogOf([&] { Apply(g, kAdd, Number(1)); }), HasSubstr("bad generator parameters"));
}

TEST_F(ParticleValues, ASampleIsWhatAScriptCanHold) {
    MTRand random;
    const auto sample = [&](Generator generator) { return Hold(SampleGenerator(generator, random)); };
    EXPECT_EQ(StringText(sample(Generator::Constant(ColRGBA{255, 0, 0, 255})).datum), "#ff0000");
    // An alpha of 128 is hex 80; the full 255 above is left out of the text.
    EXPECT_EQ(StringText(sample(Generator::Constant(ColRGBA{255, 0, 0, 128})).datum), "#ff000080");
    EXPECT_EQ(sample(Generator::Constant(2.5f)), Number(2.5f));
    EXPECT_EQ(GetList(sample(Generator::Constant(GeneratorVector{1, 2, 3})))->length, 3u);
    // A choice among texts draws no number, even under an operation.
    const SharedGenerator texts = Share(Generator::Choice(WeightedTexts{{"spark", 1}}));
    EXPECT_TRUE(sample(*texts).IsNull());
    // The choice yields null, and adding 1 to it keeps it null instead of giving 1.
    EXPECT_TRUE(sample(Generator::Operation(kAdd, texts, Share(Generator::Constant(1.0f)))).IsNull());
}

TEST_F(ParticleValues, GradientsFillTheirGaps) {
    using Stop = ColorGradientStop;
    const Value black = Text("black");
    const Value white = Text("white");
    const Value spread = List({black, Text("nonsense"), white, Text("loop")});
    SetListAssociation(*GetList(spread), Text("space"), Number(2));
    const ColorGradient gradient = GradientFromValue(spread).value();
    // With no numbers given, three stops spread evenly over 0 to 1. The unreadable colour is
    // filled in from its neighbours: half of 255 is 127.5, kept as 127. "loop" sets a flag and
    // takes no stop.
    EXPECT_THAT(gradient.Stops(),
                ElementsAre(Stop{0, kOpaqueBlack}, Stop{0.5f, {127, 127, 127, 255}}, Stop{1, kOpaqueWhite}));
    EXPECT_TRUE(gradient.loop && gradient.space == ColorSpace::kHsl);

    float index = 0;
    const Value indexed = List({Number(-1), Number(2), black, white, Number(0.25f)});
    // A number sets the position of the colour after it. The -1 has no colour of its own and
    // borrows black, white has no number and stays at 2, and the last number, followed by no
    // colour, is the index.
    EXPECT_THAT(GradientFromValue(indexed, &index)->Stops(),
                ElementsAre(Stop{-1, kOpaqueBlack}, Stop{2, kOpaqueBlack}, Stop{2, kOpaqueWhite}));
    EXPECT_EQ(index, 0.25f);
    // A nested list works as the gradient, followed by its index.
    EXPECT_EQ(GradientFromValue(List({spread, Number(3)}), &index), gradient);
    EXPECT_EQ(index, 3);
    EXPECT_THAT(LogOf([&] { GradientFromValue(spread, &index); }), HasSubstr("missing index"));
}

TEST_F(ParticleValues, AListThatHoldsItselfIsNeitherGradientNorGenerator) {
    const Value endless = List({kNullValue});
    // The null only makes room for an item, which is then replaced by the list itself. Reading it
    // must end despite the endless nesting.
    ValueAssign(GetList(endless)->items[0], endless);
    EXPECT_FALSE(GradientFromValue(endless));
    EXPECT_TRUE(MakeGenerator({&endless, 1})->IsNull());
}

TEST_F(ParticleValues, AMovableHoldsAndWatchesItsParticles) {
    const Value obj = MakeObj();
    const Movable& movable = *GetMovable(obj);
    const Value particles = Hold(NewDatum(kNullValue, program.datum));
    const uint16_t counter = movable.changeCounter;
    SetAtomParticles(obj, particles);
    SetAtomParticles(obj, particles);
    NotifyVarWatchers(*GetDatum(particles.datum), FixedName::kCount);
    // Three calls raise the counter by two, so setting the same particles again is no change. It
    // takes no second reference either: the two are the test's and the obj's.
    EXPECT_EQ(movable.changeCounter, counter + 2);
    EXPECT_EQ(GetRefCount(particles), 2u);

    // Releasing the watchers makes the obj let go of its particles and give back its reference.
    ReleaseVarWatchers(*GetDatum(particles.datum));
    EXPECT_EQ(movable.particles, kNoId);
    EXPECT_EQ(GetRefCount(particles), 1u);
}

}  // namespace
}  // namespace orvak::server
