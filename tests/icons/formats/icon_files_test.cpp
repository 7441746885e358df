/*
 * Writes icons and pictures to bytes in several formats, reads them back and compares them as
 * short strings with one letter per pixel. Pillow and pngcheck act as independent judges in both
 * directions, so a reader and a writer that share a mistake do not pass by agreeing with each
 * other. Byte layouts that need exact control are put together by hand. The closing tests feed in
 * absurd sizes, cut files and damaged bytes. The graphics limit and the world version are global,
 * so a test that sets one puts it back to 0 before it ends.
 */
#include "icons/formats/icon_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "icons/formats/gif_file.h"
#include "icons/formats/icon_description.h"
#include "icons/formats/jpeg_file.h"
#include "icons/formats/png_file.h"
#include "support/cost_meter.h"
#include "support/pictures.h"
#include "utils/bytes/byte_writer.h"
#include "utils/files/files.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;

// A failed read is recorded but does not stop the test: the caller still gets the icon, in
// whatever state the reader left it.
QXIcon Read(const IconFileBytes& file, IconReadOptions options = {}) {
    QXIcon icon;
    EXPECT_EQ(readIcon(file, icon, options), IconReadResult::kRead);
    return icon;
}

// Records no failure by itself, so tests can expect either answer. Any result other than kRead
// counts as unreadable.
bool IsReadable(const IconFileBytes& file) {
    QXIcon icon;
    return readIcon(file, icon) == IconReadResult::kRead;
}

// The sample for round trips: a name with quotes and a backslash that must be escaped, four
// directions of two frames, flags, a loop count, uneven delays and one hotspot, followed by a
// state with an empty name.
QXIcon Walker() {
    QXIcon icon =
        IconOf({DrawState("say \"a\\b\"", "R. G. B. W. .R .G .B .W", 4, {StateFlag::kRewind, StateFlag::kMovement}),
                DrawState("", "KK")});
    icon.State(0).loop = 3;
    // A description holds one delay per frame, not per direction, so all four directions need the
    // same value for the icon to equal itself after a round trip.
    for (int dir = 0; dir < 4; ++dir) icon.State(0).At(1, dir).delay = 2.5f;
    icon.State(0).At(1, 2).SetHotspot(1);
    return icon;
}

// The lines go into the description unchecked, which lets a test pass malformed or contradictory
// ones along with a valid picture.
IconFileBytes Described(std::string_view sheet, std::string_view lines) {
    return *WritePngIcon(Draw(sheet), StrCat("# BEGIN QXI\n", lines, "\n# END QXI\n"));
}

