// Loading a 1024 by 1024 icon sheet should take at most 1.5 times as long as libpng takes to decode that file.

#include <benchmark/benchmark.h>
#include <png.h>

#include <memory>
#include <random>
#include <string>

#include "icons/formats/icon_files.h"

namespace orvak {
namespace {

constexpr int kStates = 64;
constexpr int kDirs = 4;
constexpr int kFrames = 4;
constexpr int kRunLength = 4;

/// 1024 frames of 32 by 32 pixels, with few enough colours for a palette or with too many.
IconFileBytes MakeSheet(int64_t colors) {
    std::mt19937 random(1);
    QXIcon icon;
    for (int state = 0; state < kStates; ++state)
        icon.State(icon.insert(QXGraphic(kDirs, kFrames))).name = std::to_string(state);
    icon.ForEachFrame([&](QXFrame& frame) {
        ColRGBA color;
        for (ColRGBA& pixel : frame.EditBits().Pixels()) {
            if (random() % kRunLength == 0)
                color = u4cToColor(static_cast<uint32_t>(random() % static_cast<uint64_t>(colors)) * 257)
                            .WithAlpha(ColRGBA::kOpaque);
            pixel = color;
        }
    });
    return writeIcon(IconType::kNative, icon).value();
}

void LoadIcon(benchmark::State& state) {
    const IconFileBytes file = MakeSheet(state.range(0));
    for (auto _ : state) {
        QXIcon icon;
        benchmark::DoNotOptimize(readIcon(file, icon));
    }
}

void DecodeWithLibpng(benchmark::State& state) {
    const IconFileBytes file = MakeSheet(state.range(0));
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_RGBA;
        const auto pixels = std::make_unique_for_overwrite<uint8_t[]>(PNG_IMAGE_SIZE(image));
        benchmark::DoNotOptimize(png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr));
    }
}

BENCHMARK(LoadIcon)->Arg(100)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeWithLibpng)->Arg(100)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvak
