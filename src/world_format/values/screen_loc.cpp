/*
 * Parses the text of a screen location, such as "map:NORTH-1,5:16 to 8,8", into an optional
 * element name and one or two points. ParseLocation takes the name, then ParseScreenPoint reads
 * each point as one or two parts, and each part is a number or word followed by offsets. An axis
 * whose tile is kUnset has not been given yet, and this decides where the next part goes. The
 * parser consumes the caller's string view as it proceeds, so what is left afterwards is the text
 * it did not use. The rules supply the tile bounds and icon size, and switch CENTER and "%" on or
 * off.
 */
#include "world_format/values/screen_loc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr std::string_view kWordEnds = " ,)+-:";

/// One coordinate of a point, so that x and y share their code.
struct Axis {
    // Pointers to members: point.*axis.tile is point.x for kX and point.y for kY.
    int16_t ScreenPoint::*tile;
    int16_t ScreenPoint::*pixel;
    float ScreenPoint::*fraction;
    ScreenPointFlag centerFlag;
    ScreenPointFlag fractionFlag;
    int16_t ScreenLocRules::*low;
    int16_t ScreenLocRules::*high;
    int ScreenLocRules::*tileSize;
};

constexpr Axis kX{&ScreenPoint::x,           &ScreenPoint::pixelX,        &ScreenPoint::fractionX,
                  ScreenPointFlag::kCenterX, ScreenPointFlag::kFractionX, &ScreenLocRules::lowX,
                  &ScreenLocRules::highX,    &ScreenLocRules::iconWidth};
constexpr Axis kY{&ScreenPoint::y,           &ScreenPoint::pixelY,        &ScreenPoint::fractionY,
                  ScreenPointFlag::kCenterY, ScreenPointFlag::kFractionY, &ScreenLocRules::lowY,
                  &ScreenLocRules::highY,    &ScreenLocRules::iconHeight};

/// Where a word puts one coordinate: on the view's first or last tile, or at the edge of what is on screen.
enum class Side { kNone, kLowTile, kHighTile, kLowEdge, kHighEdge };

struct SideWord {
    std::string_view word;
    Side x;
    Side y;
};

// Words match whole and in capitals only, so the order of the entries does not matter.
constexpr SideWord kSideWords[] = {
    {"NORTH", Side::kNone, Side::kHighTile},
    {"SOUTH", Side::kNone, Side::kLowTile},
    {"WEST", Side::kLowTile, Side::kNone},
    {"EAST", Side::kHighTile, Side::kNone},
    {"NORTHEAST", Side::kHighTile, Side::kHighTile},
    {"NORTHWEST", Side::kLowTile, Side::kHighTile},
    {"SOUTHEAST", Side::kHighTile, Side::kLowTile},
    {"SOUTHWEST", Side::kLowTile, Side::kLowTile},
    {"TOP", Side::kNone, Side::kHighEdge},
    {"BOTTOM", Side::kNone, Side::kLowEdge},
    {"LEFT", Side::kLowEdge, Side::kNone},
    {"RIGHT", Side::kHighEdge, Side::kNone},
    {"TOPRIGHT", Side::kHighEdge, Side::kHighEdge},
    {"TOPLEFT", Side::kLowEdge, Side::kHighEdge},
    {"BOTTOMRIGHT", Side::kHighEdge, Side::kLowEdge},
    {"BOTTOMLEFT", Side::kLowEdge, Side::kLowEdge},
};

int16_t Truncate(double number) {
    // Clamps first, because converting a double that is out of range for int16_t is undefined.
    // 40000 becomes 32767, and 2.9 becomes 2.
    return static_cast<int16_t>(std::clamp<double>(number, INT16_MIN, INT16_MAX));
}

class ScreenLocParser {
public:
    ScreenLocParser(const ScreenLocRules& rules, std::string_view& text) : rules(rules), text(text) {}

    // Returns the number of points read, or 0 on failure, when part of the text may already be
    // consumed. With a single point, second is a copy of first, so the result can be used as a
    // range either way.
    int ParseLocation(ScreenLoc& result) {
        result = {};
        Unset(result.first);
        Unset(result.second);
        SkipSpace();
        result.element = TakeElementName();
        if (text.empty() || !ParseScreenPoint(result.first)) return 0;
        result.second = result.first;

        SkipSpace();
        if (!Skip("to ")) return 1;
        Unset(result.second);
        return ParseScreenPoint(result.second) ? 2 : 0;
    }

private:
    static void Unset(ScreenPoint& point) {
        point.x = point.y = ScreenPoint::kUnset;
        point.flags = {};
    }
    static bool IsSet(const ScreenPoint& point, const Axis& axis) { return point.*axis.tile != ScreenPoint::kUnset; }

    // With nothing but white space left the search gives npos, and the minimum then removes all of
    // the text.
    void SkipSpace() { text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size())); }
    bool NextIsOneOf(std::string_view characters) const {
        return !text.empty() && characters.find(text.front()) != characters.npos;
    }
    bool Skip(std::string_view expected) {
        if (!text.starts_with(expected)) return false;
        text.remove_prefix(expected.size());
        return true;
    }

    /// A decimal number with an optional sign.
    template <typename Number>
    std::optional<Number> TakeNumber() {
        const std::string_view start = text;
        SkipSpace();
        const bool negative = Skip("-");
        if (!negative) Skip("+");
        Number number{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The first character after the sign is checked because from_chars would also accept
        // "inf", "nan" or a second minus. On failure the white space and sign are given back too.
        if (!NextIsOneOf("0123456789.") || error != std::errc{}) {
            text = start;
            return std::nullopt;
        }
        text.remove_prefix(end - text.data());
        return negative ? -number : number;
    }

    std::string_view TakeElementName() {
        const size_t colon = text.find(':');
        // Finding a colon proves that the text is not empty, so front() may be called.
        if (colon == text.npos || !(IsAsciiAlpha(text.front()) || text.front() == '_')) return {};
        std::string_view name = text.substr(0, colon);

        std::string_view attempt = name;
        ScreenPoint point;
        Unset(point);
        // A colon also starts a pixel offset, so the part before it is first tried as a
        // coordinate, on a copy of the view. "EAST-1:16" parses and yields no name; "map:1,1" does
        // not, and yields "map". Without the extended rules CENTER is no known word, so "CENTER:5"
        // does name an element.
        if (ScreenLocParser(rules, attempt).ParseScreenPart(point)) return {};

        text.remove_prefix(colon + 1);
        SkipSpace();
        return name.substr(0, name.find_last_not_of(kWhiteSpace) + 1);
    }

    bool ParseScreenPoint(ScreenPoint& point) {
        SkipSpace();
        const bool bracketed = Skip("(");
        if (!ParseScreenPart(point)) return false;
        // A word such as NORTHEAST, or CENTER alone, fills both axes and needs no second part.
        // White space before the comma or bracket is already gone, since ParseScreenPart skips it
        // at its end.
        if (!IsSet(point, kX) || !IsSet(point, kY)) {
            if (!Skip(",") || !ParseScreenPart(point)) return false;
        }
        return !bracketed || Skip(")");
    }

    /// A number or a word with the offsets after it, and the white space after those.
    bool ParseScreenPart(ScreenPoint& point) {
        SkipSpace();
        // Numbers fill x first, but "NORTH,5" also works: NORTH has set only y, so the 5 goes to
        // x.
        const Axis* axis = IsSet(point, kX) ? &kY : &kX;
        if (const auto number = TakeNumber<double>()) {
            // Replaces the unset marker before anything is added to it. "50%" becomes tile 1 with
            // a fraction of 0.5, while "3" starts from 0 and becomes tile 3.
            point.*axis->tile = rules.extended && text.starts_with('%') ? 1 : 0;
            AddTiles(point, *axis, *number, 1);
        } else if (axis = ParseWord(point); !axis) {
            return false;
        }
        for (SkipSpace(); NextIsOneOf(":+-"); SkipSpace()) {
            if (!ParseOffset(point, *axis)) return false;
        }
        return true;
    }

    /// Returns the axis to which offsets after the word belong; null when it is no word of ours.
    const Axis* ParseWord(ScreenPoint& point) {
        const std::string_view word = text.substr(0, text.find_first_of(kWordEnds));
        text.remove_prefix(word.size());
        if (word == "CENTER" && rules.extended) return PlaceAtCenter(point);

        const auto* entry = std::ranges::find(kSideWords, word, &SideWord::word);
        if (entry == std::end(kSideWords)) return nullptr;
        PlaceAtSide(point, kX, entry->x);
        PlaceAtSide(point, kY, entry->y);
        // Corner words give x, so "NORTHEAST-1" moves one tile to the left, whereas "NORTH-1"
        // changes y.
        return entry->x != Side::kNone ? &kX : &kY;
    }

    void PlaceAtSide(ScreenPoint& point, const Axis& axis, Side side) const {
        switch (side) {
            case Side::kNone: break;
            case Side::kLowTile: point.*axis.tile = rules.*axis.low; break;
            case Side::kHighTile: point.*axis.tile = rules.*axis.high; break;
            // The high edge is the low edge plus a fraction of 1, hence the fall through to the
            // shared tile and flag.
            case Side::kHighEdge: point.*axis.fraction = 1; [[fallthrough]];
            case Side::kLowEdge:
                point.*axis.tile = 1;
                point.flags.Set(axis.fractionFlag);
                break;
        }
    }

    /// CENTER alone is a whole point. With more after it, it is one coordinate.
    const Axis* PlaceAtCenter(ScreenPoint& point) {
        if (IsSet(point, kX)) return Center(point, kY);
        SkipSpace();
        // In "CENTER,5" the comma shows that y is still to come, so only x is centred. In "CENTER"
        // or "(CENTER)" both are.
        if (!IsSet(point, kY) && !NextIsOneOf(",:+-")) Center(point, kY);
        return Center(point, kX);
    }

    const Axis* Center(ScreenPoint& point, const Axis& axis) const {
        if (IsSet(point, axis)) return &axis;
        // If not anchored, the tile counts from the centre, marked by the flag: "CENTER-1:8" gives
        // tile -1 and pixel 8. If anchored, the centre is the low tile plus a fraction of one
        // half.
        point.*axis.tile = rules.anchored ? rules.*axis.low : int16_t{0};
        point.flags.Set(rules.anchored ? axis.fractionFlag : axis.centerFlag);
        if (rules.anchored) point.*axis.fraction += 0.5f;
        return &axis;
    }

    bool ParseOffset(ScreenPoint& point, const Axis& axis) {
        if (Skip(":")) {
            // A colon without a number adds nothing and is no error. The sum is made in 64 bits,
            // so a large offset cannot overflow before it is clamped.
            point.*axis.pixel = Truncate(int64_t{point.*axis.pixel} + TakeNumber<int>().value_or(0));
            return true;
        }
        int sign = 1;
        // In a run of signs the last one counts, so "+-2" subtracts 2. A sign with no number after
        // it fails the whole location.
        for (; NextIsOneOf("+-"); text.remove_prefix(1)) sign = text.front() == '-' ? -1 : 1;
        const auto number = TakeNumber<double>();
        if (number) AddTiles(point, axis, *number, sign);
        return number.has_value();
    }

    /// Adds so many tiles, the fraction of one as pixels; or, before "%", so many hundredths of the view.
    void AddTiles(ScreenPoint& point, const Axis& axis, double number, int sign) {
        if (rules.extended && Skip("%")) {
            point.*axis.fraction += static_cast<float>(sign * number / 100);
            return;
        }
        double whole = 0;
        const double fraction = std::modf(number, &whole);
        point.*axis.tile = Truncate(point.*axis.tile + sign * whole);
        // The half is added before the sign is applied, so both directions round alike: with tiles
        // of 32, "+1.3" adds 1 tile and 10 pixels (9.6 + 0.5, cut to 10), and "-1.3" takes away
        // the same.
        point.*axis.pixel = Truncate(point.*axis.pixel + std::trunc(sign * (rules.*axis.tileSize * fraction + 0.5)));
    }

    const ScreenLocRules& rules;
    std::string_view& text;
};

}  // namespace

int ParseScreenLoc(const ScreenLocRules& rules, std::string_view& text, ScreenLoc& result) {
    return ScreenLocParser(rules, text).ParseLocation(result);
}

}  // namespace orvak