IconFileBytes RunLengthBmp(uint32_t width, uint32_t height, uint16_t bits, std::initializer_list<uint8_t> runs) {
    ByteWriter out;
    out.WriteText("BM");
    // The pixel data starts at byte 66: 2 bytes of signature and 16 words of 4 bytes. The last
    // three words are the palette, stored blue first, so index 0 is red, 1 is green and 2 is blue.
    // The compression word has to match the depth: 1 for runs of 8 bits, 2 for runs of 4 bits.
    for (const uint32_t word : {0u, 0u, 66u, 40u, width, height, 1u | bits << 16, bits == 8 ? 1u : 2u, 0u, 0u, 0u, 3u,
                                0u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        out.WriteU32(word);
    }
    out.WriteBytes(runs);
    return out.Take();
}

/// A progressive picture of one grey channel, whose scans all bring the first coefficient of each block and hold no
/// data: the decoder makes up each one, over the whole picture.
IconFileBytes EmptyScansJpeg(uint16_t width, uint16_t height, int scans) {
    ByteWriter out;
    const auto segment = [&](uint8_t marker, std::initializer_list<uint8_t> body) {
        out.WriteU8(0xFF);
        out.WriteU8(marker);
        // The length of a JPEG segment counts its own two bytes but not the marker.
        out.WriteBigU16(static_cast<uint16_t>(body.size() + 2));
        out.WriteBytes(body);
    };
    out.WriteBytes(std::array<uint8_t, 2>{0xFF, 0xD8});
    out.WriteBytes(std::array<uint8_t, 5>{0xFF, 0xDB, 0, 67, 0});  // One table of 64 ones.
    out.WriteBytes(std::vector<uint8_t>(64, 1));
    segment(0xC2, {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
                   static_cast<uint8_t>(width), 1, 1, 0x11, 0});
    // Two Huffman tables, each with a single code of one bit that stands for the value 0.
    for (const uint8_t table : {0x00, 0x10}) segment(0xC4, {table, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int scan = 0; scan < scans; ++scan) segment(0xDA, {1, 1, 0, 0, 0, 0});
    out.WriteBytes(std::array<uint8_t, 2>{0xFF, 0xD9});
    return out.Take();
}

/// Three frames: stored as runs, mirrored, and the same again.
IconFileBytes LegacyFile(uint8_t hotspotMode) {
    // The reader finds each field by its position, so one byte more or less shifts everything
    // after it. The labels show where each part begins.
    return {4,
            'Q',
            'X',
            'I',
            8,
            /* palette */ 3,
            0,
            9,
            9,
            9,
            255,
            0,
            0,
            0,
            255,
            0,
            /* states */ 1,
            0,
            /* one state */ 1,
            0,
            3,
            0,
            2,
            0,
            0xFD,
            2,
            0,
            0xE9,
            0,
            /* stored */ 0,
            0,
            0,
            0,
            3,
            0,
            1,
            30,
            1,
            0b10'00'01,
            0,
            /* mirrored */ 0,
            0,
            2,
            0,
            /* same */ 0,
            0,
            1,
            0,
            hotspotMode,
            33,
            0,
            0,
            0xFF,
            0xFF,
            0,
            0,
            0,
            0};
}

TEST(NativeIcon, SurvivesItsFile) {
    // The hotspot was set as pixel 1 of frame 1, direction 2. It is written as x 1, y 0 and
    // picture 7, since pictures count from one through the directions of each frame: 1 * 4 + 2 +
    // 1.
    EXPECT_EQ(WriteIconDescription(Walker()),
              "# BEGIN QXI\nversion = 4.0\n\twidth = 2\n\theight = 1\nstate = \"say \\\"a\\\\b\\\"\"\n\tdirs = "
              "4\n\tframes = 2\n"
              "\tdelay = 1,2.5\n\tloop = 3\n\trewind = 1\n\tmovement = 1\n\thotspot = 1,0,7\n"
              "state = \"\"\n\tdirs = 1\n\tframes = 1\n# END QXI\n");
    const IconFileBytes file = *writeIcon(IconType::kNative, Walker());
    EXPECT_TRUE(Read(file) == Walker());
    // The delay percentage applies at version 489, where 2.5 becomes 1.25, and is ignored from 490
    // on.
    EXPECT_EQ(Read(file, {.version = 489, .delayPercent = 50}).State(0).At(1, 0).delay, 1.25f);
    EXPECT_TRUE(Read(file, {.version = 490, .delayPercent = 50}) == Walker());

    EXPECT_EQ(getIconDirs(file), 4);
    EXPECT_EQ(getIconPixelSize(file), (PixelSize{2, 1}));
    // Direction and frame count from zero here. In the next line, 4 and 2 are both one past the
    // end and give the first picture instead of a failure.
    EXPECT_EQ(Show(*readPixels(file, "say \"a\\b\"", 2, 1)), ".B");
    EXPECT_EQ(Show(*readPixels(file, "say \"a\\b\"", 4, 2)), "R.");
    EXPECT_EQ(Show(*readPixels(file, "")), "KK");
    EXPECT_FALSE(readPixels(file, "other"));
}

TEST(NativeIcon, DescriptionIsReadLeniently) {
    const QXIcon icon = Read(
        Described("RGBW", "dirs=9\r\n STATE = plain \r\nf-rames = 4\r\ndelay = 3,-2\r\nhotspot=1,0,1\r\nnonsense"));
    EXPECT_EQ(Show(icon), "plain:R G B W");
    // The delay of -2 loses its sign, and the two missing ones become 3 like the first. The end
    // marker follows directly, so the hotspot is gone: its x of 1 lies outside a frame one pixel
    // wide.
    EXPECT_THAT(WriteIconDescription(icon), HasSubstr("delay = 3,2,3,3\n# END"));

    // The limit cuts the icon down to its first state. It is global, so leaving it set would also
    // shorten icons read by later tests.
    setMaxGraphics(1);
    EXPECT_EQ(Show(Read(Described("RG", "width=1\nheight=1\nstate=a\nstate=b\nframes=2"))), "a:R");
    setMaxGraphics(0);
}

TEST(NativeIcon, TiledWorldsKeepGroupsAndTheOldestLoosenThem) {
    const TiledWorld world(1);
    const QXIcon icon = Read(Described("RRGB", "width=2\nheight=1\nstate=a\nstate=b"));
    // Each state keeps a picture of the whole, shrunk to one tile, in front of its parts. Green
    // and blue average to a colour that has no letter, hence the question mark.
    EXPECT_EQ(Show(icon), "a:R; a 0,0:R; a 1,0:R; b:?; b 0,0:G; b 1,0:B");
    EXPECT_TRUE(Read(*writeIcon(IconType::kNative, icon)) == icon);

    // With version 399 the sheet is still cut up, but its second state stands alone instead of
    // being part of a tile group.
    const QXIcon old = Read(*writePixels(IconType::kPng, Draw("GB")), {.version = 399});
    EXPECT_TRUE(old.isTiled && old.numTiles() == 1 && !old.State(1).IsTilePart());
}

TEST(PictureFiles, PngcheckAcceptsThem) {
    // The number of colours picks the depth: two fit in 1 bit, three need 2 and five need 4. The
    // comma after "2-bit palette" matters, because it rules out a transparency chunk for a picture
    // without transparent pixels.
    const std::pair<std::string_view, std::string_view> cases[] = {{"R.", "1-bit palette+trns"},
                                                                   {"RGB", "2-bit palette,"},
                                                                   {"RGB.W", "4-bit palette+trns"},
                                                                   {"Rh", "32-bit RGB+alpha"}};
    const TempFolder folder;
    for (const auto& [picture, kind] : cases) {
        const IconFileBytes file = *writeIcon(IconType::kNative, DrawIcon(picture));
        const ShellResult check = RunShell("pngcheck " + folder.Write("icon.qxi", AsText(file)));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_THAT(check.output, HasSubstr(std::string(kind)));
        EXPECT_EQ(ShowByPillow(file), picture);
    }
}

TEST(PictureFiles, PillowReadsWhatIsWritten) {
    const QXIcon icon = DrawIcon("RG./BWK WWW/WWW .R./GGG KKK/KKK", 2);
    EXPECT_EQ(ShowByPillow(*writeIcon(IconType::kPng, icon)), "RG./BWK");
    // BMP and JPEG turn the transparent pixel into silver. PNG and BMP hold only the first
    // picture, while GIF holds both frames of the first direction.
    EXPECT_EQ(ShowByPillow(*writeIcon(IconType::kBmp, icon)), "RGS/BWK");
    EXPECT_EQ(ShowByPillow(*writeIcon(IconType::kGif, icon), 7), "RG./BWK .R./GGG");
    // JPEG is lossy, so the pictures are of one colour and are compared with some tolerance.
    EXPECT_EQ(ShowByPillow(*writeIcon(IconType::kJpeg, DrawIcon("GG/GG RR/RR")), 4), "GG/GG");
    EXPECT_EQ(ShowByPillow(*writePixels(IconType::kJpeg, Draw("..")), 4), "SS");
    EXPECT_FALSE(writeIcon(IconType::kOperations, icon));
}

TEST(PictureFiles, WhatPillowWritesIsRead) {
    const std::string setup =
        "color = Image.new('RGBA', (3, 2)); color.putdata([(255,0,0,255), (0,255,0,255), (0,0,0,0), (0,0,255,255), "
        "(255,255,255,255), (0,0,0,255)])\n"
        "grey = Image.frombytes('L', (3, 1), bytes([0, 192, 255]))\n"
        "indexed = Image.frombytes('P', (3, 2), bytes([0, 1, 2, 2, 1, 0])); indexed.putpalette([255,0,0, 0,255,0, "
        "0,0,255])\n";
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"color.save(out, 'png')", "RG./BWK"},
        {"color.convert('RGB').save(out, 'png')", "RGK/BWK"},
        {"indexed.save(out, 'png', bits=2, transparency=1)", "R.B/B.R"},
        {"grey.save(out, 'png')", "KSW"},
        {"grey.convert('LA').save(out, 'png')", "KSW"},
        {"grey.convert('1', dither=0).save(out, 'png')", "KWW"},
        {"Image.frombytes('I;16', (2, 1), bytes([1, 192, 255, 255])).save(out, 'png')", "SW"},
        {"color.convert('RGB').save(out, 'bmp')", "RGK/BWK"},
        {"indexed.save(out, 'bmp')", "RGB/BGR"},
        {"grey.convert('1', dither=0).save(out, 'bmp')", "KWW"},
        {"indexed.save(out, 'gif', transparency=1)", "R.B/B.R"},
        {"Image.new('L', (2, 1), 192).save(out, 'jpeg')", "SS"},
        {"Image.new('RGB', (2, 1), 'blue').save(out, 'jpeg', progressive=True)", "BB"},
    };
    for (const auto& [program, picture] : cases) {
        EXPECT_EQ(Show(Read(RunPillow(StrCat(setup, program))).State(0).At(0, 0).Bits(), 2), picture) << program;
    }
    EXPECT_FALSE(IsReadable(RunPillow("Image.new('CMYK', (2, 1)).save(out, 'jpeg')")));
}

