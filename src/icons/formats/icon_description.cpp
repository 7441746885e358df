#include "icons/formats/icon_description.h"

#include <algorithm>
#include <vector>

#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kBeginLine = "# BEGIN QXI";
constexpr std::string_view kEndLine = "# END QXI";
constexpr std::string_view kDigits = "0123456789";

/// A text may reshape its states again and again; this bounds the time that it can waste.
constexpr int64_t kMostFramesVisited = 8 * kMaxIconFrames;

std::string Quoted(std::string_view name) {
    std::string text = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') text += '\\';
        // The text is split at line feeds before anything is unquoted.
        text += c == '\n' ? ' ' : c;
    }
    return text + '"';
}

std::string DelayText(float delay) {
    std::string text = StrFormat("%f", double{delay});
    if (text.find('.') == std::string::npos) return text;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) text.pop_back();
    return text;
}

void DescribeState(std::string& text, const QXGraphic& state) {
    text += StrCat("state = ", Quoted(state.name), "\n");
    StrAppendFormat(text, "\tdirs = %d\n\tframes = %d\n", state.DirCount(), state.FrameCount());
    if (state.FrameCount() > 1 && state.DirCount() > 0) {
        for (int frame = 0; frame < state.FrameCount(); ++frame) {
            text += StrCat(frame == 0 ? "\tdelay = " : ",", DelayText(state.At(frame, 0).delay));
        }
        text += '\n';
    }
    if (state.loop != 0) StrAppendFormat(text, "\tloop = %d\n", state.loop);
    if (state.flags.Has(StateFlag::kRewind)) text += "\trewind = 1\n";
    if (state.IsMoving()) text += "\tmovement = 1\n";
    int number = 0;
    for (const QXFrame& frame : state.Frames()) {
        ++number;
        if (frame.Hotspot() < 0 || frame.Hotspot() >= std::ssize(frame.Bits().Pixels())) continue;
        const int width = frame.Bits().Width();
        StrAppendFormat(text, "\thotspot = %d,%d,%d\n", frame.Hotspot() % width, frame.Hotspot() / width, number);
    }
}

/// Keys are compared by their letters and digits, in any case.
std::string Keyword(std::string_view text) {
    std::string keyword = AsciiLowered(text);
    std::erase_if(keyword, [](char c) { return !IsAsciiAlnum(c); });
    return keyword;
}

/// Every number that starts with a digit; all else, signs included, only separates them.
template <typename Parse>
auto NumbersIn(std::string_view text, Parse parse) {
    std::vector<decltype(parse(text).value)> numbers;
    for (ConsumeUntil(text, kDigits); !text.empty(); ConsumeUntil(text, kDigits)) {
        const auto number = parse(text);
        numbers.push_back(number.value);
        text.remove_prefix(std::max<size_t>(number.length, 1));
    }
    return numbers;
}

std::string Unquoted(std::string_view value) {
    std::string name;
    for (size_t at = std::min(value.find('"'), value.size()) + 1; at < value.size(); ++at) {
        if (value[at] == '"') return name;
        if (value[at] == '\\' && at + 1 < value.size()) ++at;
        name += value[at];
    }
    return std::string(TrimSpace(value));
}

class DescriptionParser {
public:
    explicit DescriptionParser(QXIcon& icon) : icon(icon) {}

    bool Parse(std::span<const std::string_view> lines);

private:
    void Apply(std::string_view key, std::string_view value);
    void ApplyToState(QXGraphic& state, std::string_view key, std::string_view value);
    void AddState(std::string_view value);
    void Resize(QXGraphic& state, int dirs, int frames);
    void SetDelays(QXGraphic& state, std::string_view value);
    void SetHotspot(QXGraphic& state, std::string_view value) const;
    bool IsTooLarge() const { return frameCount > kMaxIconFrames || framesVisited > kMostFramesVisited; }

    QXIcon& icon;
    std::vector<QXGraphic> states;
    const PixBitsShared blank;
    bool hasState = false;
    int64_t frameCount = 0;
    int64_t framesVisited = 0;
};

