/*
 * Checks how particles are born, moved, coloured and let go, from a single set up to the many sets
 * held for movables. Helpers such as Fountain and Sparks build records and pass them through
 * AsSent, so the tests also lean on the wire form being written and read back whole. A set takes
 * its record with Apply, then moves on by Step calls with a rising clock. The tests of
 * ParticleSets follow one order: StepAll, Use for what is shown, then Sweep.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "client/display/particles/particle_load.h"
#include "client/display/particles/particle_set.h"
#include "client/display/particles/particle_sets.h"
#include "icons/effects/effect_records.h"
#include "utils/bytes/byte_writer.h"

// Particle sets as the world describes them, written by the world's own writer and read back, then stepped.

namespace orvak::test {
namespace {

using client::ParticleSet;
using client::ParticleVar;

constexpr float kTick = 1;

SharedGenerator Constant(float value) {
    return std::make_shared<const Generator>(Generator::Constant(value));
}

SharedGenerator ConstantVector(GeneratorVector value) {
    return std::make_shared<const Generator>(Generator::Constant(value));
}

/// What the world sends, as a client of the newest build reads it.
ParticleSetRecord AsSent(const ParticleSetRecord& record) {
    ByteWriter out;
    // Writer and reader must be given the same build: a reader told another one could look for
    // fields that were never written.
    WriteParticleSetRecord(out, record, ParticleSetRecord::kFadeInBuild);
    ByteReader in(out.Bytes());
    std::optional<ParticleSetRecord> read = ReadParticleSetRecord(in, ParticleSetRecord::kFadeInBuild);
    EXPECT_TRUE(read);
    // A failed read is already reported above; the empty record lets the test run on instead of
    // reading an empty optional.
    return read.value_or(ParticleSetRecord{});
}

ParticleSetRecord Fountain() {
    ParticleSetRecord record;
    record.width = 64;
    record.height = 64;
    record.count = 50;
    record.spawning = 2;
    // Against the upward speed of 4, this pull stops a particle after about 4 units, at a height
    // near 4 * 4 / 2 = 8.
    record.gravity = {0, -1, 0};
    record.vars = {{static_cast<uint16_t>(ParticleVar::kLifespan), Constant(10)},
                   {static_cast<uint16_t>(ParticleVar::kVelocity), ConstantVector({0, 4, 0})},
                   {static_cast<uint16_t>(ParticleVar::kFade), Constant(5)}};
    return AsSent(record);
}

TEST(ParticlesTest, AFountainSpawnsAtItsRateRisesFallsAndDiesOfAge) {
    ParticleSet set(1, 7, 0);
    set.Apply(Fountain());
    set.Step(1, kTick);
    EXPECT_EQ(set.LiveCount(), 2);
    for (float now = 2; now <= 5; ++now) set.Step(now, kTick);
    EXPECT_EQ(set.LiveCount(), 10);
    const client::Particle& first = set.Particles().front();
    EXPECT_GT(first.position[1], 0);
    EXPECT_LT(first.velocity[1], 4) << "gravity slows it";
    // By 30 births and deaths balance. Births lie half a unit apart, so the span from 20 to 30
    // holds 2 * 10 + 1 = 21 of them; dying at exactly age 10 instead of past it would leave 20.
    for (float now = 6; now <= 30; ++now) set.Step(now, kTick);
    EXPECT_EQ(set.LiveCount(), 21) << "those born in the last ten units, both ends included, at two a unit";
    // The front particle is taken as the oldest, so this relies on the set keeping its particles
    // in order of birth.
    EXPECT_LT(set.Particles().front().displayColor.a, 255) << "the oldest fades";
    set.Reset();
    EXPECT_EQ(set.LiveCount(), 0);
}

TEST(ParticlesTest, TheSameSeedGivesTheSameParticles) {
    ParticleSetRecord record = Fountain();
    // The fountain's own vars are constants, which would make both runs equal whatever the seed; a
    // range brings chance into the positions compared.
    record.vars.push_back(
        {static_cast<uint16_t>(ParticleVar::kPosition),
         std::make_shared<const Generator>(Generator::Range(GeneratorKind::kVector, Distribution::kUniform,
                                                            GeneratorVector{-8, -8, 0}, GeneratorVector{8, 8, 0}))});
    std::vector<float> seen[2];
    for (std::vector<float>& positions : seen) {
        ParticleSet set(1, 42, 0);
        set.Apply(record);
        for (float now = 1; now <= 4; ++now) set.Step(now, kTick);
        for (const client::Particle& particle : set.Particles()) positions.push_back(particle.position[0]);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_FALSE(seen[0].empty());
}

TEST(ParticlesTest, AParticleOnAGradientKeepsItsPlaceOnItInItsColour) {
    ParticleSetRecord record;
    record.count = 4;
    record.spawning = 1;
    record.gradient.emplace();
    record.gradient->Add({.position = 0, .color = {0, 0, 0, 255}});
    record.gradient->Add({.position = 1, .color = {200, 100, 0, 255}});
    record.vars = {{static_cast<uint16_t>(ParticleVar::kLifespan), Constant(10)},
                   {static_cast<uint16_t>(ParticleVar::kColor), Constant(0.25f)},
                   {static_cast<uint16_t>(ParticleVar::kColorChange), Constant(0.25f)}};
    ParticleSet set(1, 7, 0);
    set.Apply(AsSent(record));
    set.Step(1, kTick);
    set.Step(2, kTick);
    ASSERT_EQ(set.LiveCount(), 2);
    const client::Particle& first = set.Particles().front();
    ASSERT_NE(first.gradient, nullptr);
    EXPECT_FLOAT_EQ(first.color.position, 0.5f) << "0.25 at its birth at 1, moved on by one time unit";
    // Halfway between the two stops: (0 + 200) / 2 = 100 and (0 + 100) / 2 = 50.
    EXPECT_EQ(first.displayColor, (ColRGBA{100, 50, 0, 255}));
    EXPECT_EQ(first.effect, nullptr);
    EXPECT_EQ(first.ownerLevel, client::Particle::kNoOwnerLevel);
}

TEST(ParticlesTest, AHugeRateOfParticlesThatDieAtBirthEndsItsStep) {
    ParticleSetRecord record = Fountain();
    // Each particle dies at once, so the live count never climbs to 100 and cannot be what ends
    // the births. Working off 1e30 births one by one would not finish in practice, so getting past
    // Step is itself part of the result.
    record.spawning = 1e30f;
    record.count = 100;
    record.vars = {{static_cast<uint16_t>(ParticleVar::kLifespan), Constant(-1)}};
    ParticleSet set(1, 7, 0);
    set.Apply(record);
    set.Step(1, kTick);
    EXPECT_EQ(set.LiveCount(), 0);
}

TEST(ParticlesTest, ParticlesThatLeaveTheirBoundsDie) {
    ParticleSetRecord record = Fountain();
    record.bound2 = {1000, 5, 1000};
    ParticleSet set(1, 7, 0);
    set.Apply(AsSent(record));
    for (float now = 1; now <= 8; ++now) set.Step(now, kTick);
    for (const client::Particle& particle : set.Particles()) EXPECT_LE(particle.position[1], 5);
    // Eight steps at two births each make 16, and none has outlived its lifespan of 10, so a lower
    // count comes from deaths at the bound.
    EXPECT_LT(set.LiveCount(), 16);
}

TEST(ParticlesTest, SetsOfAFrameStepOnWorkersThatTheNextFrameUsesAgain) {
    // This vector owns the sets and `frame` only points at them; the unique_ptr keeps each address
    // fixed while the vector grows.
    std::vector<std::unique_ptr<ParticleSet>> sets;
    std::vector<ParticleSet*> frame;
    for (uint32_t id = 0; id < 16; ++id) {
        sets.push_back(std::make_unique<ParticleSet>(id, id, 0));
        sets.back()->Apply(Fountain());
        frame.push_back(sets.back().get());
    }
    client::ParticleLoad load;
    load.Step(frame, 1, kTick);
    const std::vector<std::thread::id> first = load.LastThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    // At two births a unit, 0.16 units is only 0.32 of a birth, so each set still has 2 particles
    // after both frames.
    load.Step(frame, 1.16f, kTick);
    const std::vector<std::thread::id> second = load.LastThreads();
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(std::ranges::none_of(first, [](std::thread::id id) { return id == std::this_thread::get_id(); }));
    EXPECT_EQ(first, second);
    for (const ParticleSet* set : frame) EXPECT_EQ(set->LiveCount(), 2);
}

/// The movable's set, as the world describes it, in a fresh client's sets at clock 0.
void Describe(client::ParticleSets& sets, Cid owner, const ParticleSetRecord& record) {
    ByteWriter out;
    WriteParticleSetRecord(out, record, ParticleSetRecord::kFadeInBuild);
    sets.Apply(owner, 1, out.Bytes(), ParticleSetRecord::kFadeInBuild, 0);
}

TEST(ParticlesTest, TheSweepAfterAPassLetsGoOfFinishedSetsAndOfThoseLongOutOfView) {
    ParticleSetRecord still = Fountain();
    still.spawning = 0;
    struct Case {
        const char* what;
        ParticleSetRecord record;
        float now;
        bool shown;
        bool stays;
    };
    // The limit is inclusive: a set described at 0 and not shown since stays at 100 and goes at
    // 101. Being in view keeps even a finished set.
    const Case cases[] = {
        {"in view and spawning", Fountain(), 500, true, true},
        {"out of view for 100 tenths", Fountain(), 100, false, true},
        {"out of view for 101 tenths", Fountain(), 101, false, false},
        {"no particles and no spawning", still, 1, false, false},
        {"no particles and no spawning, in view", still, 1, true, true},
    };
    const Cid owner = MakeMobCid(1);
    for (const Case& test : cases) {
        client::ParticleSets sets;
        sets.seeds = [] { return 7u; };
        Describe(sets, owner, test.record);
        EXPECT_TRUE(sets.StepAll(test.now, kTick)) << test.what;
        // Use must come before Sweep, since it is what marks the set as in view at `now`. Without
        // it the time out of view would run from clock 0, and the first case would be let go at
        // 500.
        if (test.shown) {
            EXPECT_NE(sets.Use(owner, test.now), nullptr);
        }
        sets.Sweep(test.now);
        EXPECT_EQ(sets.IsActive(owner), test.stays) << test.what;
        EXPECT_NE(sets.Find(owner), nullptr) << test.what << ": the movable keeps its set";
    }
}

TEST(ParticlesTest, ASweptSetIsSteppedNoMoreUntilAListShowsItAgain) {
    client::ParticleSets sets;
    const Cid owner = MakeMobCid(1);
    Describe(sets, owner, Fountain());
    ASSERT_TRUE(sets.StepAll(200, kTick));
    sets.Sweep(200);
    const int live = sets.Find(owner)->LiveCount();
    EXPECT_FALSE(sets.StepAll(201, kTick));
    EXPECT_EQ(sets.Find(owner)->LiveCount(), live);

    // Use hands out the set and also makes it active again. Its time out of view now counts from
    // 201, so the sweep at 202 keeps it.
    EXPECT_NE(sets.Use(owner, 201), nullptr);
    EXPECT_TRUE(sets.IsActive(owner));
    EXPECT_TRUE(sets.StepAll(202, kTick));
    sets.Sweep(202);
    EXPECT_TRUE(sets.IsActive(owner));
}

/// One particle a time unit, each born at the start of its step and living long, drawn with icon 5 in state "spark"
/// and turning by `spin` degrees a unit.
ParticleSetRecord Sparks(float spin) {
    ParticleSetRecord record = Fountain();
    record.spawning = 1;
    record.vars = {{static_cast<uint16_t>(ParticleVar::kLifespan), Constant(100)},
                   {static_cast<uint16_t>(ParticleVar::kSpin), Constant(spin)},
                   {static_cast<uint16_t>(ParticleVar::kIcon),
                    std::make_shared<const Generator>(Generator::Choice(WeightedResources{{5, 1}}))},
                   {static_cast<uint16_t>(ParticleVar::kIconState),
                    std::make_shared<const Generator>(Generator::Choice(WeightedTexts{{"spark", 1}}))}};
    return AsSent(record);
}

ParticleSet::IconFrameFinder SparkFrame() {
    return [](uint32_t resource, std::string_view state) -> std::optional<ParticleSet::IconFrame> {
        if (resource != 5 || state != "spark") return std::nullopt;
        return ParticleSet::IconFrame{.handle = 77, .width = 8, .height = 6};
    };
}

TEST(ParticlesTest, ParticlesTakeTheFrameOfTheirIconAndTurnByTheirSpin) {
    ParticleSet set(1, 7, 0);
    set.Apply(Sparks(190));
    EXPECT_EQ(set.IconResources(), std::vector<uint32_t>{5});
    set.Step(1, kTick);  // The icon is not loaded yet: a point.
    ASSERT_EQ(set.LiveCount(), 1);
    EXPECT_EQ(set.Particles()[0].icon, client::kNoParticleIcon);

    // The finder arrives between two births: particle 0 was born without a frame, so particle 1,
    // born in the next step, is checked.
    set.ResolveIcons(SparkFrame());
    set.Step(2, kTick);
    ASSERT_EQ(set.LiveCount(), 2);
    const client::Particle& spark = set.Particles()[1];
    EXPECT_EQ(spark.icon, 77u);
    EXPECT_EQ(spark.iconWidth, 8);
    EXPECT_EQ(spark.iconHeight, 6);
    set.Step(3, kTick);
    EXPECT_FLOAT_EQ(set.Particles()[1].rotation, -170) << "190 degrees is kept as -170";

    // A quarter turn is exact.
    ParticleSet quarter(2, 7, 0);
    quarter.Apply(Sparks(90));
    quarter.ResolveIcons(SparkFrame());
    quarter.Step(1, kTick);
    quarter.Step(2, kTick);
    // Compared without tolerance. The cosine of 90 degrees worked out in radians leaves a tiny
    // remainder instead of 0, so a quarter turn needs exact values.
    const std::array<float, 6> turned{0, 1, 0, -1, 0, 0};
    EXPECT_EQ(quarter.Particles()[0].transform, turned);

    client::ParticleSetData data;
    set.ReadParticles(data);
    // The data points at the set's own particles and holds no copy, so it is good only while the
    // set keeps them in place.
    EXPECT_EQ(data.particles, set.Particles().data());
    EXPECT_EQ(data.liveCount, 3);
    EXPECT_EQ(data.flags & client::ParticleSetData::kHasTransform, 0u);
}

TEST(ParticlesTest, AnIconFromAnythingButAChoiceOfIconsIsLeftOut) {
    ParticleSetRecord record = Sparks(0);
    // Entry 2 is the icon in the order that Sparks lists its vars, so reordering them there would
    // replace another var here. The constant equals the icon's number 5, and still names no icon.
    record.vars[2].generator = Constant(5);
    ParticleSet set(1, 7, 0);
    set.Apply(record);
    EXPECT_TRUE(set.IconResources().empty());
}

}  // namespace
}  // namespace orvak::test