TEST(PictureFiles, InterlacedOnesAreRead) {
    // Pillow interlaces a GIF by itself, but cannot do so for a PNG: that one has the seven passes of 2 by 2 pixels.
    const IconFileBytes gif =
        RunPillow("Image.frombytes('L', (16, 16), bytes(range(256))).save(out, 'gif', interlace=True)");
    const QXIcon ramp = Read(gif);
    // Each pixel's grey value equals its position, so a row put in the wrong place by the
    // interlacing shows up at once.
    for (size_t pixel = 0; pixel < 256; ++pixel) ASSERT_EQ(ramp.State(0).At(0, 0).Bits().Pixels()[pixel].r, pixel);

    // In a picture of 2 by 2 only three passes hold pixels: red, then green, then the row of blue
    // and white. Each row starts with a filter byte of 0, and empty passes take up no bytes at
    // all.
    const IconFileBytes png = RunPillow(
        "import struct, zlib\nfrom PIL.PngImagePlugin import putchunk\nout.write(b'\\x89PNG\\r\\n\\x1a\\n')\n"
        "putchunk(out, b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 2, 0, 0, 1))\n"
        "putchunk(out, b'IDAT', zlib.compress(bytes([0,255,0,0, 0,0,255,0, 0,0,0,255,255,255,255])))\nputchunk(out, "
        "b'IEND')");
    EXPECT_EQ(ShowByPillow(png), "RG/BW");
    EXPECT_EQ(Show(Read(png)), "RG/BW");
}

