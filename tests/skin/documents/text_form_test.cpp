/*
 * Reads skins from text, writes them back and compares the result with exact expected texts or
 * with the output of a second pass. Small helpers turn a text into a skin and pick a typed control
 * out of its first window. The shared sample skin supplies one control of each type, and the tests
 * rely on the order of its elements. Further tests cover defaults, input that is passed over,
 * checksums, copying, swapping and the way through a file.
 */
#include <gtest/gtest.h>

#include <string>

#include "skin/documents/every_control.h"
#include "skin/documents/iface.h"
#include "utils/bytes/checksums.h"

namespace orvak {
namespace {

IFace ReadSkin(std::string_view text) {
    IFace skin;
    skin.Read(text);
    return skin;
}

// Finds a control by its place in the first window and casts it to the expected type, naming the
// index if the type differs. The reference points into the skin, so the skin must outlive it; do
// not pass a temporary one.
template <typename Control>
const Control& ControlOf(const IFace& skin, size_t index) {
    const auto* control = dynamic_cast<const Control*>(skin.windows.at(0)->elements.at(index).get());
    EXPECT_NE(control, nullptr) << index;
    return *control;
}

TEST(SkinTextForm, EveryControlIsStableUnderReadWriteRead) {
    const IFace first = ReadSkin(test::kEveryControlSkin);
    ASSERT_EQ(first.macros.size(), 1u);
    ASSERT_EQ(first.menus.size(), 1u);
    ASSERT_EQ(first.windows.size(), 1u);
    ASSERT_EQ(first.windows[0]->elements.size(), 12u);
    // The type numbers follow the order of the controls in the sample: MAIN at place 0 is type 1,
    // BAR at place 11 is type 12. Moving an element in the sample, or a value in the enumeration,
    // breaks this.
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(static_cast<int>(first.windows[0]->elements[i]->type), static_cast<int>(i + 1));
    }

    const std::string written = first.Write();
    const IFace second = ReadSkin(written);
    // The second writing is compared with the first and not with the sample, which holds things
    // the writer leaves out, such as the focus and the menu index.
    EXPECT_EQ(second.Write(), written);

