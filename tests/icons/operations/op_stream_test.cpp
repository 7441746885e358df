/*
 * Builds streams of icon operations, plays them and compares the result with direct calls to the
 * same operations. Playing works on a stack: references, colours and copies are pushed, and blends
 * and inserts combine the top with what lies beneath. Resources come from a Library that the test
 * fills and that hands out pending loads only on Deliver, so waiting can be observed step by step.
 * Further tests cover unknown opcodes, cut or altered streams, excessive sizes and files that
 * refer to themselves.
 */
#include "icons/operations/op_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include "icons/formats/icon_files.h"
#include "icons/operations/geometry_operations.h"
#include "icons/operations/op_stream_player.h"
#include "icons/operations/op_stream_shape.h"
#include "support/cost_meter.h"
#include "support/debug_recorder.h"
#include "support/pictures.h"

namespace orvak::test {
namespace {

/// Resources that arrive when the test says so.
struct Library {
    void Deliver() {
        while (!waiting.empty()) {
            // A handler may call Load again and so add to the list. Exchanging it for an empty one
            // first keeps the loop away from a vector that changes under it, and the outer loop
            // then picks up the newcomers.
            for (const IconContext::LoadHandler& handler : std::exchange(waiting, {})) handler(std::nullopt);
        }
    }

    std::map<uint32_t, IconFileBytes> files = {{1, *writeIcon(IconType::kNative, DrawIcon("RG/BW h./.K"))},
                                               {2, *writeIcon(IconType::kNative, DrawIcon("S./.G"))}};
    std::map<uint32_t, RefPtr<QXIcon>> saved;
    std::vector<IconContext::LoadHandler> waiting;
};

struct LibraryContext final : IconContext {
    explicit LibraryContext(Library& library) : library(library) {}

    // The copy holds the same reference, so each clone sees the files, saved icons and waiting
    // handlers of the one Library, which has to outlive them all.
    std::unique_ptr<IconContext> Clone() const override { return std::make_unique<LibraryContext>(*this); }
    void Load(uint32_t, LoadHandler handler) override { library.waiting.push_back(std::move(handler)); }
    // An id that was not saved gets an empty entry and so gives null.
    RefPtr<QXIcon> Check(uint32_t id) override { return library.saved[id]; }
    std::optional<IconFileBytes> File(uint32_t id) override {
        return library.files.contains(id) ? std::optional(library.files[id]) : std::nullopt;
    }
    bool Save(uint32_t id, RefPtr<QXIcon> icon) override { return bool(library.saved[id] = std::move(icon)); }