/// A signature, the header of a picture, and the start of a chunk that claims `length` bytes and has none.
IconFileBytes PngClaiming(std::string_view type, uint32_t length) {
    // Signature, then the length, type, 13 bytes of data and checksum of the header chunk: 33
    // bytes. They come from a real picture, so the header's checksum is right and the reader gets
    // as far as the false chunk. Length and type add 8 more, which makes the 41 checked below.
    constexpr size_t kSignatureAndHeader = 8 + 4 + 4 + 13 + 4;
    const IconFileBytes picture = *WritePngIcon(Draw("R"));
    ByteWriter out;
    out.WriteBytes(ByteView(picture).first(kSignatureAndHeader));
    out.WriteBigU32(length);
    out.WriteText(type);
    return out.Take();
}

TEST(PictureFiles, ChunksLongerThanTheFileAreRefusedCheaply) {
    for (const std::string_view type : {"zTXt", "tEXt", "iTXt", "IDAT"}) {
        for (const uint32_t length : {1u << 30, 1u << 31, 0x7FFFFFFFu}) {
            const IconFileBytes file = PngClaiming(type, length);
            ASSERT_EQ(file.size(), 41u);
            const test::Cost cost = test::MeasureCost([&] {
                EXPECT_FALSE(IsReadable(file));
                EXPECT_EQ(getIconPixelSize(file), std::nullopt);
            });
            EXPECT_LT(cost.time, test::TimeBudget(std::chrono::milliseconds(50))) << type << length;
            // The smallest claim is 1 GiB, so a reader that reserved memory by the claimed length
            // would go far beyond these 50 MiB.
            EXPECT_LT(cost.peakGrowth, size_t{50} << 20) << type << length;
        }
    }
}

