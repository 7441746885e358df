/*
 * Checks a growing text buffer and the encoders that append to it: Base64, markup, URLs, JSON,
 * script text, numerals and times. Calls return the editor, so most tests chain them on a
 * temporary one and compare the view of the result. Decoders report failure by their result, or
 * return the part of the source they did not use.
 */
#include "utils/strings/encoders/string_editor.h"

#include <gtest/gtest.h>

#include "support/debug_recorder.h"
#include "utils/bytes/byte_reader.h"

namespace orvak {
namespace {

using Editor = StringEditor;

TEST(StringEditor, AppendsTextsAndNumbers) {
    Editor editor;
    const char* null = nullptr;
    // A null text and a zero character add nothing, and the 8-bit integers are written as numbers,
    // not as characters.
    editor << "a" << null << '\0' << 'b' << int8_t{-1} << uint8_t{200} << UINT64_MAX << ' ' << 0.5f << QXString("!");
    // Positions outside the text are moved to its nearer end: -3 to the front, 999 to the back.
    editor.Insert("<", -3);
    editor.Insert(">", 999);
    editor.Insert(null, 1);
    EXPECT_EQ(editor.View(), "<ab-120018446744073709551615 0.5!>");
    EXPECT_TRUE(editor.EndIs(null) && editor.EndIs("") && editor.EndIs("!>") && !editor.EndIs("?>"));
    // Turning the editor into a string also empties it.
    EXPECT_EQ(editor.ToQXString().GetAt(0), '<');
    EXPECT_TRUE(editor.IsEmpty());
}

TEST(StringEditor, CopiesItsOwnTextWhileGrowing) {
    Editor editor;
    editor.Add("ab");
    // The source lies in the buffer that may move as it grows. The length doubles ten times, from
    // 2 to 2048.
    for (int i = 0; i < 10; ++i) editor.AddSelfCopy(0, editor.Length());
    EXPECT_EQ(editor.Length(), 2048u);
    EXPECT_EQ(editor.View().find_first_not_of("ab"), std::string_view::npos);
}

TEST(StringEditor, ReportsMisuseAndLackOfMemory) {
    test::DebugRecorder reports;
    Editor editor;
    editor.Add("abc").Truncate(4);
    EXPECT_EQ(reports.Take(), "BUG: StringEditor::Truncate(4) overflow\n");
    EXPECT_EQ(editor.View(), "abc");
    EXPECT_FALSE(editor.IncBufLen(SIZE_MAX));
    EXPECT_EQ(reports.Take(), "BUG: Out of memory!\n");
    EXPECT_TRUE(editor.IsEmpty());
}

TEST(StringEditor, Base64MatchesThePublishedVectors) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"\xFF", "/w=="}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Editor().AddBase64(AsBytes(plain)).View(), encoded);
        Editor decoded;
        EXPECT_TRUE(decoded.DecodeBase64(encoded));
        EXPECT_EQ(decoded.View(), plain);
    }
}

TEST(StringEditor, Base64RefusesMalformedTextWhole) {
    Editor editor;
    for (const char* text : {"Zm9vY", "Zm 9v", "Z===", "Zm=v", "Zm9v!!!!"})
        EXPECT_FALSE(editor.DecodeBase64(text)) << text;
    // White space is skipped between groups of four, though "Zm 9v" was refused for having it
    // inside one, and what follows the padding is ignored. The result "foof" also shows that the
    // refused texts left nothing behind.
    EXPECT_TRUE(editor.DecodeBase64(" Zm9v\nZg==anything"));
    EXPECT_EQ(editor.View(), "foof");

    uint8_t room[2];
    size_t count = 0;
    EXPECT_FALSE(Editor::DecodeBase64("Zm9v", room, count));
}

TEST(StringEditor, EncodesMarkup) {
    EXPECT_EQ(Editor().AddHtmlEncoded("<a&'\">").View(), "&lt;a&amp;'\"&gt;");
    EXPECT_EQ(Editor().AddHtmlEncoded("'\"", HtmlOption::kEncodeQuotes).View(), "&#39;&#34;");
    // An address keeps the & between its parts, but the & and full stop at its end count as text
    // around it. Without a scheme, "://" begins no address.
    EXPECT_EQ(Editor().AddHtmlEncoded("://& http://h/?a&b&. x://<b>", HtmlOption::kKeepAddresses).View(),
              "://&amp; http://h/?a&b&amp;. x://&lt;b&gt;");
    EXPECT_EQ(Editor().AddXmlEncoded("<'\"").View(), "&lt;&apos;&quot;");
    EXPECT_EQ(Editor().AddJavaScriptEncoded("\t'\"\\").View(), R"(\t\'\"\\)");
}