    // A copy writes the same, and so does a copy of the copy.
    const IFace copy(second);
    EXPECT_EQ(copy.Write(), written);
    EXPECT_EQ(copy.textChecksum, second.textChecksum);
}

TEST(SkinTextForm, ValuesSurviveTheRoundTrip) {
    // The skin is read, written and read again, so each value checked below has passed through the
    // writer.
    const IFace skin = ReadSkin(ReadSkin(test::kEveryControlSkin).Write());
    const auto& main = ControlOf<IMainElem>(skin, 0);
    EXPECT_EQ(main.title, "Say \"hello\" <b>&amp;</b>");
    EXPECT_EQ(main.icon.quoting, Quoting::kFile);
    EXPECT_EQ(main.image, "back ground.png");
    EXPECT_EQ(main.anchor1.x, -1);
    EXPECT_EQ(main.fontSize.Format(), "10.500000");
    EXPECT_EQ(main.backgroundColor.FormatRgba(), "#ffeedd80");
    EXPECT_TRUE(main.isPane);
    EXPECT_EQ(main.border.Format(), "sunken");
    EXPECT_EQ(main.macro, "keys");
    // Neither form writes the focus.
    EXPECT_FALSE(main.focus);

    EXPECT_EQ(ControlOf<ILabelElem>(skin, 2).text, "Line one\nLine\ttwo");
    EXPECT_EQ(ControlOf<IButtonElem>(skin, 3).command, "go \\now");
    EXPECT_EQ(ControlOf<IInputElem>(skin, 8).command, "!say \"");
    // Format gives six decimals whatever the source had: 33.25 becomes 33.250000.
    EXPECT_EQ(ControlOf<IChildElem>(skin, 1).splitter.Format(), "33.250000");
    EXPECT_EQ(ControlOf<IMapElem>(skin, 6).iconSize.number, 32);
    // The sample gives this map an icon size, and a map with an icon size has no zoom.
    EXPECT_TRUE(ControlOf<IMapElem>(skin, 6).zoom.IsNull());
    EXPECT_EQ(ControlOf<IGridElem>(skin, 10).cells.Format(), "3x4");
    EXPECT_EQ(ControlOf<IBarElem>(skin, 11).dir.Format(), "counterclockwise");
    EXPECT_EQ(skin.menus[0]->elements[0]->name, "&File");
    // The index is not a parameter of the text form.
    EXPECT_EQ(skin.menus[0]->elements[0]->index.number, 0);
    EXPECT_EQ(skin.macros[0]->elements[1]->id, "");
}

TEST(SkinTextForm, WriterLaysOutSectionsAsItAlwaysHas) {
    EXPECT_EQ(ReadSkin("").Write(), "");
    EXPECT_EQ(ReadSkin("").textChecksum, kCrc32Start);

    // Each section ends with a blank line, and one more newline stands before the first menu and
    // before the first window. So the macro set and the menu are parted by two blank lines, but
    // the two windows of the next check by one. Those windows share a name and are both kept.
    EXPECT_EQ(ReadSkin("macro\nmenu \"m\"\nwindow \"w\"").Write(), "macro \n\n\nmenu \"m\"\n\n\nwindow \"w\"\n\n");
    EXPECT_EQ(ReadSkin("window \"w\"\nwindow \"w\"").Write(), "\nwindow \"w\"\n\nwindow \"w\"\n\n");

    // A macro element leaves out an empty command but writes an empty name; the menu element below
    // writes both.
    EXPECT_EQ(ReadSkin("macro \"k\"\nelem \"a\"\ncommand = \"\"").Write(),
              "macro \"k\"\n\telem \"a\"\n\t\tname = \"\"\n\n");
    EXPECT_EQ(ReadSkin("menu \"m\"\nelem").Write(),
              "\nmenu \"m\"\n\telem \n\t\tname = \"\"\n\t\tcommand = \"\"\n\t\tsaved-params = \"is-checked\"\n\n");
    // The type is accepted in lower case and written in capitals. Position, size and anchors are
    // written even when the text gave none, here with 60x20 for a button and below with 640x480
    // for a main control.
    EXPECT_EQ(ReadSkin("window \"w\"\nelem \"b\"\ntype = button").Write(),
              "\nwindow \"w\"\n\telem \"b\"\n\t\ttype = BUTTON\n\t\tpos = 0,0\n\t\tsize = 60x20\n\t\tanchor1 = -1,-1\n"
              "\t\tanchor2 = -1,-1\n\t\tsaved-params = \"is-checked\"\n\t\ttext = \"\"\n\t\tcommand = \"\"\n\n");
    EXPECT_EQ(ReadSkin("WINDOW \"w\"\nelem \"m\"\ntype=main").Write(),
              "\nwindow \"w\"\n\telem \"m\"\n\t\ttype = MAIN\n\t\tpos = 0,0\n\t\tsize = 640x480\n\t\tanchor1 = -1,-1\n"
              "\t\tanchor2 = -1,-1\n\t\tsaved-params = \"pos;size;is-minimized;is-maximized\"\n\n");
}

TEST(SkinTextForm, WriteDefaultComparesTheCommonPartWithTheGivenDefault) {
    IMapElem map("m");
    StringEditor out;
    // The map's text colour and drop zone are written because a bare element has other values for
    // them. Its own parameters, such as the icon size, are at their defaults and stay out.
    map.WriteDefault(out, IWindowElem());
    EXPECT_EQ(out.View(),
              "\telem \"m\"\n\t\ttype = MAP\n\t\tpos = 0,0\n\t\tsize = 352x352\n\t\tanchor1 = -1,-1\n"
              "\t\tanchor2 = -1,-1\n\t\ttext-color = none\n\t\tdrop-zone = true\n"
              "\t\tsaved-params = \"zoom;letterbox;zoom-mode\"\n");
    out.Clear();
    IWindowElem().Write(out);
    EXPECT_EQ(out.View(),
              "\telem \n\t\ttype = \n\t\tpos = 0,0\n\t\tsize = 0x0\n\t\tanchor1 = -1,-1\n\t\tanchor2 = -1,-1\n"
              "\t\tsaved-params = \"\"\n");
    out.Clear();
    IElem("bare").Write(out);
    EXPECT_EQ(out.View(), "\telem \"bare\"\n");
}

TEST(SkinTextForm, ReaderPassesOverWhatIsNotASectionOrAnElement) {
    // Two elements remain. The type before the first elem belongs to nothing, "a" has an unknown
    // type and is dropped with its text, and "c" has no type at all. For "b" the later type wins,
    // and the text after it is kept. A section word followed by an equals sign is a parameter, so
    // the macro line in "d" does not end the window.
    const IFace skin = ReadSkin(
        "stray = 1\nwindow = \"not a section\"\n"
        "window \"w\"\ntype = LABEL\nelem \"a\"\ntype = FRAME\ntext = \"lost\"\n"
        "elem \"b\"\ntype = LABEL\ntype = BUTTON\ntext = \"kept\"\n"
        "elem \"c\"\ntext = \"no type\"\n"
        "elem \"d\"\ntype = INPUT\nmacro = \"a parameter\"\nmystery = 4\n");
    ASSERT_EQ(skin.windows.size(), 1u);
    const auto& elements = skin.windows[0]->elements;
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]->id, "b");
    EXPECT_EQ(elements[0]->type, WindowType::kButton);
    EXPECT_EQ(static_cast<const IButtonElem&>(*elements[0]).text, "kept");
    EXPECT_EQ(elements[1]->type, WindowType::kInput);
}

