/*
 * Keeps the current style and tells the output of changes. `Apply` swaps an element's values into
 * the current style, which leaves the outer values in the `StyleChange`, and `Restore` swaps them
 * back. Changes must therefore be restored in the reverse of the order in which they were applied,
 * each of them once. The flags link the two calls: `Apply` clears some that changed nothing, and
 * `Restore` goes by those that are left.
 */
#include "utils/markup/text_style.h"

#include <algorithm>
#include <utility>

namespace orvak {
namespace {

using enum StyleField;
using Style = HtmlStyleRecord;

// Entry n - 1 holds the points of size n. The values must ascend, since `FontSizeToIndex` stops at
// the first step that is too high.
constexpr int kFontSizeTable[] = {8, 10, 12, 18, 24, 36, 48, 72};
constexpr int kFontIndexCount = std::size(kFontSizeTable);

/// Trades fields between the current style and an element's change.
struct Exchange {
    /// Returns whether they differed.
    bool Swap(auto member) {
        if (current.*member == change.style.*member) return false;
        std::swap(current.*member, change.style.*member);
        return true;
    }

    /// A field that is set to what it was already has nothing to restore.
    void Begin(StyleField field, auto member, auto send, bool force) {
        const bool changed = change.fields.Has(field) && Swap(member);
        if (changed || force) (output.*send)(current.*member);
        // Under force the flag stays even for an equal value, so `Restore` sends that field again
        // at the end.
        if (!changed && !force) change.fields.Clear(field);
    }

    // Unlike `Begin` it leaves the flag alone, so `Restore` sends the field even if nothing
    // changed here.
    void SendIfChanged(StyleField field, auto member, auto send) {
        if (change.fields.Has(field) && Swap(member)) (output.*send)(current.*member);
    }

    // The flag alone decides about sending; whether the swap changed anything does not matter.
    void SendIfSet(StyleField field, auto member, auto send) {
        if (!change.fields.Has(field)) return;
        Swap(member);
        (output.*send)(current.*member);
    }

    // The box has no flags and is swapped for every element. A change must therefore carry the
    // surrounding margins, height and width where the element sets none of its own.
    void SwapBox() {
        if (Swap(&Style::margins)) output.SetMargins(current.margins);
        Swap(&Style::height);
        Swap(&Style::width);
    }

    void SwapEffects() {
        SendIfSet(kShadow, &Style::shadow, &TextOutput::SetTextShadow);
        SendIfSet(kOutline, &Style::outline, &TextOutput::SetTextOutline);
        SendIfSet(kLineHeight, &Style::lineHeight, &TextOutput::SetLineHeight);
    }

    Style& current;
    StyleChange& change;
    TextOutput& output;
};

}  // namespace

void TextStyle::Apply(StyleChange& change, bool force) {
    Exchange exchange{current, change, output};
    // The test of the field comes first, so only an element that sets a background or canvas uses
    // up the flag. One that sets both spends it on the background, which is asked first.
    const auto takeBackgroundForce = [&](StyleField field) {
        return change.fields.Has(field) && std::exchange(forcesBackground, false);
    };

    exchange.Begin(kColor, &Style::color, &TextOutput::SetColor, force);
    exchange.Begin(kBackground, &Style::background, &TextOutput::SetBgColor, takeBackgroundForce(kBackground) || force);
    if (change.fields.Has(kCanvas)) {
        exchange.Begin(kCanvas, &Style::canvas, &TextOutput::SetCanvasColor, takeBackgroundForce(kCanvas) || force);
    }
    // Also serves an element that sets no canvas, which the check above passes over.
    if (force) output.SetCanvasColor(current.canvas);
    exchange.Begin(kFont, &Style::font, &TextOutput::SetFont, force);
    exchange.Begin(kSize, &Style::size, &TextOutput::SetSize, force);
    exchange.Begin(kStrike, &Style::strike, &TextOutput::SetStrike, force);
    exchange.Begin(kBlink, &Style::blink, &TextOutput::SetBlink, force);
    exchange.Begin(kUnderline, &Style::underline, &TextOutput::SetUnderline, force);
    exchange.Begin(kItalic, &Style::italic, &TextOutput::SetItalic, force);
    exchange.Begin(kBold, &Style::bold, &TextOutput::SetBold, force);
    exchange.SendIfChanged(kAlignment, &Style::alignment, &TextOutput::SetAlignment);
    exchange.SendIfChanged(kVertAlignment, &Style::vertAlignment, &TextOutput::SetVertAlignment);
    exchange.SendIfChanged(kWhitespace, &Style::whitespace, &TextOutput::SetWhitespaceMode);
    exchange.SwapBox();
    exchange.SwapEffects();
}

/// The canvas keeps the colour that it was given.
void TextStyle::Restore(StyleChange& change) {
    Exchange exchange{current, change, output};
    exchange.SwapBox();
    exchange.SendIfSet(kVertAlignment, &Style::vertAlignment, &TextOutput::SetVertAlignment);
    exchange.SendIfSet(kAlignment, &Style::alignment, &TextOutput::SetAlignment);
    exchange.SendIfSet(kWhitespace, &Style::whitespace, &TextOutput::SetWhitespaceMode);
    // From here to the colour, the order is the reverse of that in `Apply`, so an output that
    // writes nested tags can close them from the inside out.
    exchange.SendIfSet(kBold, &Style::bold, &TextOutput::SetBold);
    exchange.SendIfSet(kItalic, &Style::italic, &TextOutput::SetItalic);
    exchange.SendIfSet(kUnderline, &Style::underline, &TextOutput::SetUnderline);
    exchange.SendIfSet(kBlink, &Style::blink, &TextOutput::SetBlink);
    exchange.SendIfSet(kStrike, &Style::strike, &TextOutput::SetStrike);
    exchange.SendIfSet(kSize, &Style::size, &TextOutput::ResetSize);
    exchange.SendIfSet(kFont, &Style::font, &TextOutput::ResetFont);
    exchange.SendIfSet(kBackground, &Style::background, &TextOutput::ResetBgColor);
    exchange.SendIfSet(kColor, &Style::color, &TextOutput::ResetColor);
    exchange.SwapEffects();
}

// A size goes to the next index once it reaches the midpoint between two entries. For 12 points
// the midpoints 9 and 11 are reached and 15 is not, which gives 3. Anything below 9 gives 1, and
// anything from 60 up gives 8.
int FontSizeToIndex(int points) {
    int index = 1;
    while (index < kFontIndexCount && (kFontSizeTable[index - 1] + kFontSizeTable[index]) / 2 <= points) ++index;
    return index;
}

// An index out of range takes the nearest end: 0 gives 8 points and 20 gives 72.
int FontIndexToSize(int index) {
    return kFontSizeTable[std::clamp(index, 1, kFontIndexCount) - 1];
}

}  // namespace orvak