TEST(StringEditor, EncodesAndDecodesUrls) {
    EXPECT_EQ(Editor().AddUrlEncoded(" \n~é\xFF\3.\xFF").View(), "+%0d%0a%7e%c3%a9.");
    // A complete escape such as %41 is kept, while the % of the unfinished %4 is itself encoded as
    // %25.
    EXPECT_EQ(Editor().AddUrlEncoded_Http("/a b?%41%4").View(), "/a%20b?%41%254");
    EXPECT_EQ(Editor().AddUrlDecoded("%0d%0a%0A+%zz%00%4").View(), "\r\n %zz%4");
}

TEST(StringEditor, EncodesJson) {
    // A character beyond FFFF is written as two surrogates: 1F600 less 10000 is F600, whose upper
    // ten bits give d83d and lower ten de00. The stray byte 80 becomes fffd.
    EXPECT_EQ(Editor().AddJsonEncodedUtf8("\1\v\né😀'\x80").View(), R"(\u0001\u000b\n\u00e9\ud83d\ude00\'\ufffd)");
    const char* null = nullptr;
    Editor editor;
    editor.AddJsonEncodedPair("a", "'\"\xFF\3", false).AddJsonEncodedPair("b", null, true);
    editor.AddJsonEncodedPair("c", -1, true).AddJsonEncodedPair("d", 0.5, true).AddJsonEncodedPair("e", true, true);
    EXPECT_EQ(editor.View(), R"("a":"'\"","b":null,"c":-1,"d":0.5,"e":true)");
}

TEST(StringEditor, DecodesStringLiterals) {
    // Decoding stops behind the closing quote and returns the rest; without an opening quote it
    // goes to the end. A surrogate without its partner is kept as three bytes, \x4z is left as
    // written for lack of a second digit, and a backslash before a line break joins the lines.
    const struct {
        std::string_view source, content, rest;
    } cases[] = {
        {R"("a\u00e9'\"\v",1)", "aé'\"\v", ",1"},
        {R"('\ud83d\ude00\ud83d"')", "😀\xED\xA0\xBD\"", ""},
        {R"(\x4z\x00\U01F600\/)", "\\x4z😀/", ""},
        {"a\\\r\nb\\", "ab\\", ""},
    };
    for (const auto& [source, content, rest] : cases) {
        Editor editor;
        EXPECT_EQ(editor.AddJsonDecodedUtf8(source), rest);
        EXPECT_EQ(editor.View(), content);
    }
}

TEST(StringEditor, EscapesAndDequotesScriptText) {
    EXPECT_EQ(Editor().AddQXEscapedStripCr("\"[\\]\r\n").View(), R"(\"\[\\\]\n)");
    EXPECT_EQ(Editor().AddQXPathEscaped("/a_b c\n").View(), R"(/a_b\ c\n)");

    Editor editor;
    editor.Add("[[[").QXStrEscape(1, 2);
    // The rest begins with the closing quote here, unlike that of AddJsonDecodedUtf8.
    EXPECT_EQ(editor.AddDequoted(R"('a\'"b' c)"), "' c");
    EXPECT_EQ(editor.View(), R"([\[[a'"b)");
}

TEST(StringEditor, WritesOtherFormsOfTextsAndNumbers) {
    EXPECT_EQ(Editor().AddRef(0).AddRef(0x1A2B).Add4x(0xAB).View(), "[0x0][0x1a2b]00ab");
    EXPECT_EQ(Editor().AddUpperRoman(4994).AddUpperRoman(0).AddLowerRoman(-14).View(), "MMMMCMXCIV-xiv");
    EXPECT_EQ(Editor().Add_ckey("Hé W_2@").Add_cKey("Hé W_2.").Add_cdotpath("A.b-C").View(), "hw2@HW_2a.bc");
    // Characters outside the code page come out as their low byte: U+0141 as 41, the letter A. For
    // U+0100 that byte would be zero, and a space is written. The unfinished E2 82 is copied.
    EXPECT_EQ(Editor().DecodeUTF8("é€\u0100\u0141\xE2\x82z").View(), "\xE9\x80 A\xE2\x82z");
}

TEST(StringEditor, WritesTimes) {
    EXPECT_EQ(Editor().AddTimeStr(0, "", 0).View(), "Thu Jan 01 00:00:00 1970");
    // This is the last second of a leap day. The lower-case "day" is no pattern and is copied.
    EXPECT_EQ(Editor().AddTimeStr(951868799, "Day Month MM/DD/YY day hh:mm:ss UTC").View(),
              "Tuesday February 02/29/00 day 23:59:59 UTC");
    // The offset is in hours: five and a half before the start of 1970 is 18:30 on a Wednesday in
    // 1969.
    EXPECT_EQ(Editor().AddTimeStr(0, "DDD YYYY hh:mm", -5.5f).View(), "Wed 1969 18:30");
    EXPECT_TRUE(Editor().AddTimeStr(INT64_MAX, "", 1).IsEmpty());
}

}  // namespace
}  // namespace orvak
