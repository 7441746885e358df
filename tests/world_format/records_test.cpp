/*
 * Checks how records of a world file are laid out in bytes, and how that layout depends on the
 * format's versions and id width. Expected bytes are spelled as hexadecimal words, which Fields
 * turns into little-endian bytes. ExpectLayout writes a record, compares the bytes and reads them
 * back, while ReadAll covers old layouts in the reading direction alone. The world string and
 * header tests work on the raw stream, where the position of a string matters as well as its text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>
#include <vector>

#include "world_format/code/proc_record.h"
#include "world_format/records/type_record.h"
#include "world_format/records/world_header.h"
#include "world_format/records/world_settings.h"
#include "world_format/values/world_stream.h"

namespace orvak {
namespace {

using namespace std::literals;

/// Bytes from hexadecimal words, each written as the little-endian number that it is: "0102" gives 02 01.
std::vector<uint8_t> Fields(const std::string& text) {
    // Takes two digits at a time from the end of each word, so a word's length sets its field's
    // width: "0004" is two bytes and "00000004" is four. Words need an even number of digits; with
    // an odd one, `end - 2` wraps round and substr throws.
    std::vector<uint8_t> bytes;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        for (size_t end = word.size(); end > 0; end -= 2)
            bytes.push_back(std::stoi(word.substr(end - 2, 2), nullptr, 16));
    }
    return bytes;
}

// The layout must use up the bytes exactly: a field too few leaves the reader short of the end,
// and one too many makes it fail. EXPECT is used because ASSERT cannot return from a function that
// has a result.
template <typename Record>
Record ReadAll(Record (*read)(WorldReader&), const WorldFormat& format, const std::string& fields) {
    const std::vector<uint8_t> bytes = Fields(fields);
    WorldReader reader(bytes, format);
    const Record record = read(reader);
    EXPECT_TRUE(reader.Ok() && reader.AtEnd()) << fields;
    return record;
}

// The record has to equal what is read back, so it may set only fields that this format stores. A
// value without a place in the layout would come back as its default.
template <typename Record>
void ExpectLayout(const Record& record, Record (*read)(WorldReader&), void (*write)(const Record&, WorldWriter&),
                  const WorldFormat& format, const std::string& fields) {
    WorldWriter writer(format);
    write(record, writer);
    EXPECT_EQ(writer.Take(), Fields(fields));
    EXPECT_TRUE(ReadAll(read, format, fields) == record) << fields;
}

TEST(TypeRecord, HasTheFieldsOfItsVersionAndWidth) {
    TypeRecord type{.path = 1,
                    .parent = 2,
                    .name = 3,
                    .desc = 4,
                    .icon = 5,
                    .iconState = 6,
                    .text = 7,
                    .maptext = 8,
                    .maptextWidth = 32,
                    .maptextHeight = 33,
                    .suffix = 9,
                    .flags = AppearanceFlag::kVisible,
                    .verbs = 10,
                    .procs = 11,
                    .initProc = 12,
                    .overrides = 13,
                    .declarations = 14,
                    .layer = 1,
                    .hardVars = 15};
    const std::string head = "0001 0002 0003 0004 0005 0006 02 01 0007 0008 0020 0021 ";
    const std::string lists = " 000A 000B 000C 000D 000E 3F800000 ";
    ExpectLayout(type, ReadTypeRecord, WriteTypeRecord, {515, 507, 512}, head + "0009 00000004" + lists + "00 000F");

    // The first layout has no place for this offset, so it is set only now. It appears as FFFF
    // 0000 before the suffix.
    type.maptextX = -1;
    ExpectLayout(type, ReadTypeRecord, WriteTypeRecord, {510, 500, 512},
                 head + "FFFF 0000 0009 00000004" + lists + "00 00 000F");

    // The type flags no longer fit the single byte 01 used above: 0F stands in its place and the
    // full 32 bits, 00002001, follow.
    type.typeFlags.Set(TypeFlag::kRegex);
    // This bit falls outside the low 32 bits of the flags and shows up as the 00000001 after
    // 00000004.
    SetField(type.flags, AppearanceFlag::kScriptFlagsField, 0x800);
    type.transform = {{1, 0, 0, 0, 1, 0}};
    // Wide ids take four bytes, but an absent one is still 0000FFFF, not FFFFFFFF, and the maptext
    // sizes stay at two bytes. The 01 before the six floats says that a transform follows;
    // 3F800000 is 1.0.
    ExpectLayout(type, ReadTypeRecord, WriteTypeRecord, {515, 514, 468, true},
                 "00000001 00000002 00000003 00000004 00000005 00000006 02 0F 00002001 00000007 00000008 0020 0021 "
                 "FFFF 0000 00000009 00000004 00000001 0000000A 0000000B 0000000C 0000000D 0000000E 0000FFFF 3F800000 "
                 "01 3F800000 00000000 00000000 00000000 3F800000 00000000 00 0000000F");

    const TypeRecord oldest = ReadAll(ReadTypeRecord, {222, 222, 222},
                                      "0001 0002 0003 0004 0005 0006 02 0007 0009 06 000A 000B 000C 000D 000E");
    EXPECT_EQ(oldest.declarations, 14u);
    // This layout ends with the declarations, so the layer is not read and comes out as -1.
    EXPECT_EQ(oldest.layer, -1);
}

TEST(MobTypeRecord, TakesTheLongFormOnlyWhenItMust) {
    // A braced record cannot tell the template its type, which is deduced from the two functions
    // instead.
    ExpectLayout({1, 2, SightFlag::kSeeMobs}, ReadMobTypeRecord, WriteMobTypeRecord, {}, "0001 0002 04");
    // The byte 80 announces the long form: four bytes of flags, then one byte for each of the last
    // two values. The record itself has no flags set, so the mark is not kept after reading.
    ExpectLayout({1, 2, {}, 2, 1}, ReadMobTypeRecord, WriteMobTypeRecord, {}, "0001 0002 80 00000080 02 01");
    // In the short form seeInvisible has no byte of its own and follows from the flags.
    EXPECT_EQ(ReadAll(ReadMobTypeRecord, {}, "0001 0002 02").seeInvisible, 1);
}

TEST(ProcRecord, TakesTheLongFormOnlyWhenItMust) {
    ProcRecord proc{.path = 1, .name = 2, .srcKind = SourceKind::kUsr, .code = 3};
    ExpectLayout(proc, ReadProcRecord, WriteProcRecord, {}, "0001 0002 FFFF FFFF FF 20 04 0003 FFFF FFFF");
    // Unlike for a mob, the mark stays in the flags that are read, so the record must set
    // kLongForm itself to compare equal. The two flags together are 0x180, too much for one byte.
    proc.flags = {ProcFlag::kBackground, ProcFlag::kLongForm};
    ExpectLayout(proc, ReadProcRecord, WriteProcRecord, {.largeIds = true},
                 "00000001 00000002 0000FFFF 0000FFFF FF 20 80 00000180 00 00000003 0000FFFF 0000FFFF");
    EXPECT_EQ(ReadAll(ReadProcRecord, {223}, "0002 FFFF FFFF FF 00 08 0003 FFFF FFFF").invisibility, -1);
}

TEST(ProcArgument, IsReadAtTheWidthOfItsWorldsVersion) {
    // Two entries of each width: types, source and range, then the name, then the high type bits.
    const std::vector<uint32_t> wide{0x0004, 0x0302, 77, 0x2, 0x0008, 0x0101, 78, 0};
    const std::vector<uint32_t> named{0x20004, 0x0302, 77, 0x0008, 0x0101, 78};
    const std::vector<uint32_t> plain{0x20004, 0x0302, 0x0008, 0x0101};
    const std::tuple<std::vector<uint32_t>, uint32_t, StringId> cases[] = {
        {wide, 512, 77}, {named, 308, 77}, {plain, 305, kNoId}};
    for (const auto& [words, version, name] : cases) {
        SCOPED_TRACE(version);
        ASSERT_EQ(CountProcArguments(words, version), 2u);
        const ProcArgument first = DecodeProcArgument(words, 0, version);
        EXPECT_EQ(first.types.Bits(), 0x20004u);
        EXPECT_EQ(std::tuple(static_cast<int>(first.source), first.range, first.name), std::tuple(2, 3, name));
        // The second entry is found only if the step matches the version: 4, 3 or 2 words.
        EXPECT_EQ(DecodeProcArgument(words, 1, version).types.Bits(), 0x0008u);
    }
}

TEST(WorldSettings, HaveTheFieldsOfTheirVersion) {
    const WorldSettings settings{.mob = 1,
                                 .name = 2,
                                 .savefileVersion = 515,
                                 .savefileBuild = 3,
                                 .scriptFiles = {4, 5},
                                 .view = ViewSize::FromSides(17, 9),
                                 .version = 6};
    // The script files are a count and then their ids, 0002 0004 0005. The view packs both sides
    // into one word: 17 is 0x11, so 17 by 9 gives 1109.
    ExpectLayout(
        settings, ReadWorldSettings, WriteWorldSettings, {515, 515},
        "0001 FFFF FFFF FFFF FFFF FFFF 0002 00000064 FFFF FFFF 0203 0003 00 01 0000 00 FFFF 0002 0004 0005 1109 "
        "FFFF FFFF 00000000 00000006 001E FFFF FFFF FFFF 008E FFFF 0020 0020 0000");

    const WorldSettings old =
        ReadAll(ReadWorldSettings, {240, 240},
                "0001 FFFF FFFF FFFF FFFF FFFF 0002 0003 00000064 FFFF 00 01 00 FFFF 0004 0007 0005 0006");
    // This version has a single script file and no count before it.
    EXPECT_EQ(old.scriptFiles, std::vector<ResourceId>{4});
    // The view is stored as the radius 7, and each side is 2 * 7 + 1 = 15.
    EXPECT_EQ(old.view, (ViewSize{7, 15, 15}));
    EXPECT_EQ(old.keyText, 6u);
    EXPECT_TRUE(old.mapFormat.HasTiledIcons());
}

TEST(WorldSettings, WideViewsAndNoViewSurvive) {
    // A view 200 wide sets the top bit of its byte and must not come back as the negative radius.
    for (const ViewSize view : {ViewSize::FromRadius(-1), ViewSize::FromSides(200, 3), ViewSize::FromRadius(0)}) {
        WorldWriter writer({.largeIds = true});
        WriteWorldSettings({.view = view}, writer);
        WorldReader reader(writer.Bytes(), writer.format);
        EXPECT_EQ(ReadWorldSettings(reader).view, view);
    }
}

TEST(WorldString, IsScrambledByItsPlaceAndMayBeLong) {
    // 65535 is the most that a 16-bit length can state, so the last two texts lie at that limit
    // and beyond twice that.
    const std::string texts[] = {"", "hello", "hello", std::string(65535, 'x'), std::string(2 * 65535 + 1, 'y')};
    WorldWriter writer;
    for (const std::string& text : texts) WriteWorldString(text, writer);
    const std::string_view bytes = AsText(writer.Bytes());
    // The lengths are scrambled too: the first is 0 at position 0, but the 5 of "hello" at
    // position 2 is written as 7.
    EXPECT_EQ(bytes.substr(0, 4), "\0\0\7\0"sv);
    // The two copies of "hello" start at 4 and at 11, after a two-byte length each, and must
    // differ in bytes.
    EXPECT_NE(bytes.substr(4, 5), bytes.substr(11, 5));

    WorldReader reader(writer.Bytes());
    // Reading has to start at the same position as writing did and keep the order, or the texts
    // come out garbled.
    for (const std::string& text : texts) EXPECT_TRUE(ReadWorldString(reader) == text);
    EXPECT_TRUE(reader.Ok() && reader.AtEnd());
}

TEST(WorldHeader, StatesVersionsAndFlags) {
    WorldWriter writer;
    WriteWorldHeader({{515, 507, 468, true}, WorldFlag::kNoLoopChecks, SecondWorldFlag::kUsesMouseMove}, writer);
    // The sv suffix keeps the zero bytes, at which a plain literal would end. The flags are two
    // little-endian words, 0xC0000002 and 1.
    EXPECT_EQ(AsText(writer.Bytes()), "world bin v515\nmin compatibility v507 468\n\2\0\0\xC0\1\0\0\0"sv);

    const std::pair<std::string_view, HeaderStatus> cases[] = {
        {AsText(writer.Bytes()), HeaderStatus::kOk},
        {"world bin v600\nmin compatibility v400\n\0\0\0\0"sv, HeaderStatus::kOk},
        {"world bin v515\r\n", HeaderStatus::kLineEndsDamaged},
        {"world bin v221\n", HeaderStatus::kWorldTooOld},
        {"world bin v222\n", HeaderStatus::kCorrupt},
        {"world bin v600\nmin compatibility v516\n", HeaderStatus::kServerTooOld},
    };
    for (const auto& [text, status] : cases) {
        WorldReader reader(AsBytes(text));
        WorldHeader header;
        EXPECT_EQ(ReadWorldHeader(header, reader), status) << text;
    }
}

}  // namespace
}  // namespace orvak
