#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/markup/text_printer.h"

namespace orvak::server {

/// Renders marked-up text for a terminal: ANSI styles and colours, words wrapped at the window's width, lines indented
/// and aligned, and the addresses of links in brackets.
class TelnetTextPrinter final : public QXTextPrinter {
public:
    static constexpr int kDefaultWidth = 80;

    TelnetTextPrinter();

    /// What has been rendered since `ClearOutput`. Its lines end with a line feed alone.
    const std::string& GetOutput() const { return output; }
    void ClearOutput();

    /// 0 stands for the default.
    void SetWindowWidth(uint16_t width);
    int WindowWidth() const { return windowWidth; }

private:
    void Puts(std::string_view text) override;
    void PutSpace(std::string_view space) override;
    void PutUrlImage(const InlineImage& image) override;
    void Beep() override { Append("\a"); }
    void HLine() override { Puts("---------"); }

    void SetBold(bool on) override { output += on ? "\x1B[1m" : "\x1B[22m"; }
    void SetItalic(bool on) override { SetBold(on); }
    void SetUnderline(bool on) override { output += on ? "\x1B[4m" : "\x1B[24m"; }
    void SetBlink(bool on) override { output += on ? "\x1B[5m" : "\x1B[25m"; }
    void SetStrike(bool on) override { SetBlink(on); }

    void SetLinkStart(std::string_view address, std::string_view title, const LinkColors& colors) override;
    void SetLinkEnd() override;
    bool ShowsHostOfLink(std::string_view address);

    void SetColor(ColRGBA color) override;
    void ResetColor(ColRGBA color) override { SetColor(color); }
    void SetBgColor(ColRGBA color) override;
    void ResetBgColor(ColRGBA color) override { SetBgColor(color); }
    void SetCanvasColor(ColRGBA color) override;

    void SetAlignment(AlignmentEnum newAlignment) override;
    void SetMargins(TextMargins pixels) override;

    int WrapWidth() const;
    void Append(std::string_view text);
    void PutWord(std::string_view word);
    void PutColorCode(int code);
    void NewLine();
    void AlignCurrentLine();
    int Indentation(bool isFirstLine) const;

    std::string output;
    size_t lineStart = 0;
    int lineLength = 0;  ///< Without the escape sequences.

    int windowWidth = kDefaultWidth;
    AlignmentEnum alignment = AlignmentEnum::kLeft;
    TextMargins margins;  ///< In columns.
    bool isParagraphStart = true;
    bool hasJustWrapped = false;  ///< So a space that follows is dropped.
    bool hasUsedColor = false;
    std::string linkAddress;

    static constexpr size_t kHostSearchBytesPerByte = 8;
    size_t hostSearchBytes = 0;  ///< Read by the searches for links' hosts since the output was last cleared.
};

}  // namespace orvak::server
