/*
 * Writes generator trees and particle sets to bytes, reads them back, and checks what survives.
 * The cases center on length fields: a record too long for its length must be replaced or
 * shortened, and one cut short must be refused.
 */
#include "icons/effects/effect_records.h"

#include <gmock/gmock.h>

namespace orvak {
namespace {

using namespace testing;

TEST(EffectRecords, AGeneratorTreeTravelsWithItsLengthsAndATooLongOneAsNone) {
    const SharedGenerator tree = Share(Generator::Operation(
        GeneratorOp::kAdd, Share(Generator::Range(GeneratorKind::kNumber, Distribution::kNormal, 1.0f, 2.0f)),
        Share(Generator::Constant(3.0f))));
    ByteWriter out;
    WriteGeneratorRecord(out, tree.get());
    // The constant sends its first operand alone: kind, length 5, distribution, one float.
    EXPECT_THAT(std::vector<uint8_t>(out.Bytes().end() - 8, out.Bytes().end()),
                ElementsAre(128, 5, 0, 0, 0, 0, 0x40, 0x40));
    // The left operand is itself a generator and the right one a constant, so both nested records
    // must end exactly where their lengths say.
    ByteReader in(out.Bytes());
    const SharedGenerator read = ReadGeneratorRecord(in).value();
    EXPECT_EQ(read->op, GeneratorOp::kAdd);
    EXPECT_EQ(read->A<SharedGenerator>()->rand, Distribution::kNormal);
    EXPECT_EQ(read->B<SharedGenerator>()->A<float>(), 3);

    // 70000 characters exceed the 65535 that a two-byte length can hold, so the whole generator is
    // replaced by the one-byte marker for none.
    const SharedGenerator huge = Share(Generator::Choice(WeightedTexts{{std::string(70000, 'x'), 1}}));
    ByteWriter none;
    WriteGeneratorRecord(none, huge.get());
    EXPECT_THAT(none.Bytes(), ElementsAre(kNoGeneratorRecord));

    // With one byte gone, the outer length promises more than remains, and the reader must return
    // nothing instead of a partial tree.
    std::vector<uint8_t> cut(out.Bytes().begin(), out.Bytes().end() - 1);
    ByteReader short_(cut);
    EXPECT_FALSE(ReadGeneratorRecord(short_));
}

TEST(EffectRecords, AParticleSetKeepsItsHeadWithinWhatItsLengthSays) {
    ParticleSetRecord record{.width = 64, .count = 9, .spawning = 2.5f, .transform = {1, 0, 0, 1, 0, 0}};
    record.gradient.emplace();
    // Too many stops for the head. The writer must drop some, yet keep more than 8000, so that the
    // vars behind the head are still found.
    for (int stop = 0; stop < 10000; ++stop) record.gradient->Add({stop / 10000.0f, {}});
    record.vars.push_back({325, Share(Generator::Constant(10.0f))});
    // A var without a generator still takes an entry and must come back as null, not vanish.
    record.vars.push_back({326, nullptr});
    for (const uint32_t build : {1546u, 1613u}) {
        ByteWriter out;
        WriteParticleSetRecord(out, record, build);
        ByteReader in(out.Bytes());
        const ParticleSetRecord read = ReadParticleSetRecord(in, build).value();
        EXPECT_TRUE(in.AtEnd());
        // Builds before kFloatSpawningBuild carry a whole number, so 2.5 arrives as 2.
        EXPECT_EQ(read.spawning, build >= ParticleSetRecord::kFloatSpawningBuild ? 2.5f : 2.0f);
        EXPECT_LT(read.gradient->Stops().size(), 10000u);
        EXPECT_GT(read.gradient->Stops().size(), 8000u);
        ASSERT_EQ(read.vars.size(), 2u);
        EXPECT_FALSE(read.vars[1].generator);
    }
}

}  // namespace
}  // namespace orvak