    Library& library;
};

IconOpStream RefTo(uint32_t id) {
    IconOpStream stream;
    stream.AddRef(id, 1);
    return stream;
}

constexpr float kMap[] = {0, 1, 0, 1, 0, 0, 0, 0, 0.5f, 0.1f, 0, 0};
constexpr ColRGBA kTint{9, 20, 30, 200};

// Has to stay in step with EveryOperationDirectly, which spells out the same steps as calls. Flip
// acts on the second reference alone, because that is on top until the blend joins the two.
IconOpStream EveryOperation() {
    IconOpStream stream = RefTo(1);
    stream.AddRef(2, 1);
    stream.AddFlip(0);
    stream.AddBlend(IconBlendMode::kOverlay, 2, 1);
    stream.AddSwapColor(kLetterColors[1], kTint, false);
    stream.AddScale(4, 4);
    stream.AddTurn(30, false);
    stream.AddShift(5, 1, true);
    stream.AddColor(kTint);
    stream.AddBlend(IconBlendMode::kAdd);
    stream.AddIntensity(0.5f, 1, 2);
    stream.AddDrawBox(kTint, 1, 1, 2, 1);
    stream.AddMapColors(kMap);
    stream.AddDup();
    stream.AddExtract({.state = {}, .frame = 1});
    stream.AddInsert({"new", 5, -1, 0}, 1.5f);
    stream.AddCrop(1, 0, 4, 2);
    return stream;
}

QXIcon EveryOperationDirectly() {
    QXIcon icon = DrawIcon("RG/BW h./.K");
    // The second icon is written here already flipped, in place of the stream's flip.
    BlendIcons(icon, DrawIcon(".G/S."), IconBlendMode::kOverlay, 2, 1);
    substIconCol(icon, kLetterColors[1], kTint, false);
    scaleIcon(icon, 4, 4);
    turnIcon(icon, 30);
    shiftIcon(icon, 5, 1, true);
    addIconCol(icon, kTint);
    multIcon(icon, 0.5f, 1, 2);
    drawBoxIcon(icon, kTint, 1, 1, 2, 1);
    mapIconCol(icon, kMap);
    // Matches Dup, Extract and Insert: the copy is cut down and put back into the icon it came
    // from.
    QXIcon part = icon;
    extractIcon(part, {.state = {}, .frame = 1});
    insertIcon(icon, part, {"new", 5, -1, 0}, 1.5f);
    cropIcon(icon, 1, 0, 4, 2);
    return icon;
}

class OpStreamTest : public testing::Test {
protected:
    // Declared before the context, which keeps a reference to it. Each test gets a fresh fixture,
    // so files added by one do not reach another.
    Library library;
    LibraryContext context{library};
    QXIcon icon;
    DebugRecorder bugs;
};

TEST_F(OpStreamTest, HasItsBytes) {
    IconOpStream stream;
    stream.AddRef(12, 8);
    EXPECT_EQ(stream.SingleRef(), 12u);
    stream.AddInsert({"a", -1, 2, 0}, 2);
    stream.AddBlend(IconBlendMode::kUnderlay, -1, 70000);
    EXPECT_FALSE(stream.SingleRef());
    // The four bytes after the signature hold the length of what follows: 31 bytes in all, less 8,
    // is 23. At the end, the offset 70000 does not fit into 16 bits and is stored as the largest
    // value, 32767 (255, 127).
    const std::vector<uint8_t> file = {'K', 'V', 'T', 'Q', 23, 0, 0, 0, 1, 12, 0, 0,   0,   8,   5,  'a',
                                       0,   65,  255, 2,   0,  2, 0, 0, 0, 77, 8, 255, 255, 255, 127};
    EXPECT_EQ(stream.Write(), file);
    EXPECT_EQ(IconOpStream::Read(file)->Write(), file);
    EXPECT_FALSE(IconOpStream::Read(ByteView(file).first(file.size() - 1)));
}

TEST_F(OpStreamTest, ReplayEqualsTheDirectCalls) {
    const IconOpStream stream = EveryOperation();
    EXPECT_TRUE(PlayIconOpStream(stream, icon, context));
    EXPECT_TRUE(icon == EveryOperationDirectly());

    QXIcon continued = DrawIcon("RG/BW h./.K");
    // Starts behind the first reference with that icon already in hand, which must come to the
    // same as playing from the beginning.
    PlayIconOpStream(stream, continued, context, {.start = RefTo(1).Size(), .startFromIcon = true});
    EXPECT_TRUE(continued == icon);

    QXIcon layout;
    PlayIconOpStream(stream, layout, context, {.layoutOnly = true});
    // The crop from 1, 0 to 4, 2 leaves out its upper bounds: 4 - 1 = 3 wide and 2 - 0 = 2 high.
    // Playing for the layout alone and sizing without icons both have to find this.
    EXPECT_EQ(std::tuple(layout.width, layout.height, layout.BaseFrameCount()),
              std::tuple(3, 2, icon.BaseFrameCount()));
    EXPECT_EQ(IconOpStreamSize(stream, [](uint32_t) { return IconExtent{2, 2}; }), (IconExtent{3, 2}));
    EXPECT_EQ(IconOpStreamDirs(stream), 8);
    EXPECT_EQ(bugs.Take(), "");
}

TEST_F(OpStreamTest, ABlendOfNoModeChangesNothing) {
    for (const uint8_t mode : {5, 6, 9, 255}) {
        for (const bool withIcon : {true, false}) {
            IconOpStream stream = RefTo(1);
            withIcon ? stream.AddRef(2, 1) : stream.AddColor(kTint);
            stream.AddBlend(static_cast<IconBlendMode>(mode));
            QXIcon played;
            EXPECT_FALSE(PlayIconOpStream(stream, played, context)) << int{mode} << withIcon;
            // The value on top is dropped, whether icon or colour, and the icon beneath stays as
            // it was loaded.
            EXPECT_TRUE(played == DrawIcon("RG/BW h./.K")) << int{mode} << withIcon;
        }
    }
}

TEST_F(OpStreamTest, FaultsAreReportedOrStopIt) {
    library.files[3] = {'B', 'M'};
    const uint8_t unknownThenUnreadable[] = {2, 1, 3, 0, 0, 0, 1, 72, 0, 68, 0};
    EXPECT_FALSE(PlayIconOpStream(IconOpStream(unknownThenUnreadable), icon, context));
    // The unknown opcode is reported and passed over, since play still reaches the reference
    // behind it. The unreadable icon ends the playing, and the rest of the stream adds no message.
    EXPECT_EQ(bugs.Take(), "BUG: Unrecognized icon opcode\nBUG: Unable to read icon 3\n");
    // Sizing reports an opcode that it does not know and passes over it, with or without a value under it.
    const uint8_t unknownAroundRef[] = {2, 1, 3, 0, 0, 0, 1, 200, 0};
    EXPECT_EQ(IconOpStreamSize(IconOpStream(unknownAroundRef),
                               [](uint32_t) {
                                   return IconExtent{4, 5};
                               }),
              (IconExtent{4, 5}));
    EXPECT_EQ(bugs.Take(), "BUG: Unrecognized icon opcode\nBUG: Unrecognized icon opcode\n");

    const IconOpStream whole = EveryOperation();
    std::mt19937 random(1);
    for (size_t at = 0; at < whole.Size(); ++at) {
        std::vector<uint8_t> bytes(whole.Bytes().begin(), whole.Bytes().end());
        PlayIconOpStream(IconOpStream(ByteView(bytes).first(at)), icon, context);
        // The new byte is either from 64 to 78 or from 128 to 255. The results are not checked:
        // playing a cut or altered stream only has to come to an end.
        bytes[at] = static_cast<uint8_t>(random() % 2 ? 64 + random() % 15 : 0x80 | random());
        PlayIconOpStream(IconOpStream(bytes), icon, context);
        IconOpStreamDirs(IconOpStream(bytes));
    }
}

// No world records a side beyond 4096, and however many operations a stream holds, its playing makes and changes no
// more pixels than a few operations on the largest icon would.
TEST_F(OpStreamTest, HostileSizesAndLongStreamsEndSoon) {
    IconOpStream tooLarge = RefTo(2);
    tooLarge.AddScale(4097, 2);
    tooLarge.AddCrop(0, 0, 2, 4098);
    EXPECT_FALSE(PlayIconOpStream(tooLarge, icon, context));
    // Both the scale to 4097 and the crop to 4098 are refused, so the icon keeps the size it was
    // loaded with, and the sizing below agrees.
    EXPECT_EQ(std::pair(icon.width, icon.height), std::pair(2, 2));
    EXPECT_EQ(IconOpStreamSize(tooLarge, [](uint32_t) { return IconExtent{2, 2}; }), (IconExtent{2, 2}));

    IconOpStream scales = RefTo(2);
    // The width alternates between 4096 and 4095, so no scale finds the icon already at its size
    // and each one is real work.
    for (int round = 0; round < 100; ++round) scales.AddScale(4096 - round % 2, 4096);
    const Cost cost = MeasureCost([&] { EXPECT_FALSE(PlayIconOpStream(scales, icon, context)); });
    EXPECT_EQ(bugs.Take(), "BUG: Icon operations stopped: too many pixels to make\n");
    EXPECT_LT(cost.time, TimeBudget(std::chrono::milliseconds(3000)));
    EXPECT_LT(cost.peakGrowth, size_t{1} << 30);  // A few copies of the largest icon, of 64 MB each, and its tiles.
    std::printf("100 scales to 4096 by 4096: stopped after %lld ms, %zu MB\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(cost.time).count()),
                cost.peakGrowth >> 20);
}

TEST_F(OpStreamTest, FileWaitsForAllThatItNamesAndSurvivesCycles) {
    IconOpStream inner = RefTo(2);
    inner.AddFlip(0);
    // File 5 names itself here, which makes the cycle.
    inner.AddRef(5, 1);
    inner.AddBlend(IconBlendMode::kOverlay);
    library.files[5] = inner.Write();
    IconOpStream outer = RefTo(5);
    outer.AddRef(99, 1);
    outer.AddBlend(IconBlendMode::kOverlay);

    int calls = 0;
    const auto read = [&](const IconOpStream& stream) {
        return readIcon(stream.Write(), icon, {},
                        std::make_unique<IconContextCallback>(context, [&](ClassyCallback&) { ++calls; }));
    };
    // Without a context there is nobody to load the references, so the read fails at once instead
    // of waiting.
    EXPECT_EQ(readIcon(outer.Write(), icon), IconReadResult::kFailed);
    EXPECT_EQ(read(outer), IconReadResult::kPending);
    EXPECT_EQ(calls, 0);
    library.Deliver();
    // Several resources were waited for, but the callback runs once, after the last.
    EXPECT_EQ(calls, 1);
    // This is icon 2 flipped. Neither the reference of file 5 to itself nor the absent 99 adds
    // anything.
    EXPECT_EQ(Show(icon), ".G/S.");
    EXPECT_TRUE(library.saved[5]);

    EXPECT_EQ(read(RefTo(kBlankIconRef)), IconReadResult::kPending);
    // A blank reference has nothing to wait for, so the callback has already run by the time the
    // read returns, although the result is still kPending.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(read(outer), IconReadResult::kPending);
    library.waiting.clear();
    // Dropping the handlers uncalled has to release what the unfinished read held, down to the
    // test's own count on the icon.
    EXPECT_EQ(icon.RefCount(), 1);
}

}  // namespace
}  // namespace orvak::test
