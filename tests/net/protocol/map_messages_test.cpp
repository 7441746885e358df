/*
 * Holds the map messages to exact byte lists and then reads them back, so that writer and reader
 * cannot drift together unnoticed. One layout function serves both directions: given a writer it
 * emits the fields, given a reader it fills them. Numbers go low byte first. What a body does not
 * say, such as the other side's version, the window's shape or a count of cells, reaches the
 * decoder in a prototype message, which must match what the sender used. Hand-made bodies cover
 * old versions, short bodies and input that must be refused.
 */
#include <gmock/gmock.h>

#include <tuple>

#include "net/protocol/map_messages.h"

namespace orvak::to_client {
namespace {

using namespace testing;

constexpr PeerVersion kNewest{515, 1613};
// Lies below both version 511 and build 1553, so this one peer shows the fields that depend on
// either.
constexpr PeerVersion kBefore511{510, 1500};
// Ids take two bytes instead of four: 3 is written as 3, 0.
constexpr WireFormat kShortIds{.wideRecordIds = false};

std::vector<uint8_t> Runs(const std::vector<uint32_t>& ids, WireFormat format = {}) {
    MessageWriter writer(format);
    // `LayoutIdRuns` takes a vector it may change, because the same function fills it when
    // reading; hence the copy. The count is passed apart since the runs do not carry it.
    std::vector<uint32_t> copy = ids;
    LayoutIdRuns(writer, copy, copy.size());
    return writer.Take();
}

std::optional<std::vector<uint32_t>> ReadRuns(ByteView bytes, size_t count, WireFormat format = {}) {
    MessageReader reader(bytes, format);
    std::vector<uint32_t> ids;
    LayoutIdRuns(reader, ids, count);
    // A failed reader may have filled part of `ids`, so the vector is given out only when the
    // whole read went well.
    return reader.Ok() ? std::optional(ids) : std::nullopt;
}

TEST(CellRuns, RepeatsBecomeAMarkAndACountOfTheCellsAfterTheFirst) {
    const std::vector<uint8_t> mark{0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        std::vector<uint32_t> ids;
        std::vector<uint8_t> bytes;
    };
    // The byte after the mark is the number of repeats less one. In 7, 7, 7, 8 the first 7 is
    // written out, the two repeats become the mark and 1, and 8 follows. Three times `kNoId` at
    // the start are all repeats, so the byte is 2 and no value comes first.
    const std::vector<Case> cases{
        {{7}, {7, 0, 0, 0}},
        {{7, 7}, {7, 0, 0, 0, 7, 0, 0, 0}},  // A repeat of one is the value again.
        {{7, 7, 7, 8}, {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 8, 0, 0, 0}},
        {{kNoId}, {0xFF, 0xFF, 0, 0}},                         // The stream starts after `kNoId`.
        {{kNoId, kNoId, kNoId}, {0xFF, 0xFF, 0xFF, 0xFF, 2}},  // The reader's first previous id is `kNoId`.
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Runs(test.ids), test.bytes);
        EXPECT_EQ(ReadRuns(test.bytes, test.ids.size()), test.ids);
    }

    // A run ends at 255 repeats, written as 254. Of the 258 cells the value covers one and the run
    // 255. The next cell is written out again, and the last, a single repeat, is written out too.
    std::vector<uint32_t> long_run(258, 5);
    EXPECT_THAT(Runs(long_run), ElementsAre(5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 254, 5, 0, 0, 0, 5, 0, 0, 0));
    EXPECT_EQ(ReadRuns(Runs(long_run), long_run.size()), long_run);

