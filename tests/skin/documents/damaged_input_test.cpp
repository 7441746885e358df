/*
 * Feeds the skin reader truncated, garbled, random and very large texts and requires it to cope
 * with them. The smaller texts go through one shared check that rewrites a text until it settles
 * and then formats it as XML; the large ones are mostly checked by what was read. The random cases
 * draw from a generator with a fixed seed, so a failing text comes up again on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "skin/documents/every_control.h"
#include "skin/documents/iface.h"

namespace orvak {
namespace {

std::string Rewritten(std::string_view text) {
    IFace skin;
    skin.Read(text);
    return skin.Write();
}

/// Reads a text, and checks that what it gives settles: a size read as "none" is (-1, -1), which reads back as 0x0,
/// so a damaged text may take one more round.
void ExpectStable(std::string_view text) {
    // Two rounds are allowed for settling; the third, on the next line, must change nothing.
    const std::string settled = Rewritten(Rewritten(text));
    ASSERT_EQ(Rewritten(settled), settled) << "from: " << text;
    IFace skin;
    skin.Read(settled);
    StringEditor xml;
    skin.FormatXML(xml);
    EXPECT_TRUE(xml.EndIs("</orvak-skin>\n"));
}

TEST(SkinDamagedInput, EveryTruncationReadsAndStaysStable) {
    const std::string_view whole = test::kEveryControlSkin;
    for (size_t length = 0; length <= whole.size(); ++length) ExpectStable(whole.substr(0, length));
}

TEST(SkinDamagedInput, GarbledTextsReadAndStayStable) {
    std::mt19937 random(20261228);
    const std::string whole = test::kEveryControlSkin;
    for (int round = 0; round < 300; ++round) {
        std::string text = whole;
        for (int change = 0; change < 20; ++change) {
            const size_t at = random() % text.size();
            // Any byte may come out, even a NUL, which cuts off the rest of the text for the
            // reader.
            text[at] = static_cast<char>(random() % 256);
        }
        ExpectStable(text);
    }
    constexpr std::string_view kPieces = "\"'\\=!;&?: \n\r\t%+/aelmwindowtype";
    for (int round = 0; round < 100; ++round) {
        std::string noise(2000, '\0');
        for (char& c : noise) c = kPieces[random() % kPieces.size()];
        ExpectStable(noise);
    }
}

TEST(SkinDamagedInput, HugeAndDeeplyRepeatedInputsReadWithoutRecursion) {
    std::string manyElements = "window \"w\"\n";
    for (int i = 0; i < 20000; ++i) manyElements += "elem \"e" + std::to_string(i) + "\"\ntype = LABEL\n";
    IFace skin;
    skin.Read(manyElements);
    ASSERT_EQ(skin.windows.size(), 1u);
    EXPECT_EQ(skin.windows[0]->elements.size(), 20000u);

    // Read replaces what the skin held, so the window with 20000 elements must be gone after this.
    skin.Read(std::string(1 << 20, '"'));
    EXPECT_TRUE(skin.windows.empty());
    skin.Read(std::string(1 << 20, '\\'));
    skin.Read("window " + std::string(1 << 20, '\''));
    EXPECT_EQ(skin.windows.size(), 1u);
    skin.Read(std::string(1 << 20, '%'));
    // The title is never closed, yet all 1048576 characters of it are kept.
    skin.Read(std::string("window \"w\"\nelem \"x\"\ntype = MAIN\ntitle = \"") + std::string(1 << 20, 'a'));
    ASSERT_EQ(skin.windows.size(), 1u);
    EXPECT_EQ(static_cast<const IMainElem&>(*skin.windows[0]->elements[0]).title.GetLength(), 1 << 20);
}

TEST(SkinDamagedInput, ANulEndsTheText) {
    IFace skin;
    // The length is given because a view made from the bare literal would stop at the NUL: 10
    // characters, the NUL, 10 more and the literal's own terminator make 22.
    skin.Read(std::string_view("macro \"a\"\n\0macro \"b\"\n", 22));
    EXPECT_EQ(skin.macros.size(), 1u);
    IFace plain;
    plain.Read("macro \"a\"\n");
    EXPECT_EQ(skin.textChecksum, plain.textChecksum);
}

}  // namespace
}  // namespace orvak
