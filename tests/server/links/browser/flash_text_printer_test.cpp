/*
 * Prints marked-up game text through `FlashTextPrinter` and compares the HTML that comes out. The
 * cases show that tags are rebuilt from the formatting in force, not copied: repeated tags merge,
 * and a style joins the tag that opens with it.
 */
#include "server/links/browser/flash_text_printer.h"

#include <gmock/gmock.h>

#include "support/test_world.h"

namespace orvak::server {
namespace {

// Takes a new printer for each text, so no formatting carries over from one case to the next.
std::string Html(std::string_view text) {
    FlashTextPrinter printer;
    printer.Reset();
    printer.PrintText(text);
    return printer.TakeHtml();
}

TEST(FlashTextPrinter, WritesPlainNestedHtml) {
    test::TestWorld world;
    // A colour within another colour closes the outer span and opens it again afterwards, while a
    // colour within b or i nests. A link that starts with "?" gets no target, but the others open
    // a new page. The image is replaced by its alt text, escaped and in brackets.
    const std::pair<const char*, const char*> cases[] = {
        {"<b>hi</b> & \"x\"", "<b>hi</b> &amp; &quot;x&quot;"},
        {"<b><b>one</b></b>", "<b>one</b>"},
        {"<font color=#ff0000>red</font>", "<span style=\"color:#ff0000\">red</span>"},
        {"<font color=red><b>x</b></font>", "<b style=\"color:#ff0000\">x</b>"},
        {"<i>a<font color=blue>b</font>c</i>", "<i>a<span style=\"color:#0000ff\">b</span>c</i>"},
        {"<b>a<font color=blue>b<i>c</i>d</font></b>", "<b>a<span style=\"color:#0000ff\">b<i>c</i>d</span></b>"},
        {"<a href=\"?go\">go</a> <a href=\"http://x.y\">x</a>",
         "<a href=\"?go\" style=\"color:#0000ff\">go</a> <a href=\"http://x.y\" target=\"_blank\" "
         "style=\"color:#0000ff\">x</a>"},
        {"<a href='say \"hi\"'>q</a>",
         "<a href=\"say &quot;hi&quot;\" target=\"_blank\" style=\"color:#0000ff\">q</a>"},
        {"one\ntwo", "one<br/>\ntwo"},
        {"<font color=red>a<font color=blue>b</font>c</font>d",
         "<span style=\"color:#ff0000\">a</span><span style=\"color:#0000ff\">b</span>"
         "<span style=\"color:#ff0000\">c</span>d"},
        {"<span style='background:#00ff00'>a<span style='background:#0000ff'>b</span>c</span>d",
         "<span style=\"background-color:#00ff00\">a</span><span style=\"background-color:#0000ff\">b</span>"
         "<span style=\"background-color:#00ff00\">c</span>d"},
        {"<img src=\"[0x1000005]\" alt='<b>\"'>", "[&lt;b&gt;&quot;]"},
    };
    for (const auto& [text, html] : cases) EXPECT_EQ(Html(text), html) << text;
}

TEST(FlashTextPrinter, KeepsSizesAgainstTheDefault) {
    // Sizes are percentages of the default, so 8pt, the default itself, needs no span. The spans
    // stand side by side because nested percentages multiply: 225% inside 125% would show as
    // 281.25%.
    EXPECT_EQ(Html("<font size=+1>big</font>"), "<span style=\"font-size:125%\">big</span>");
    EXPECT_EQ(Html("<span style='font-size:8pt'>same</span>"), "same");
    EXPECT_EQ(Html("<font size=+1>a<font size=+2>b</font>c</font>d"),
              "<span style=\"font-size:125%\">a</span><span style=\"font-size:225%\">b</span>"
              "<span style=\"font-size:125%\">c</span>d");
}

}  // namespace
}  // namespace orvak::server
