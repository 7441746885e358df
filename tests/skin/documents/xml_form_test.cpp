/*
 * Formats skins and single elements as XML and checks the exact output, which holds just the
 * values that differ from a bare element. Helpers produce the XML from a skin, from skin text or
 * from one element, and another runs xmllint over a whole document to check that it is well
 * formed. Escaping and characters that XML forbids have tests of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "skin/documents/every_control.h"
#include "skin/documents/iface.h"
#include "support/shell.h"
#include "support/temp_folder.h"

namespace orvak {
namespace {

std::string XmlOf(const IFace& skin) {
    StringEditor out;
    skin.FormatXML(out);
    return out.DetachStr();
}

std::string XmlOf(std::string_view skinText) {
    IFace skin;
    skin.Read(skinText);
    return XmlOf(skin);
}

// Formats one element outside a skin, so its tag starts at the left margin and its parameters
// stand one tab in.
std::string ItemXml(const IElem& elem) {
    StringEditor out;
    elem.FormatXML(out, "");
    return out.DetachStr();
}

void ExpectXmllintAccepts(const std::string& xml) {
    const test::TempFolder folder;
    const std::string path = folder.Write("skin.xml", xml);
    // Errors are sent to the output as well, and --noout keeps the document itself from being
    // printed. The output must therefore be empty, which catches a warning that leaves the exit
    // code at 0.
    const test::ShellResult lint = test::RunShell("xmllint --noout '" + path + "' 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
}

TEST(SkinXmlForm, XmllintAcceptsEveryControl) {
    ExpectXmllintAccepts(XmlOf(test::kEveryControlSkin));
}

TEST(SkinXmlForm, AnEmptySkinIsTheRootAlone) {
    EXPECT_EQ(XmlOf(""), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvak-skin>\n</orvak-skin>\n");
    // A section without a name still gets an empty id tag, while an unnamed element gets none.
    EXPECT_EQ(XmlOf("macro\nelem"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvak-skin>\n\t<orvak-macro>\n\t\t<id></id>\n"
              "\t\t<orvak-macro-item>\n\t\t</orvak-macro-item>\n\t</orvak-macro>\n</orvak-skin>\n");
}

// Unlike the text form, the XML leaves out a position and anchors that match the bare element. The
// bare element itself thus comes out as a tag with nothing in it.
TEST(SkinXmlForm, ControlsAreComparedWithABareWindowElement) {
    // A map left at its defaults differs from a bare element in size, colour, drop zone and saved parameters.
    EXPECT_EQ(ItemXml(IMapElem()),
              "<orvak-window-item type=\"map\">\n"
              "\t<size><value-size x=\"352\" y=\"352\"/></size>\n"
              "\t<text-color><value-color/></text-color>\n"
              "\t<drop-zone>true</drop-zone>\n"
              "\t<saved-params><value-string>zoom;letterbox;zoom-mode</value-string></saved-params>\n"
              "</orvak-window-item>\n");
    EXPECT_EQ(ItemXml(IWindowElem()), "<orvak-window-item type=\"\">\n</orvak-window-item>\n");
    EXPECT_EQ(ItemXml(IElem("x")), "<orvak-element>\n\t<id><value-string>x</value-string></id>\n</orvak-element>\n");

    IMenuElem item;
    EXPECT_EQ(ItemXml(item), "<orvak-menu-item>\n</orvak-menu-item>\n");
}

TEST(SkinXmlForm, ValuesTakeTheirTypedForms) {
    IBarElem bar("b");
    // The alpha of 128 does not show in the XML, where the colour is just #010203.
    bar.barColor = IColor(1, 2, 3, 128);
    bar.width = IValue(2.5f);
    bar.angle2 = IValue(2.0f);
    // The direction goes out as its number, not as a word.
    bar.dir.value = 64;
    bar.onChange = "<b> & \"q\" 'a'";
    // The quoting chooses the tag: kFile gives value-file in place of value-string.
    bar.onChange.quoting = Quoting::kFile;
    const std::string xml = ItemXml(bar);
    EXPECT_NE(xml.find("<bar-color><value-color>#010203</value-color></bar-color>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<width>2.5</width>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<angle2>2</angle2>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<dir>64</dir>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<on-change><value-file>&lt;b&gt; &amp; &#34;q&#34; &#39;a&#39;</value-file></on-change>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<orvak-window-item type=\"bar\">"), std::string::npos);
}

TEST(SkinXmlForm, AmpersandsInAddressesAreEncodedToo) {
    IButtonElem button;
    button.command = "open http://example.com/?a=1&b=<2> now & then";
    const std::string xml = ItemXml(button);
    // An address is not exempt: the ampersand between its parameters is escaped just like the lone
    // one after it.
    EXPECT_NE(xml.find("open http://example.com/?a=1&amp;b=&lt;2&gt; now &amp; then"), std::string::npos) << xml;
}

TEST(SkinXmlForm, ControlCharactersThatXmlCannotHoldAreLeftOut) {
    IFace skin;
    skin.Read("window \"w\"\n\telem \"b\"\n\t\ttype = BUTTON\n\t\ttext = \"a\"\n");
    IButtonElem* button = nullptr;
    ASSERT_EQ(skin.windows.size(), 1u);
    for (const auto& element : skin.windows[0]->elements) button = dynamic_cast<IButtonElem*>(element.get());
    ASSERT_NE(button, nullptr);
    // Below 0x20, XML 1.0 allows just tab, newline and carriage return, so five of these
    // characters vanish from the XML while 0x7f stays. The text is set on the element directly, so
    // the reader has no part in the first check.
    button->text = "a\x01\x08\x0b\x0c\x1f\x7f\tb\nc\rd";

    const std::string xml = XmlOf(skin);
    EXPECT_NE(xml.find("<text><value-string>a\x7f\tb\nc\rd</value-string></text>"), std::string::npos) << xml;
    ExpectXmllintAccepts(xml);

    // The text form is read back with every character kept.
    IFace again;
    again.Read(skin.Write());
    EXPECT_EQ(again.Write(), skin.Write());
    EXPECT_NE(skin.Write().find("a\x01\x08\x0b\x0c\x1f"), std::string::npos);
}

}  // namespace
}  // namespace orvak