TEST(Gif, AnimationsKeepDelaysLoopsAndWhatEarlierFramesLeft) {
    const IconFileBytes file = RunPillow(
        "first = Image.new('RGB', (2, 2), 'red'); second = first.copy(); second.putpixel((1, 1), (0, 0, 255))\n"
        "first.save(out, 'gif', save_all=True, append_images=[second], duration=[50, 250], loop=3, disposal=1)");
    // Delays are in tenths of a second, so 250 ms becomes 2.5, and 50 ms comes out as 1 rather
    // than 0.5. The GIF stores 3 repeats after the first showing, which makes a loop count of 4.
    // The second icon shows that our own writer keeps all of this.
    for (const QXIcon& icon : {Read(file), Read(*writeIcon(IconType::kGif, Read(file)))}) {
        EXPECT_EQ(Show(icon.State(0).At(1, 0).Bits(), 7), "RR/RB");
        EXPECT_THAT(WriteIconDescription(icon), HasSubstr("frames = 2\n\tdelay = 1,2.5\n\tloop = 4\n"));
    }
    EXPECT_EQ(getIconPixelSize(file), (PixelSize{2, 2}));
    EXPECT_EQ(getIconFullPixelCount(file), 8);
    // The first pixel turns from black to transparent, so the writer has to have the first frame
    // cleared before the second is drawn.
    EXPECT_EQ(Show(Read(*writeIcon(IconType::kGif, DrawIcon("K. .K")))), "K. .K");

    const TiledWorld world(3);
    // A picture smaller than the tile is padded to it and sits in the lower left corner.
    EXPECT_EQ(Show(Read(file)), ".../RR./RR. .../RR./RB.");
}

TEST(Gif, AnIconOfNoSizeCutsTheSheetIntoTilesOfTheWorldUnlessItIsNative) {
    const PixBits sheet = Draw("RGBK/RGBK");
    // The screen width of a GIF is in bytes 6 and 7, low byte first.
    const auto screenWidth = [](const IconFileBytes& file) { return file[6] | file[7] << 8; };
    const TiledWorld world(2);
    QXIcon tiled;
    tiled.isNative = false;
    EXPECT_EQ(screenWidth(*WriteGif(sheet, &tiled)), 2);
    QXIcon native;
    native.isNative = true;
    EXPECT_EQ(screenWidth(*WriteGif(sheet, &native)), 4);
    EXPECT_EQ(screenWidth(*WriteGif(sheet, nullptr)), 4);
}

TEST(Bmp, RunsAreClippedAndSilverIsTransparentInOldWorlds) {
    // Rows run from the bottom up. Nine greens are clipped to the width of 3; then come the
    // literal indexes 0, 1 and 7, the last of them outside the palette and so transparent; then a
    // jump of two pixels to the right and one blue.
    EXPECT_EQ(Show(Read(RunLengthBmp(3, 3, 8, {9, 1, 0, 0, 0, 3, 0, 1, 7, 0, 0, 0, 0, 2, 2, 0, 1, 2, 0, 1}))),
              "..B/RG./GGG");
    // With 4 bits, a run alternates between the two halves of its byte: three pixels of 0x12 are
    // green, blue, green.
    EXPECT_EQ(Show(Read(RunLengthBmp(3, 2, 4, {3, 0x12, 0, 0, 0, 3, 0x01, 0x20, 0, 1}))), "RGB/GBG");
    const IconFileBytes silver = *writePixels(IconType::kBmp, Draw(".R"));
    SetIconWorldVersion(359);
    EXPECT_EQ(Show(Read(silver)), ".R");
    SetIconWorldVersion(0);
    EXPECT_EQ(Show(Read(silver)), "SR");
}

// The limit counts pixels times scans. At a sixteenth of the largest picture, 1024 scans cost as
// much as 64 full ones, and one more is refused.
TEST(Jpeg, AFileIsDecodedForNoMorePixelsThanSixtyFourScansOfTheLargestPicture) {
    // A sixteenth of the largest picture, scanned 16 times 64 times.
    EXPECT_NE(ReadJpeg(EmptyScansJpeg(2048, 2048, 1024), PictureDetail::kPixels), std::nullopt);
    EXPECT_EQ(ReadJpeg(EmptyScansJpeg(2048, 2048, 1025), PictureDetail::kPixels), std::nullopt);
}

TEST(LegacyIcon, FramesReferToEarlierOnes) {
    const QXIcon icon = Read(LegacyFile(1));
    const QXGraphic& state = icon.State(0);
    EXPECT_EQ(state.name, "é");
    EXPECT_EQ(state.flags, StateFlag::kRewind);
    std::string corners;
    for (const QXFrame& frame : state.Frames())
        corners += Show(frame.Bits().Cut(0, 0, 2, 1)) + std::to_string(frame.block);
    // Each frame shows its first two pixels and its block. The mirrored frame has a block of its
    // own, while the repeated one goes back to block 0.
    EXPECT_EQ(corners, "R.0B.1R.0");
    EXPECT_EQ(state.At(0, 0).Hotspot(), 33);
    EXPECT_EQ(state.At(1, 0).Hotspot(), kNoHotspot);
    EXPECT_EQ(state.At(2, 0).delay, 2);
    EXPECT_EQ(getIconDirs(LegacyFile(1)), 8);
    EXPECT_EQ(Read(LegacyFile(2)).State(0).At(1, 0).Bits().Bounds(), PixelBounds());
}

TEST(IconFiles, StreamsKeepTheirPositionAndFailedWritesAreReported) {
    const TempFolder folder;
    const UniqueFile file = OpenFile(folder.Path("cache"), "w+b");
    std::fputs("head", file.get());
    ASSERT_TRUE(writeIcon(file.get(), IconType::kNative, Walker()));
    // The stream stands behind the icon just written, so nothing is left to read from there. The
    // calls work from the current position, not from the start of the file.
    EXPECT_EQ(getIconType(file.get()), IconType::kEmpty);
    std::fseek(file.get(), 4, SEEK_SET);
    EXPECT_EQ(getIconDirs(file.get()), 4);
    EXPECT_EQ(std::ftell(file.get()), 4);
    // On Linux, each write to /dev/full fails for lack of space. So small a picture can sit in the
    // stream's buffer, so the error may show only once that is flushed.
    EXPECT_FALSE(writePixels(OpenFile("/dev/full", "wb").get(), IconType::kBmp, Draw("R")));
}

TEST(IconFiles, AbsurdSizesAreRefused) {
    // These sizes tempt a product to overflow: 65536 * 65536 is 2^32, which is 0 in 32 bits. The
    // pair of 8000 by 8000 states overflows nothing but asks for 128 million pixels.
    for (const std::string_view lines : {"width=2000000000\nheight=2000000000", "state=a\ndirs=65536\nframes=65536",
                                         "width=8000\nheight=8000\nstate=a\nstate=b", "height=2147483647\nstate=a"}) {
        const TiledWorld world(32);
        EXPECT_FALSE(IsReadable(Described("R", lines))) << lines;
    }
    EXPECT_FALSE(IsReadable(RunLengthBmp(0x10000, 0x10000, 8, {0, 1})));
    EXPECT_FALSE(IsReadable(RunLengthBmp(1, 0xFFFFFFFF, 8, {0, 1})));
}

TEST(IconFiles, DamagedOnesNeverCrash) {
    std::vector<IconFileBytes> files = {LegacyFile(1), RunLengthBmp(3, 2, 4, {3, 0x12, 0, 2, 1, 1, 0, 3, 1, 2, 0, 1})};
    for (const IconType type : {IconType::kNative, IconType::kBmp, IconType::kGif, IconType::kJpeg})
        files.push_back(*writeIcon(type, Walker()));
    std::mt19937 random(1);
    for (const IconFileBytes& file : files) {
        // The JPEG decoder makes up what is missing at the end.
        const size_t neverEnough = getIconType(file) == IconType::kJpeg ? file.size() / 2 : file.size();
        for (size_t size = 1; size < file.size(); ++size) {
            // IsReadable stands first so that it runs for each length, even where a success would
            // be accepted.
            EXPECT_FALSE(IsReadable({file.data(), file.data() + size}) && size < neverEnough) << file[1] << size;
        }
        for (size_t at = 0; at < file.size(); ++at) {
            IconFileBytes damaged = file;
            damaged[at] = static_cast<uint8_t>(random());
            // One changed byte may well leave a readable file, so the answer is not checked: the
            // calls only have to return. The fixed seed repeats the same damage on each run.
            IsReadable(damaged);
            getIconDirs(damaged);
        }
    }
}

}  // namespace
}  // namespace orvak::test