TEST(SkinTextForm, ChecksumIgnoresCarriageReturnsAndSurvivesClear) {
    IFace lf = ReadSkin("window \"w\"\n\telem \"m\"\n\t\ttype = MAIN\n");
    const IFace crlf = ReadSkin("window \"w\"\r\n\telem \"m\"\r\n\t\ttype = MAIN\r\n");
    EXPECT_EQ(lf.textChecksum, crlf.textChecksum);
    EXPECT_EQ(lf.Write(), crlf.Write());

    const uint32_t checksum = lf.textChecksum;
    // Clear empties the skin but keeps the checksum of the text it was read from; Swap, further
    // down, exchanges the checksums along with the contents.
    lf.Clear();
    EXPECT_TRUE(lf.windows.empty());
    EXPECT_EQ(lf.textChecksum, checksum);

    IFace other = ReadSkin("macro \"x\"");
    const uint32_t otherChecksum = other.textChecksum;
    lf.Swap(other);
    EXPECT_EQ(lf.textChecksum, otherChecksum);
    EXPECT_EQ(lf.macros.size(), 1u);
    EXPECT_EQ(other.textChecksum, checksum);

    IFace& self = lf;
    // Self-assignment must keep the contents: clearing the target before copying would lose the
    // macro set.
    lf = self;
    EXPECT_EQ(lf.macros.size(), 1u);
}

TEST(SkinTextForm, ContainerCopiesAreDeep) {
    IFace skin;
    skin.Read("window 'w'\nelem \"m\"\ntype = MAIN\nicon = 'a.qxi'\nmacro \"k\"\nelem \"x\"\ncommand = \"go\"");
    ASSERT_EQ(skin.windows.size(), 1u);
    // Setting the quoting by hand makes the check on the copied id independent of how the reader
    // stores a section name.
    skin.windows[0]->id.quoting = Quoting::kFile;
    const IFace copy(skin);
    EXPECT_EQ(copy.windows[0]->id.quoting, Quoting::kFile);
    EXPECT_EQ(copy.macros[0]->id.quoting, Quoting::kDouble);
    EXPECT_NE(copy.windows[0]->elements[0].get(), skin.windows[0]->elements[0].get());
    EXPECT_EQ(static_cast<const IMainElem&>(*copy.windows[0]->elements[0]).icon.quoting, Quoting::kFile);
    // Emptying the source proves that the copy owns its elements, since they are still read and
    // written below.
    skin.Clear();
    EXPECT_EQ(copy.macros[0]->elements[0]->command, "go");
    // The macro set comes out first although the window stood first in the text.
    EXPECT_EQ(copy.Write(),
              "macro \"k\"\n\telem \"x\"\n\t\tname = \"\"\n\t\tcommand = \"go\"\n\n\nwindow 'w'\n\telem \"m\"\n"
              "\t\ttype = MAIN\n\t\tpos = 0,0\n\t\tsize = 640x480\n\t\tanchor1 = -1,-1\n\t\tanchor2 = -1,-1\n"
              "\t\tsaved-params = \"pos;size;is-minimized;is-maximized\"\n\t\ticon = 'a.qxi'\n\n");
}

TEST(SkinTextForm, FilesRoundTrip) {
    const IFace skin = ReadSkin(test::kEveryControlSkin);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Nothing here rewinds the file between writing and reading, so the test passes only if one of
    // the two calls goes back to the start.
    ASSERT_TRUE(skin.Write(file));
    IFace again;
    ASSERT_TRUE(again.Read(file));
    std::fclose(file);
    EXPECT_EQ(again.Write(), skin.Write());
    EXPECT_FALSE(again.Read(static_cast<FILE*>(nullptr)));
}

}  // namespace
}  // namespace orvak
