#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/containers/flags.h"
#include "utils/markup/col_rgba.h"

// A map in text mode draws each thing as one character. A text of several plays them in a loop, each for as many ticks
// as it is repeated. All of this belongs to the thread that drives the client.

namespace orvak {

enum class TmovieFlag : uint8_t {
    kBold = 1,
    kItalic = 2,
    kUnderline = 4,
    kOverstrike = 8,
    kBlink = 16,
    kHasBackground = 32,
};

/// One character cell: a frame of a movie, or what the things on one tile add up to.
struct TmovieFrame {
    static constexpr char32_t kEmpty = 255;

    char32_t codePoint = kEmpty;
    uint8_t duration = 1;  ///< In ticks.
    Flags<TmovieFlag> flags;
    ColRGBA foreground{192, 192, 192, ColRGBA::kOpaque};
    ColRGBA background;
    float layer = -1;
    float backgroundLayer = -1;
};

/// The character and the background each go by their own layer.
void OverlayTmovieFrame(const TmovieFrame& source, TmovieFrame& destination);

/// Whether they look the same. Either may be null.
bool TmovieFramesEqual(const TmovieFrame* a, const TmovieFrame* b);

class TextMovie {
public:
    explicit TextMovie(std::string_view text);

    const std::vector<TmovieFrame>& Frames() const { return frames; }
    /// Null for a movie without frames.
    const TmovieFrame* CurrentFrame() const { return frames.empty() ? nullptr : &frames[current]; }
    /// Lets a tick pass, and returns whether another frame shows.
    bool Step();

private:
    std::vector<TmovieFrame> frames;
    uint16_t current = 0;
    uint8_t ticksShown = 0;
};

/// One movie for each text that is in use, so that things which look alike also move alike.
class TextMovieCache {
public:
    /// The movie stays for as long as somebody holds it.
    std::shared_ptr<const TextMovie> Get(std::string_view text);
    /// Null when nobody holds it.
    std::shared_ptr<const TextMovie> Find(std::string_view text) const;
    /// Steps every movie, and returns whether any shows another frame.
    bool Step();

private:
    std::unordered_map<std::string, std::weak_ptr<TextMovie>> movies;
};

}  // namespace orvak
