#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "icons/model/icon.h"
#include "support/shell.h"
#include "support/temp_folder.h"
#include "utils/bytes/byte_reader.h"
#include "utils/strings/text_functions.h"

// Small pictures as texts: a letter for each pixel, and '/' between rows.

namespace orvak::test {

inline constexpr std::string_view kPixelLetters = ".RGBWKSh";
inline constexpr ColRGBA kLetterColors[] = {{0, 0, 0, 0},         {255, 0, 0, 255},     {0, 255, 0, 255},
                                            {0, 0, 255, 255},     {255, 255, 255, 255}, {0, 0, 0, 255},
                                            {192, 192, 192, 255}, {255, 0, 0, 128}};

inline PixBits Draw(std::string_view text) {
    const std::vector<std::string_view> rows = SplitText(text, '/');
    PixBits bits(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    auto pixel = bits.Pixels().begin();
    for (const char letter : text) {
        if (letter != '/') *pixel++ = kLetterColors[kPixelLetters.find(letter)];
    }
    return bits;
}

/// '?' for a colour that is further than `tolerance` from every letter's.
inline std::string Show(const PixBits& bits, int tolerance = 0) {
    std::string text;
    for (int y = 0; y < bits.Height(); ++y) {
        if (y > 0) text += '/';
        for (const ColRGBA pixel : bits.Row(y)) {
            const ColRGBA* match = std::ranges::find_if(kLetterColors, [&](ColRGBA color) {
                const int distance = std::max({abs(pixel.r - color.r), abs(pixel.g - color.g), abs(pixel.b - color.b)});
                return pixel.a == color.a && (pixel.a == 0 || distance <= tolerance);
            });
            text += match != std::end(kLetterColors) ? kPixelLetters[static_cast<size_t>(match - kLetterColors)] : '?';
        }
    }
    return text;
}

/// The pictures are given frame by frame, with the directions inner and a blank between them.
inline QXGraphic DrawState(std::string name, std::string_view pictures, int dirs = 1, StateFlags flags = {}) {
    const std::vector<std::string_view> cells = SplitText(pictures, ' ');
    QXGraphic state(dirs, static_cast<int>(cells.size()) / dirs, flags);
    for (size_t cell = 0; cell < cells.size(); ++cell) state.Frames()[cell].SetBits(Draw(cells[cell]));
    state.name = std::move(name);
    return state;
}

inline QXIcon IconOf(std::vector<QXGraphic> states) {
    QXIcon icon;
    for (QXGraphic& state : states) icon.insert(std::move(state));
    return icon;
}

inline QXIcon DrawIcon(std::string_view pictures, int dirs = 1) {
    return IconOf({DrawState("", pictures, dirs)});
}

/// "name:pictures" for each state, with "; " between them. The name of one for movement ends in '>'.
inline std::string Show(const QXIcon& icon) {
    std::string text;
    for (const QXGraphic& state : icon.States()) {
        text +=
            StrCat(text.empty() ? "" : "; ", state.name, state.IsMoving() ? ">" : "", state.name.empty() ? "" : ":");
        for (const QXFrame& frame : state.Frames())
            text += StrCat(frame.dir + frame.frame > 0 ? " " : "", Show(frame.Bits()));
    }
    return text;
}

/// While it lives, icons are cut into tiles of this size.
struct TiledWorld {
    explicit TiledWorld(uint16_t side) {
        setIconSize(side, side);
        setNativeIcons(false);
    }
    ~TiledWorld() {
        setIconSize(32, 32);
        setNativeIcons(true);
    }
};

/// What a Python program that has Pillow's `Image`, and a binary `out`, writes there. `input` is its file "in".
inline std::vector<uint8_t> RunPillow(std::string_view program, ByteView input = {}) {
    const TempFolder folder;
    folder.Write("in", AsText(input));
    folder.Write("program.py",
                 StrCat("from PIL import Image, ImageSequence\nout = open('out', 'wb')\n", program, "\nout.close()\n"));
    EXPECT_EQ(RunShell(StrCat("cd '", folder.Path(), "' && /usr/bin/python3 program.py")).exitCode, 0) << program;
    const std::string output = folder.Read("out");
    return {output.begin(), output.end()};
}

/// The pictures that Pillow finds in the file, with a blank between them.
inline std::string ShowByPillow(ByteView file, int tolerance = 0) {
    const std::vector<uint8_t> decoded = RunPillow(
        "for frame in ImageSequence.Iterator(Image.open('in')): out.write(bytes(frame.size) + "
        "frame.convert('RGBA').tobytes())",
        file);
    std::string text;
    for (ByteReader in(decoded); !in.AtEnd();) {
        const int width = in.ReadU8();
        PixBits bits(width, in.ReadU8());
        for (ColRGBA& pixel : bits.Pixels()) pixel = u4cToColor(in.ReadU32());
        text += StrCat(text.empty() ? "" : " ", Show(bits, tolerance));
    }
    return text;
}

}  // namespace orvak::test