bool DescriptionParser::Parse(std::span<const std::string_view> lines) {
    const std::string end = Keyword(kEndLine);
    for (const std::string_view line : lines) {
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos && Keyword(line) == end) break;
        if (equals != std::string_view::npos) Apply(Keyword(line.substr(0, equals)), line.substr(equals + 1));
        if (IsTooLarge() || !FitsInIcon(icon.width, icon.height)) return false;
    }
    icon.SetStates(std::move(states));
    return true;
}

void DescriptionParser::Apply(std::string_view key, std::string_view value) {
    if (key == "state") {
        AddState(value);
    } else if (key == "width" || key == "height") {
        if (const int size = ParseInt32(value).value; size > 0) (key == "width" ? icon.width : icon.height) = size;
    } else if (hasState) {
        ApplyToState(states.back(), key, value);
    }
}

void DescriptionParser::ApplyToState(QXGraphic& state, std::string_view key, std::string_view value) {
    const int number = ParseInt32(value).value;
    if (key == "dirs") return Resize(state, number, state.FrameCount());
    if (key == "frames") return Resize(state, state.DirCount(), number);
    if (key == "delay") return SetDelays(state, value);
    if (key == "rewind") return state.flags.Set(StateFlag::kRewind, number != 0);
    if (key == "movement") return state.flags.Set(StateFlag::kMovement, number != 0);
    if (key == "hotspot") return SetHotspot(state, value);
    if (key == "loop") state.loop = number;
}

void DescriptionParser::AddState(std::string_view value) {
    hasState = getMaxGraphics() == 0 || std::ssize(states) < getMaxGraphics();
    if (!hasState) return;
    states.emplace_back(1, 1, StateFlags(), 0, blank).name = Unquoted(value);
    ++frameCount;
}

void DescriptionParser::Resize(QXGraphic& state, int dirs, int frames) {
    if (dirs <= 0 || frames <= 0) return;
    frameCount += int64_t{dirs} * frames - state.CellCount();
    framesVisited += int64_t{dirs} * frames;
    if (!IsTooLarge()) state.resize(dirs, frames, true, blank);
}

void DescriptionParser::SetDelays(QXGraphic& state, std::string_view value) {
    const std::vector<double> delays = NumbersIn(value, ParseDouble);
    if (delays.empty()) return;
    framesVisited += state.CellCount();
    for (QXFrame& frame : state.Frames()) {
        frame.delay =
            static_cast<float>(delays[frame.frame < std::ssize(delays) ? static_cast<size_t>(frame.frame) : 0]);
    }
}

void DescriptionParser::SetHotspot(QXGraphic& state, std::string_view value) const {
    const std::vector<int> numbers = NumbersIn(value, [](std::string_view text) { return ParseInt32(text); });
    if (numbers.size() != 3) return;
    const int x = numbers[0];
    const int y = numbers[1];
    const int frame = numbers[2];
    if (x < 0 || x >= icon.tileWidth() || y < 0 || y >= icon.tileHeight() || frame < 1 || frame > state.CellCount())
        return;
    state.Frames()[static_cast<size_t>(frame) - 1].SetHotspot(y * icon.tileWidth() + x);
}

}  // namespace

std::string WriteIconDescription(const QXIcon& icon) {
    std::string text = StrCat(kBeginLine, "\nversion = 4.0\n");
    StrAppendFormat(text, "\twidth = %d\n\theight = %d\n", icon.width, icon.height);
    for (int state = 0; state < icon.StateCount(); state += icon.TileStateCount() + 1)
        DescribeState(text, icon.State(state));
    return StrCat(text, kEndLine, "\n");
}

bool ParseIconDescription(std::string_view text, QXIcon& icon) {
    const std::vector<std::string_view> lines = SplitText(text, '\n');
    const auto begin = std::ranges::find(lines, Keyword(kBeginLine), Keyword);
    if (begin == lines.end()) return true;
    icon.type = IconType::kNative;
    return DescriptionParser(icon).Parse({begin + 1, lines.end()});
}

}  // namespace orvak
