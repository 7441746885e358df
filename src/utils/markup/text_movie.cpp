/*
 * Turns marked-up text into a sequence of timed character frames and plays it tick by tick.
 * TmovieMaker receives the printer's output and stamps each character with the current pen,
 * TextMovie steps through the resulting frames, and TextMovieCache shares one movie among all
 * users of the same text, which keeps them in step.
 */
#include "utils/markup/text_movie.h"

#include "utils/markup/text_printer.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

class TmovieMaker final : public QXTextPrinter {
public:
    explicit TmovieMaker(std::vector<TmovieFrame>& frames) : frames(frames) {
        SetPreformatting(true);
        SetDefaultColor(pen.foreground);
        SetDefaultCanvasColor(pen.background.WithAlpha(ColRGBA::kOpaque));
    }

private:
    void Puts(std::string_view text) override {
        // Only frames added by this call may merge, because the pen can change between calls. A
        // repeated character lengthens its frame until the duration is full, so "aab" gives a
        // longer "a" and then "b". The frame limit keeps every index within the 16 bits of
        // `current`.
        for (const size_t first = frames.size(); !text.empty() && frames.size() < UINT16_MAX;) {
            pen.codePoint = Utf8ReadChar(text);
            TmovieFrame* last = frames.size() > first ? &frames.back() : nullptr;
            if (last && last->codePoint == pen.codePoint && last->duration < UINT8_MAX) {
                ++last->duration;
            } else {
                frames.push_back(pen);
            }
        }
    }

    void SetBold(bool on) override { pen.flags.Set(TmovieFlag::kBold, on); }
    void SetItalic(bool on) override { pen.flags.Set(TmovieFlag::kItalic, on); }
    void SetUnderline(bool on) override { pen.flags.Set(TmovieFlag::kUnderline, on); }
    void SetStrike(bool on) override { pen.flags.Set(TmovieFlag::kOverstrike, on); }
    void SetBlink(bool on) override { pen.flags.Set(TmovieFlag::kBlink, on); }
    void SetColor(ColRGBA color) override { pen.foreground = color; }
    void ResetColor(ColRGBA color) override { SetColor(color); }
    void SetBgColor(ColRGBA color) override {
        pen.background = color;
        // The comparison ignores alpha, so black of any opacity counts as having no background.
        pen.flags.Set(TmovieFlag::kHasBackground, color.WithAlpha(0) != kTransparentBlack);
    }
    void ResetBgColor(ColRGBA color) override { SetBgColor(color); }
    void SetCanvasColor(ColRGBA color) override { SetBgColor(color); }

    std::vector<TmovieFrame>& frames;
    TmovieFrame pen;
};

}  // namespace

// Character and background have separate layers, so the source can win one and lose the other.
// Equal layers go to the source.
void OverlayTmovieFrame(const TmovieFrame& source, TmovieFrame& destination) {
    const bool coversCharacter = source.layer >= destination.layer || destination.codePoint == TmovieFrame::kEmpty;
    if (coversCharacter && source.codePoint != TmovieFrame::kEmpty) {
        destination.codePoint = source.codePoint;
        destination.foreground = source.foreground;
        destination.flags = source.flags;
        destination.layer = source.layer;
    }
    const bool coversBackground =
        source.backgroundLayer >= destination.backgroundLayer || !destination.flags.Has(TmovieFlag::kHasBackground);
    if (coversBackground && source.flags.Has(TmovieFlag::kHasBackground)) {
        destination.background = source.background;
        destination.backgroundLayer = source.backgroundLayer;
        destination.flags.Set(TmovieFlag::kHasBackground);
    }
}

// Two nulls are equal. Duration and layers are not compared.
bool TmovieFramesEqual(const TmovieFrame* a, const TmovieFrame* b) {
    if (!a || !b) return a == b;
    return a->codePoint == b->codePoint && a->foreground == b->foreground && a->background == b->background &&
           a->flags == b->flags;
}

TextMovie::TextMovie(std::string_view text) {
    if (text.empty()) return;
    const DecodedChar first = Utf8DecodeChar(text);
    // A lone character skips the markup parser and becomes a single frame with default styling.
    if (first.length == text.size()) {
        frames.push_back({first.codePoint});
    } else {
        TmovieMaker(frames).PrintText(text);
    }
}

bool TextMovie::Step() {
    // With a duration of 3, the third call moves on. Movies of fewer than two frames never change.
    if (frames.size() < 2 || ++ticksShown < frames[current].duration) return false;
    ticksShown = 0;
    current = static_cast<uint16_t>((current + 1u) % frames.size());
    return true;
}

// The cache holds only weak pointers, so a movie lives as long as some caller keeps it; an expired
// entry is replaced.
std::shared_ptr<const TextMovie> TextMovieCache::Get(std::string_view text) {
    if (auto known = Find(text)) return known;
    const auto movie = std::make_shared<TextMovie>(text);
    movies[std::string(text)] = movie;
    return movie;
}

std::shared_ptr<const TextMovie> TextMovieCache::Find(std::string_view text) const {
    const auto entry = movies.find(std::string(text));
    return entry == movies.end() ? nullptr : entry->second.lock();
}

bool TextMovieCache::Step() {
    // Expired entries must go first, because the loop uses the result of lock() without a null
    // check.
    std::erase_if(movies, [](const auto& entry) { return entry.second.expired(); });
    bool changed = false;
    for (const auto& [text, movie] : movies) changed |= movie.lock()->Step();
    return changed;
}

}  // namespace orvak
