#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/markup/col_rgba.h"

namespace orvak {

enum class AlignmentEnum : uint8_t { kLeft, kCenter, kRight, kJustify };
enum class VertAlignmentEnum : uint8_t { kTop, kMiddle, kBottom };

struct TextMargins {
    int indent = 0;
    int left = 0;
    int right = 0;

    bool operator==(const TextMargins&) const = default;
};

struct WhitespaceMode {
    bool wraps = true;
    bool keepsNewlines = false;
    bool keepsSpaces = false;

    bool operator==(const WhitespaceMode&) const = default;
};

struct TextShadow {
    float x = 0;
    float y = 0;
    float blur = 0;
    ColRGBA color;

    bool operator==(const TextShadow&) const = default;
};

struct TextOutline {
    static constexpr int kSharp = 1;
    static constexpr int kSquare = 2;

    float width = 1;
    ColRGBA color;
    int style = 0;  ///< Of the bits above.

    bool operator==(const TextOutline&) const = default;
};

struct LinkColors {
    ColRGBA link;
    ColRGBA visited;
    ColRGBA active;
    ColRGBA hover;
};

struct InlineImage {
    std::string_view source;
    int width = 0;
    int height = 0;
    std::string_view alternative;
    VertAlignmentEnum alignment = VertAlignmentEnum::kBottom;
    std::string_view iconState;
    int directionIndex = 0;
    int frame = 0;  ///< From 0.
};

/// The four moments around a BODY element.
enum class BodyPhase : uint8_t { kBeforeStart, kAfterStart, kBeforeEnd, kAfterEnd };

/// What marked-up text comes down to. An output form overrides what it can show. A style is sent only when it changes;
/// the `Reset` forms say that an element has ended and the earlier value holds again. Texts last only for the call.
class TextOutput {
public:
    virtual ~TextOutput() = default;

    virtual void Puts(std::string_view /*text*/) {}
    /// White space that the markup stands for, at which a line may be wrapped.
    virtual void PutSpace(std::string_view space) { Puts(space); }
    virtual void PutUrlImage(const InlineImage&) {}
    virtual void Beep() {}
    virtual void HLine() {}

    virtual void SetBold(bool) {}
    virtual void SetItalic(bool) {}
    virtual void SetStrike(bool) {}
    virtual void SetUnderline(bool) {}
    virtual void SetBlink(bool) {}

    virtual void SetLinkStart(std::string_view /*address*/, std::string_view /*title*/, const LinkColors&) {}
    virtual void SetLinkEnd() {}
    virtual void SetTitleStart() {}
    virtual void SetTitleEnd() {}

    virtual void SetFont(std::string_view /*family*/) {}
    virtual void ResetFont(std::string_view /*family*/) {}
    virtual void SetSize(int /*points*/) {}
    virtual void ResetSize(int /*points*/) {}
    virtual void SetColor(ColRGBA) {}
    virtual void ResetColor(ColRGBA) {}
    virtual void SetBgColor(ColRGBA) {}
    virtual void ResetBgColor(ColRGBA) {}
    /// Of the whole output area.
    virtual void SetCanvasColor(ColRGBA) {}

    virtual void SetAlignment(AlignmentEnum) {}
    virtual void SetVertAlignment(VertAlignmentEnum) {}
    virtual void SetMargins(TextMargins) {}
    virtual void SetWhitespaceMode(WhitespaceMode) {}
    virtual void SetTextShadow(TextShadow) {}
    virtual void SetTextOutline(TextOutline) {}
    virtual void SetLineHeight(float) {}

    virtual void DefaultStyleSheetChanged(std::string_view /*sheet*/) {}
    /// Answering true before the start has the colours, the font, the size and the switches sent, changed or not.
    virtual bool BodyTag(BodyPhase, bool /*isDefaultSheet*/) { return false; }
    /// Why the file that the markup names cannot be used; empty when it can.
    virtual std::string ValidateResourceFile(std::string_view /*path*/) { return {}; }
};

}  // namespace orvak
