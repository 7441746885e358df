#include "icons/model/icon.h"

#include <gtest/gtest.h>

#include "icons/formats/pixel_sheet.h"
#include "icons/model/pixel_scaling.h"
#include "support/pictures.h"

namespace orvak::test {
namespace {

TEST(PixBits, CopiesShareUntilOneIsChanged) {
    const PixBitsShared first = Draw("RG");
    PixBitsShared second = first;
    EXPECT_TRUE(second.SharesWith(first));
    second.Clone().clear();
    EXPECT_EQ(Show(*first), "RG");
    EXPECT_EQ(Show(*second), "..");
    EXPECT_NE(Draw("RR"), Draw("R/R"));
}

TEST(PixBits, ResizeKeepsTheTopLeftAndBoundsAreTight) {
    PixBits bits = Draw("..R/.G.");
    EXPECT_EQ(bits.Bounds(), (PixelBounds{1, 0, 3, 2}));
    bits.resize(2, 3);
    EXPECT_EQ(Show(bits), "../.G/..");
    EXPECT_EQ(Draw("..").Bounds(), PixelBounds());
}

TEST(PixBits, ScalingAveragesAreasAndTransparencyLendsNoColour) {
    EXPECT_EQ(scalePixels(Draw("R."), 1, 1).At(0, 0), (ColRGBA{255, 0, 0, 127}));
    EXPECT_EQ(scalePixels(Draw("RB"), 3, 1).At(1, 0), (ColRGBA{127, 0, 127, 255}));
    EXPECT_EQ(Show(scalePixels(PixBits(0, 3), 2, 1)), "..");
    EXPECT_EQ(blendPixels({255, 0, 0, 128}, {0, 0, 255, 255}), (ColRGBA{128, 0, 127, 255}));
    EXPECT_EQ(blendPixels({255, 0, 0, 128}, {0, 0, 255, 128}), (ColRGBA{170, 0, 84, 192}));

    PixBits bits = Draw("R.B..");
    BleedTransparentPixels(bits);
    EXPECT_EQ(bits.At(1, 0), (ColRGBA{127, 0, 127, 0}));
    EXPECT_EQ(bits.At(4, 0), kTransparentBlack);
}

TEST(Graphic, ResizeKeepsFramesInTheirPlaces) {
    const TiledWorld world(1);
    QXIcon icon = DrawIcon("R G B");
    icon.State(0).resize(2, 2, false);
    EXPECT_EQ(Show(icon), "R . G .");
    icon.State(0).resize(1, 3);
    EXPECT_EQ(Show(icon), "R G B");
    icon.State(0).resize(1, 1);
    icon.State(0).resize(1, 2);
    EXPECT_EQ(Show(icon), "R .");
}

TEST(Frame, SignatureFollowsPixelsAndHotspot) {
    QXFrame frame(0, 0, 1, Draw("RG"));
    const uint32_t first = frame.Signature();
    EXPECT_EQ(QXFrame(1, 2, 3, Draw("RG")).Signature(), first);
    EXPECT_NE(frame.Signature(0), first);
    frame.EditBits().clear();
    const uint32_t cleared = frame.Signature();
    EXPECT_NE(cleared, first);
    frame.SetHotspot(1);
    EXPECT_NE(frame.Signature(), cleared);
}

TEST(Icon, HashesAllFramesWithOrWithoutThreads) {
    for (const int frames : {3, 200}) {
        QXIcon icon = IconOf({QXGraphic(1, frames)});
        icon.ForEachFrame([](QXFrame& frame) { frame.SetHotspot(frame.frame); });
        icon.HashFrames();
        icon.ForEachFrame([](QXFrame& frame) {
            EXPECT_TRUE(frame.IsHashed());
            EXPECT_EQ(frame.Signature(), FrameSignatureNoDelay(frame.Bits(), frame.frame, kFrameSignatureSeed));
        });
    }
}

TEST(Icon, SaveMemorySharesEqualFrames) {
    QXIcon icon = DrawIcon("R G R");
    icon.SaveMemory(true);
    const QXGraphic& state = icon.State(0);
    EXPECT_TRUE(state.At(2, 0).SharedBits().SharesWith(state.At(0, 0).SharedBits()));
    EXPECT_EQ(state.At(1, 0).block, 1);
    EXPECT_EQ(state.At(2, 0).block, 0);
    EXPECT_EQ(icon.EstimateMemory(), 28u + 36 + 3 * 56);
}

TEST(Icon, LargePictureIsCutIntoTilesAndJoinedAgain) {
    const TiledWorld world(2);
    QXIcon icon;
    ASSERT_TRUE(pixelsToIcon(Draw("RRG/BBW/BBW"), icon));
    EXPECT_EQ(Show(icon), R"(??/B?; 0,0:BB/BB; 1,0:W./W.; 0,1:../RR; 1,1:../G.)");
    EXPECT_EQ(Show(*iconToPixels(icon, SheetLayout::kGrid)), "..../RRG./BBW./BBW.");
    icon.convertNative();
    EXPECT_EQ(Show(icon), "..../RRG./BBW./BBW.");
}

TEST(Icon, SheetsAreNearlySquare) {
    const int cases[][5] = {{5, 32, 32, 96, 64}, {7, 32, 32, 96, 96}, {2, 32, 32, 64, 32}, {4, 64, 32, 128, 64}};
    for (const auto& [frames, width, height, sheetWidth, sheetHeight] : cases) {
        const auto sheet = iconToPixels(IconOf({QXGraphic(1, frames, {}, 0, {width, height})}), SheetLayout::kGrid);
        EXPECT_EQ(std::pair(sheet->Width(), sheet->Height()), std::pair(sheetWidth, sheetHeight)) << frames;
    }
}

TEST(Icon, SheetsHaveRoomForEveryFrame) {
    for (const auto& [width, height] : {std::pair(1, 1), {1, 2}, {3, 1}, {1, 100}, {100, 1}, {5, 7}}) {
        for (int frames = 1; frames < 150; ++frames) {
            const auto sheet = iconToPixels(IconOf({QXGraphic(1, frames, {}, 0, {width, height})}), SheetLayout::kGrid);
            ASSERT_GE(sheet->Width() * sheet->Height(), frames * width * height)
                << frames << " of " << width << "x" << height;
        }
    }
}

}  // namespace
}  // namespace orvak::test
