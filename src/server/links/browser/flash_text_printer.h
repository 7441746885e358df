#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/markup/text_printer.h"

namespace orvak::server {

/// Turns the world's marked-up text into an HTML fragment for a browser. Elements open only when text follows them,
/// and closing one closes those inside it and opens them again before the next text, so the fragment nests properly
/// whatever order the markup switches styles in. One printer serves one browser link.
class FlashTextPrinter final : public QXTextPrinter {
public:
    /// What a style sheet that the printer is given is kept as, while the link reads scripts or skins.
    enum class SheetMode : uint8_t { kNone = 0, kScript = 1, kSkin = 2 };

    struct Attribute {
        std::string name;
        std::optional<std::string> value;
        std::vector<std::pair<std::string, std::string>> properties;  ///< Of "style" only.
    };
    struct Element {
        std::string name;
        std::vector<Attribute> attributes;
    };

    FlashTextPrinter();
    ~FlashTextPrinter() override;

    void SetSheetMode(SheetMode mode) { sheetMode = mode; }
    const std::string& ScriptSheet() const { return scriptSheet; }
    const std::string& SkinSheet() const { return skinSheet; }

    /// Forgets all elements and the output.
    void Reset();
    /// The HTML since `Reset`, with its open elements closed (they open again before more text).
    std::string TakeHtml();

private:
    void Puts(std::string_view text) override;
    void PutSpace(std::string_view space) override;
    void PutUrlImage(const InlineImage& image) override;
    void HLine() override;
    void SetBold(bool on) override { SetElement("b", on); }
    void SetItalic(bool on) override { SetElement("i", on); }
    void SetStrike(bool on) override { SetElement("strike", on); }
    void SetUnderline(bool on) override { SetElement("u", on); }
    void SetBlink(bool on) override { SetElement("blink", on); }
    void SetLinkStart(std::string_view address, std::string_view title, const LinkColors& colors) override;
    void SetLinkEnd() override { SetElement("a", false); }
    void SetFont(std::string_view family) override;
    void ResetFont(std::string_view family) override { SetFont(family); }
    void SetSize(int points) override;
    void ResetSize(int points) override;
    void SetColor(ColRGBA color) override;
    void ResetColor(ColRGBA color) override;
    void SetBgColor(ColRGBA color) override;
    void ResetBgColor(ColRGBA color) override;
    void SetAlignment(AlignmentEnum alignment) override;
    void SetVertAlignment(VertAlignmentEnum alignment) override;
    void SetTextShadow(TextShadow shadow) override;
    void DefaultStyleSheetChanged(std::string_view sheet) override;
    bool BodyTag(BodyPhase phase, bool isDefaultSheet) override;

    void OpenPending();
    /// Down to and with `last`; all when it is null.
    void CloseOpen(const Element* last = nullptr);
    void SetStyleProperty(std::string_view property, std::optional<std::string> value);
    void SetElement(std::string_view name, bool on);

    SheetMode sheetMode = SheetMode::kNone;
    std::string scriptSheet;
    std::string skinSheet;
    bool recordDefaults = false;
    int defaultSize = 8;
    std::optional<std::string> defaultFont;
    std::string html;
    std::vector<std::unique_ptr<Element>> pending;
    std::vector<std::unique_ptr<Element>> open;
};

}  // namespace orvak::server