    // The mark is 0xFFFE at this width, because 0xFFFF is the value of `kNoId` and must stay
    // writable.
    EXPECT_THAT(Runs({3, 3, 3}, kShortIds), ElementsAre(3, 0, 0xFE, 0xFF, 1));
    EXPECT_EQ(ReadRuns(Runs({3, 3, 3}, kShortIds), 3, kShortIds), (std::vector<uint32_t>{3, 3, 3}));
}

TEST(CellRuns, AReaderRefusesIdsNoTableHoldsAndCountsTheBodyCannotReach) {
    EXPECT_FALSE(ReadRuns(std::vector<uint8_t>{0, 0, 0, 1}, 1));  // 0x01000000.
    // Four bytes hold one id, and two cells were asked for.
    EXPECT_FALSE(ReadRuns(std::vector<uint8_t>{1, 0, 0, 0}, 2));
    // Five bytes can stand for 257 cells at most, whatever count the other side claims.
    EXPECT_FALSE(ReadRuns(std::vector<uint8_t>{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 255}, size_t{1} << 40));
}

TEST(CellRuns, TheWalkGoesRowByRowFromTheBottomAndSkipsTheOldWindow) {
    std::vector<std::pair<int, int>> cells;
    // A box is x, y, width and height. `next` covers x 1 to 3 and y 0 to 2, `old` covers x 0 to 2
    // and y 1 to 3. That leaves the whole bottom row and the right-hand cell of the two rows
    // above, five cells.
    const CellBox next{1, 0, 3, 3};
    const CellBox old{0, 1, 3, 3};
    // The ids in a message carry no positions, so both sides must walk the cells in this same
    // order or the turfs land in the wrong places.
    ForEachNewCell(next, old, [&](int x, int y) { cells.emplace_back(x, y); });
    EXPECT_THAT(cells, ElementsAre(Pair(1, 0), Pair(2, 0), Pair(3, 0), Pair(3, 1), Pair(3, 2)));
    EXPECT_EQ(CountNewCells(next, old), cells.size());
    EXPECT_EQ(CountNewCells(next, std::nullopt), 9u);
    // The corner stays and only the size is cut: 6 - 4 = 2 columns and 4 - 3 = 1 row are left.
    EXPECT_EQ((CellBox{4, 3, 5, 5}.OnMap(6, 4)), (CellBox{4, 3, 2, 1}));
}

TEST(MapMessages, AMovedWindowCarriesOnlyItsNewCellsAndAWholeOneAll) {
    // The window moves one cell to the right on level 1, so only the column x = 3 is new: three
    // rows, three ids. The repeated 9 is a repeat of one and is written out.
    const CellWindowShape shape{.width = 3, .height = 3, .mapWidth = 5, .mapHeight = 4, .previous = {{0, 0, 1}}};
    const MapWindowMoved moved{.shape = shape, .corner = {1, 0, 1}, .turfs = {9, 9, 4}};
    const Message message = EncodeMessage(moved);
    EXPECT_EQ(message.type, MessageType::kMapWindowMoved);
    EXPECT_THAT(message.body, ElementsAre(1, 0, 0, 0, 1, 0, 9, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0));
    // The body holds just the corner and the ids. Without the shape and the previous corner the
    // reader could not tell how many ids to expect.
    EXPECT_EQ(DecodeMessage(message.body, {}, MapWindowMoved{.shape = shape})->turfs, moved.turfs);

    // The same corner on another level, or a whole window, reads every cell on the map: the top row is cut off.
    MapWindowMoved level{.shape = shape, .corner = {2, 2, 2}};
    // The map is 5 by 4, so from the corner (2, 2) three columns fit but only 4 - 2 = 2 rows.
    // Level 2 differs from the previous level 1, so there is no old box to skip.
    EXPECT_EQ(level.NewBox(), (CellBox{2, 2, 3, 2}));
    EXPECT_FALSE(level.OldBox());
    EXPECT_FALSE((MapWindow{.shape = shape, .corner = {0, 0, 1}}.OldBox()));
    EXPECT_FALSE(DecodeMessage(message.body, {}, MapWindow{.shape = shape}));  // Too short for nine cells.
}

TEST(MapMessages, CellsByBoxReadAcrossBoxesAndRefuseBoxesTheBodyCannotFill) {
    // A box starts with 0 when it is a single cell and with 1, as in `huge`, when a last cell
    // follows the first. The ids of a box come right after it, before the next box.
    const SpanTurfs turfs{.spans = {{.first = {1, 2, 0}}, {.first = {3, 2, 0}}}, .ids = {6, 6}};
    const Message message = EncodeMessage(turfs);
    EXPECT_THAT(message.body, ElementsAre(0, 1, 0, 2, 0, 0, 0, 6, 0, 0, 0, 0, 3, 0, 2, 0, 0, 0, 6, 0, 0, 0));
    EXPECT_EQ(DecodeMessage<SpanTurfs>(message.body)->ids, turfs.ids);

    // A box of 65536 x 65536 cells described by one run.
    const std::vector<uint8_t> huge{1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 7, 0, 0, 0};
    EXPECT_FALSE(DecodeMessage<SpanTurfs>(huge));
    // The last cell has x = 1 and the first x = 2, so the box has no width that could be counted.
    const std::vector<uint8_t> backwards{1, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_FALSE(DecodeMessage<SpanTurfs>(backwards));

    const CellMarks marks{.groups = {{.mode = CellMarks::kClear, .spans = {{.first = {4, 5, 0}}}}}};
    EXPECT_THAT(EncodeMessage(marks).body, ElementsAre(0, 1, 0, 0, 4, 0, 5, 0, 0, 0));
    EXPECT_EQ(DecodeMessage<CellMarks>(EncodeMessage(EmptyMapUpdate{}).body)->groups.size(), 1u);
}

TEST(MapMessages, ChangedCellsGiveTwoStreamsAndTheirAreasWhenTheBodyGoesOn) {
    ChangedCells changed{.cells = {10, 11, 12}, .turfs = {2, 2, 2}, .areas = {1, 1, 3}};
    // The turfs 2, 2, 2 become the value, the mark and 1. The areas 1, 1, 3 hold only a repeat of
    // one, so all three are written out.
    Message message = EncodeMessage(changed);
    EXPECT_THAT(message.body, ElementsAre(3, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                                          0xFF, 1, 1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0));
    // No flag says whether area looks follow. A body that ends after the area ids reads as no
    // value, and one that goes on fills `areaLooks`.
    ChangedCells read = DecodeMessage<ChangedCells>(message.body).value();
    EXPECT_EQ(std::tuple(read.turfs, read.areas, read.areaLooks),
              std::tuple(changed.turfs, changed.areas, std::nullopt));

    changed.areaLooks = {{{1, 40}}};
    read = DecodeMessage<ChangedCells>(EncodeMessage(changed).body).value();
    EXPECT_EQ(read.areaLooks, changed.areaLooks);

    const CellAreas areas{.cellCount = 3, .ids = {1, 1, 1}, .areas = {{{1, 40}}}};
    EXPECT_THAT(EncodeMessage(areas).body,
                ElementsAre(1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0, 1, 0, 0, 0, 40, 0, 0, 0));
    // The number of cells is not in the body, so the prototype must give it; the ids are read up
    // to that count before the list of areas begins.
    EXPECT_EQ(DecodeMessage(EncodeMessage(areas).body, {}, CellAreas{.cellCount = 3})->areas, areas.areas);
}

// One entry in each of the ten sections, all with the same key. On the wire a section is then a
// count of 1, the key's six bytes and its own fields, which the size sums below rely on.
MovableChanges OneOfEach() {
    const BatchKey key{5, 2};
    return {.gone = {key},
            .moved = {{key, 3, 4, 1}},
            .chained = {{key, 6}},
            .turned = {{key, 4}},
            .looks = {{key, 30}},
            .offsets = {{key, 1, -1, 2, 3}},
            .bounds = {{key, 0, 0, 32, 16}},
            .steps = {{key, 1, 2, 4.0f}},
            .visContents = {{key, {{ValueTag::kObj, 9}}}},
            .particles = {{key, kNoId, {}}},
            .more = true};
}

TEST(MapMessages, ABatchOfObjsHasTenSectionsForTheNewestAndFewerFieldsForOlder) {
    // `kCornerX` is what puts the two bytes of the corner behind the field byte. The older batch
    // further down leaves the bit out and so does not carry them.
    ObjBatch batch{.peer = kNewest, .fields = ObjBatch::kFresh | ObjBatch::kCornerX, .cornerX = 7, .objs = OneOfEach()};
    const Message message = EncodeMessage(batch);
    EXPECT_THAT(message.body, ElementsAre(3, 7, 0,                                //
                                          1, 5, 0, 0, 0, 2, 0,                    // Gone.
                                          1, 5, 0, 0, 0, 2, 0, 3, 0, 4, 0, 1, 0,  // Moved, with z.
                                          1, 5, 0, 0, 0, 2, 0, 6, 0, 0, 0,        // Next in the chain.
                                          1, 5, 0, 0, 0, 2, 0, 4,                 // Turned.
                                          1, 5, 0, 0, 0, 2, 0, 30, 0, 0, 0,       // Looks.
                                          1, 5, 0, 0, 0, 2, 0, 1, 0, 0xFF, 0xFF, 2, 0, 3, 0, 1, 5, 0, 0, 0, 2, 0, 0, 0,
                                          0, 0, 32, 0, 16, 0, 1, 5, 0, 0, 0, 2, 0, 1, 0, 2, 0, 0, 0, 0x80, 0x40,  //
                                          1, 5, 0, 0, 0, 2, 0, 1, 0, 2, 9, 0, 0, 0,                               //
                                          1, 5, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0, 0,                                  //
                                          1));
    const ObjBatch read = DecodeMessage(message.body, {}, ObjBatch{.peer = kNewest}).value();
    EXPECT_EQ(std::tuple(read.cornerX, read.objs.EntryCount(), read.objs.more, read.objs.offsets[0].w,
                         read.objs.visContents[0].contents[0].datum),
              std::tuple(7, 10, true, 2, 9u));

    // No z, no pixel w, no step size, neither visual contents nor particles.
    const Message older = EncodeMessage(ObjBatch{.peer = kBefore511, .objs = OneOfEach()});
    // The 14 bytes are the visual contents: section count, six bytes of key, two bytes of inner
    // count, a tag and a four-byte id. The 11 are the particles: section count, key and four bytes
    // for `kNoId`. An older peer is not even sent the counts of these two sections.
    EXPECT_EQ(message.body.size() - older.body.size(), 2 + 2 + 2 + 4 + 14 + 11);  // The corner, then by section.
    const ObjBatch olderRead = DecodeMessage(older.body, {}, ObjBatch{.peer = kBefore511}).value();
    EXPECT_EQ(std::tuple(olderRead.objs.moved[0].z, olderRead.objs.steps[0].size, olderRead.objs.more),
              std::tuple(0, 0.0f, true));
}

TEST(MapMessages, ABatchCarriesAtMost255PerSectionAndReadsWithoutTheOptionalSections) {
    ObjBatch batch{.peer = kNewest};
    // A section's count is one byte, so 255 of the 300 entries go out and the other 45 are not in
    // this message.
    batch.objs.moved.resize(300);
    const ObjBatch read = DecodeMessage(EncodeMessage(batch).body, {}, ObjBatch{.peer = kNewest}).value();
    EXPECT_EQ(read.objs.moved.size(), 255u);

    // The body ends after the fifth section, the looks. The sections behind it read as empty and
    // `more` as false, where a cut inside an entry would be an error.
    const std::vector<uint8_t> fiveSections{1, 0, 0, 0, 1, 8, 0, 0, 0, 1, 0, 3, 0};
    const ObjBatch shortOne = DecodeMessage(fiveSections, {}, ObjBatch{.peer = kNewest}).value();
    EXPECT_EQ(shortOne.objs.turned.at(0).dir, 3);
    EXPECT_FALSE(shortOne.objs.more);

    // An id beyond every table.
    const std::vector<uint8_t> hostile{1, 1, 0, 0, 0, 2, 0, 0};
    // The id of the one entry that is gone reads as 0x02000000.
    EXPECT_FALSE(DecodeMessage(hostile, {}, ObjBatch{.peer = kNewest}));
}

TEST(MapMessages, AParticleRecordIsTakenWholeByItsLengths) {
    // Head of two bytes, one var with a generator of three bytes, one var with none, the end.
    const std::vector<uint8_t> record{2, 0, 0xAA, 0xBB, 9, 0, 128, 3, 0, 0, 1, 2, 10, 0, 0xFF, 0, 0};
    // The batch writes no total length for the record, so the reader has to follow the lengths
    // inside it to find where it ends and the next field starts.
    ObjBatch batch{.peer = kNewest};
    batch.objs.particles = {{{1, 0}, 77, record}};
    const Message message = EncodeMessage(batch);
    const ObjBatch read = DecodeMessage(message.body, {}, ObjBatch{.peer = kNewest}).value();
    EXPECT_THAT(read.objs.particles.at(0).record, ElementsAreArray(record));

    std::vector<uint8_t> cut = message.body;
    // The last byte of the message is `more`, so taking three also removes the two bytes that end
    // the record. A record without its end fails the whole message.
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(DecodeMessage(cut, {}, ObjBatch{.peer = kNewest}));
}

TEST(MapMessages, TheEyeBlockFollowsTheVersionsOfTheOtherSide) {
    EyeAndMobs eye{.peer = kNewest,
                   .fields = {EyeField::kFresh, EyeField::kX, EyeField::kCornerY, EyeField::kSight},
                   .extras = {EyeExtra::kViewerOffsets, EyeExtra::kEdgeLimit},
                   .sightX = 4,
                   .centreX = 5,
                   .eyeIsPlayer = false,
                   .eyeTag = ValueTag::kObj,
                   .eyeId = 12,
                   .eyeMode = 1,
                   .viewerFlags = 0x100000002,
                   .glide = 4,
                   .step = 32,
                   .viewerX = 4,
                   .viewerY = 6,
                   .cornerY = 2,
                   .sight = 3,
                   .viewerOffsets = {1, 2, 3, 4},
                   .edgeLimit = {0, 0, 9, 9}};
    // The viewer flags need more than 32 bits: the low word 2 goes first and the high word 1 after
    // it. An older peer gets the low word alone, which is why 2 is expected of it below.
    const Message message = EncodeMessage(eye);
    EXPECT_THAT(message.body,
                ElementsAre(0xB3, 4, 0, 5, 0,        // Fields, sight x and centre x.
                            0, 2, 12, 0, 0, 0, 1,    // Not the player: the eye's obj, and its mode.
                            2, 0, 0, 0, 1, 0, 0, 0,  // The two flag words.
                            0, 0, 0x80, 0x40, 0, 0, 0, 0x42, 4, 0, 6, 0,           // Glide, step and the eye's turf.
                            2, 0, 3,                                               // Corner y, sight.
                            0x48, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 9, 0, 9, 0,  // Offsets x, y, w, z; edge limit.
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    const EyeAndMobs read = DecodeMessage(message.body, {}, EyeAndMobs{.peer = kNewest}).value();
    EXPECT_EQ(std::tuple(read.eyeId, read.viewerFlags, read.step, read.viewerY, read.viewerOffsets, read.edgeLimit),
              std::tuple(12, eye.viewerFlags, 32.0f, 6, eye.viewerOffsets, eye.edgeLimit));

    // Before build 1553 no eye target and no mode; before 511 the view's offset follows, and no pixel w.
    EyeAndMobs older = eye;
    older.peer = kBefore511;
    // Only the older side is sent these three words, so the newer message has six bytes less here.
    older.viewOffset = {7, 8, 9};
    const Message olderMessage = EncodeMessage(older);
    const EyeAndMobs olderRead = DecodeMessage(olderMessage.body, {}, EyeAndMobs{.peer = kBefore511}).value();
    // The third viewer offset is the pixel w, which this peer is not sent, so it stays 0 instead
    // of 3. With no eye target in the body, the id stays `kNoId`.
    EXPECT_EQ(std::tuple(olderRead.viewOffset, olderRead.viewerOffsets, olderRead.eyeId, olderRead.viewerFlags),
              std::tuple(older.viewOffset, std::array<int16_t, 4>{1, 2, 0, 4}, kNoId, 2u));
    // Eye target and mode, high flag word, step, less the view offset, pixel w, and the counts of sections 9 and 10.
    EXPECT_EQ(message.body.size() - olderMessage.body.size(), 6 + 4 + 4 - 6 + 2 + 2);
}

TEST(MapMessages, AWorldOfShortIdsIsReadInItsWidth) {
    // Message 7 of worlds of versions 300 and 400, the second with a view offset of two bytes; five empty sections.
    EXPECT_TRUE(DecodeMessage(std::vector<uint8_t>{1, 0, 0, 0, 0, 0}, kShortIds, EyeAndMobs{.peer = {300, 0}}));
    // The offset's byte 0xFF is widened with its sign, to 0xFFFF and not to 255.
    EXPECT_EQ(DecodeMessage(std::vector<uint8_t>{1, 0xFF, 2, 0, 0, 0, 0, 0}, kShortIds, EyeAndMobs{.peer = {400, 0}})
                  ->viewOffset[0],
              0xFFFF);
    // The id 0xFFFE would be the mark in a stream of short cell ids. A batch has no runs, so here
    // it is an ordinary id.
    const std::vector<uint8_t> looks{1, 0, 0, 0, 0, 1, 0xFE, 0xFF, 3, 0, 4, 0};
    const ObjBatch read = DecodeMessage(looks, kShortIds, ObjBatch{.peer = {500, 0}}).value();
    EXPECT_EQ(std::tuple(read.objs.looks.at(0).key.id, read.objs.looks.at(0).appearance), std::tuple(0xFFFEu, 4u));

    const OwnContents contents{.objs = {.removed = {{3}}, .changed = {{4, 5}}}};
    EXPECT_THAT(EncodeMessage(contents, kShortIds).body, ElementsAre(1, 0, 3, 0, 1, 0, 4, 0, 5, 0, 0, 0, 0, 0));
    EXPECT_EQ(DecodeMessage<OwnContents>(EncodeMessage(contents, kShortIds).body, kShortIds)->objs.changed,
              contents.objs.changed);
}

TEST(MapMessages, TheAreaThatHoldsTheClientGivesItsSightInAByteOrAWord) {
    for (const uint32_t sight : {5u, 200u}) {
        const AreaMobs mobs{.fields = AreaMobs::kFresh | AreaMobs::kSeeing,
                            .seeInDark = 2,
                            .sight = sight,
                            .container = {.tag = ValueTag::kArea, .datum = 1, .appearance = 8},
                            .mobs = {.changed = {{3, 9}}}};
        const Message message = EncodeMessage(mobs);
        // A sight below 128 is the byte itself. From 128 on the byte is only a mark and the value
        // follows, so 200 shows as 128 here although it would fit in a byte, and still reads back
        // as 200.
        EXPECT_EQ(message.body.at(3), sight < 128 ? sight : 128);
        const AreaMobs read = DecodeMessage<AreaMobs>(message.body).value();
        EXPECT_EQ(std::tuple(read.sight, read.seeInDark, read.container.appearance, read.mobs.changed),
                  std::tuple(sight, 2, 8u, mobs.mobs.changed));
    }
}

TEST(MapMessages, VisualContentsNameTurfsByTheirCellAndOthersByTheirId) {
    // A turf is named by its cell and brings its appearance before the contents. The image is
    // named by its id, and its empty list of contents follows at once.
    const VisualContents contents{.entries = {{.cell = {1, 2, 0}, .appearance = 3, .contents = {{ValueTag::kObj, 4}}},
                                              {.holder = VisualHolder::kImage, .id = 6}}};
    const Message message = EncodeMessage(contents);
    EXPECT_THAT(message.body, ElementsAre(2, 0, 1, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 2, 4, 0, 0, 0,  //
                                          13, 6, 0, 0, 0, 0, 0));
    EXPECT_EQ(DecodeMessage<VisualContents>(message.body)->entries.at(1).id, 6u);
}

TEST(MapMessages, AnimationStepsNameTheirStartAfterAParallelStep) {
    AnimationSteps steps{.peer = kNewest, .target = AnimationSteps::kMob, .id = 3, .serial = 1, .start = 0};
    steps.steps = {{.from = 1, .to = 2, .duration = 5, .loops = 1, .flags = 0x8, .group = 4, .parallelStart = 1},
                   {.from = 2, .to = 1, .duration = 5, .loops = 1, .flags = 0x10000, .delay = 2, .group = 4}};
    const Message message = EncodeMessage(steps);
    const AnimationSteps read = DecodeMessage(message.body, {}, AnimationSteps{.peer = kNewest}).value();
    ASSERT_EQ(read.steps.size(), 2u);
    // The second step went in with the flags 0x10000 and comes back with 0x80 set as well, so the
    // steps read are not equal to those sent.
    EXPECT_EQ(std::tuple(read.steps[0].group, read.steps[0].parallelStart, read.steps[1].delay, read.steps[1].flags),
              std::tuple(4, 1.0f, 2.0f, 0x10080u));
    // Version 514 before build 1562 has a group in the head and none in a step that names no start.
    AnimationSteps older = steps;
    older.peer = {514, 1550};
    older.replaces = false;
    older.steps.pop_back();
    // With its flags cleared the step names no start and so carries no group either, which leaves
    // 34 bytes in all.
    older.steps[0].flags = 0;
    EXPECT_EQ(EncodeMessage(older).body.size(), 1 + 4 + 2 + 4 + 2 + 1 + 2 + 4 * 4 + 1 + 1);
}

TEST(MapMessages, ScreenEditsEndWhereTheirSectionSaysAndNoFurtherThanTheBody) {
    const ScreenObjects screen{.edits = {{.op = ScreenEdit::kRemove, .position = 2},
                                         {.op = ScreenEdit::kAdd, .object = {.tag = ValueTag::kString, .text = "x"}}}};
    const Message message = EncodeMessage(screen);
    // The word after a section's kind is the offset in the body at which it ends, not its length:
    // the removal ends at 9, and the addition at 15, the size of the body.
    EXPECT_THAT(message.body, ElementsAre(1, 9, 0, 2, 0, 0, 0, 1, 0, 2, 15, 0, 6, 'x', 0));
    const ScreenObjects read = DecodeMessage<ScreenObjects>(message.body).value();
    ASSERT_EQ(read.edits.size(), 2u);
    EXPECT_EQ(read.edits[1].object.text, "x");

    // Two removals in one section whose end lies past the body; a section that ends behind its start; an unknown kind.
    const std::vector<uint8_t> odd{1, 200, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0};
    EXPECT_EQ(DecodeMessage<ScreenObjects>(odd)->edits.size(), 2u);
    // The first two sections claim to end at 1 and 3, before their own contents begin. Each counts
    // as empty and reading goes on right behind its head, so the removal in the third is still
    // found.
    const std::vector<uint8_t> behind{1, 1, 0, 9, 3, 0, 1, 15, 0, 2, 0, 0, 0, 1, 0};
    EXPECT_EQ(DecodeMessage<ScreenObjects>(behind)->edits.size(), 1u);
}

TEST(MapMessages, StatPanelsCarryTheirChangedAndRemovedLines) {
    // A number's datum is the bits of a float: 0x3F800000 is 1.0 and appears in the body as 0, 0,
    // 0x80, 0x3F after its tag.
    const StatPanels panels{.fields = StatPanels::kPanels | StatPanels::kShownPanel,
                            .serial = 1,
                            .panels = {"Stats"},
                            .changed = {{"Health", {.tag = ValueTag::kNumber, .datum = 0x3F800000}, 0}},
                            .removed = {2}};
    const Message message = EncodeMessage(panels);
    EXPECT_THAT(message.body, ElementsAre(6, 1, 1, 0, 'S', 't', 'a', 't', 's', 0, 0, 0, 1, 0, 'H', 'e', 'a', 'l', 't',
                                          'h', 0, 42, 0, 0, 0x80, 0x3F, 0, 0, 1, 0, 2, 0));
    const StatPanels read = DecodeMessage<StatPanels>(message.body).value();
    EXPECT_EQ(std::tuple(read.panels, read.changed.at(0).name, read.removed),
              std::tuple(panels.panels, "Health", panels.removed));
}

}  // namespace
}  // namespace orvak::to_client
