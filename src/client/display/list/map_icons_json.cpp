/*
 * Turns a display list into one JSON object by a recursive walk. MapIconListToJson makes a
 * ListWriter, which writes the map's header members and then the top-level entries; Entry writes
 * one entry and calls Entries again for its child ranges, which are index ranges into the same
 * flat icon array. All output goes through one JsonText, whose single flag decides whether a comma
 * comes next, so members must be written in the order they should appear and every opened bracket
 * must be closed before the text is taken.
 */
#include "client/display/list/map_icons_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

#include "client/world/id_table.h"
#include "utils/markup/color_text.h"
#include "utils/strings/encoders/string_editor.h"
#include "world_format/values/value_tag.h"

namespace orvak::client {

namespace {

/// Bit i names the appearance flag of value 2 to the power i.
constexpr std::string_view kAppearanceFlagNames[] = {
    "LONG_GLIDE", "RESET_COLOR",  "RESET_ALPHA", "RESET_TRANSFORM", "NO_CLIENT_COLOR", "KEEP_TOGETHER",
    "KEEP_APART", "PLANE_MASTER", "TILE_BOUND",  "PIXEL_SCALE",     "PASS_MOUSE",      "TILE_MOVER",
};
// Indexed by the blend mode's number. Both callers skip modes below kFirstShownBlendMode, so the
// first two places only keep the later names at their index.
constexpr std::string_view kBlendModeNames[] = {
    "", "BLEND_OVERLAY", "BLEND_ADD", "BLEND_SUBTRACT", "BLEND_MULTIPLY", "BLEND_INSET_OVERLAY",
};
// Indexed by the numeric value of FilterKind, so a new name has to go at its kind's own number.
// Filter writes a null type for a kind past the end.
constexpr std::string_view kFilterTypeNames[] = {
    "",         "blur",  "outline",     "drop_shadow",  "motion_blur", "wave",  "ripple", "alpha",
    "displace", "color", "radial_blur", "angular_blur", "rays",        "layer", "bloom",
};
/// The appearance flags that the dump shows.
constexpr uint16_t kShownAppearanceFlags = kKeepTogether | kPlaneMaster | kPixelScale | kPassMouse;
/// Blend modes below this are the plain ones, which the dump leaves out.
constexpr uint8_t kFirstShownBlendMode = 2;
constexpr uint32_t kOpaqueAlpha = 255;
// Lies below kLargestShortReference, so FilterIcon must test for it before it looks at the range.
constexpr uint32_t kNoResource = 0xFFFF;
// The largest index that fits in 24 bits, which is six hex digits or the room left below a type
// byte.
constexpr uint32_t kLargestShortReference = 0xFFFFFF;
// Must move together with kMouseOpacityMask: Entry masks the flags first and then shifts by this
// much to get a plain number.
constexpr int kMouseOpacityShift = 12;

/// The type that an object's reference text gives its kind; 0 for kinds that have no reference text.
uint32_t ReferenceType(CidKind kind) {
    // The 0 of the default case is what makes Identity write a null id.
    switch (kind) {
        case CidKind::kMob: return 3;
        case CidKind::kObj: return 2;
        case CidKind::kArea: return 4;
        case CidKind::kTurfIndex: return 1;
        default: return 0;
    }
}

/// "[0x" with the type and an index of at least six hex digits (eight when it needs them), and "]".
std::string ReferenceText(uint32_t type, uint32_t index) {
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, index > kLargestShortReference ? "[0x%x%08x]" : "[0x%x%06x]", type, index);
    return {text, static_cast<size_t>(length)};
}

// Takes the bytes from the lowest to the highest: 0x80FF0000 gives 0, 0, 255 and 128.
ColRGBA UnpackColor(uint32_t color) {
    return {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16),
            static_cast<uint8_t>(color >> 24)};
}

/// Writes JSON objects and arrays, putting one comma between members.
class JsonText {
public:
    // Writes no comma of its own, so an object or array that is an array element needs Separate
    // before it, and one that is a member needs Name.
    void Open(char bracket) {
        text << bracket;
        first = true;
    }
    // Whatever was just closed is itself a member or element of the container around it, so the
    // next thing there takes a comma, even if the closed one was empty.
    void Close(char bracket) {
        text << bracket;
        first = false;
    }
    /// The name of a member whose value follows.
    JsonText& Name(std::string_view name) {
        Separate();
        text.AddJsonEncodedUtf8(name, {JsonOption::kQuoted, JsonOption::kStripCodes}) << ':';
        first = true;  // the value itself takes no comma
        return *this;
    }
    /// An element of an array, or a value after `Name`.
    void Separate() {
        // Reads the flag and clears it in one step, so the call after this one writes a comma.
        if (!std::exchange(first, false)) text << ',';
    }
    // The last argument is true when a member already stands before this one in the same
    // container.
    void Pair(std::string_view name, bool value) { text.AddJsonEncodedPair(name, value, !std::exchange(first, false)); }
    // Without this overload a string literal would be written as true: a pointer converts to bool
    // by a standard conversion, which wins over the conversion to string_view.
    void Pair(std::string_view name, const char* value) { Pair(name, std::string_view(value)); }
    void Pair(std::string_view name, std::string_view value) {
        text.AddJsonEncodedPair(name, value, !std::exchange(first, false));
    }
    void Pair(std::string_view name, std::integral auto value) {
        text.AddJsonEncodedPair(name, value, !std::exchange(first, false));
    }
    // Goes through Name so that Number finds the flag set, adds no comma after the colon, and
    // leaves the flag cleared for the next member.
    void Pair(std::string_view name, float value) {
        Name(name);
        Number(value);
    }
    void Null(std::string_view name) { Name(name).Raw("null"); }
    /// A value written as it stands.
    void Raw(std::string_view value) {
        Separate();
        text << value;
    }
    /// The shortest text that reads back as the same float, so that layers apart by the least step stay apart.
    /// JSON has no NaN or infinities: those are written as null.
    void Number(float value) {
        Separate();
        if (!std::isfinite(value)) {
            text << "null";
            return;
        }
        char digits[32];
        // to_chars writes no terminating zero, so the view has to end at the pointer it returns.
        // The shortest form of any float fits easily in 32 characters, which is why the error code
        // is not looked at.
        text << std::string_view(digits, std::to_chars(digits, std::end(digits), value).ptr);
    }
    void Quoted(std::string_view value) {
        Separate();
        text.AddJsonEncodedUtf8(value, {JsonOption::kQuoted, JsonOption::kStripCodes});
    }
    void Numbers(std::string_view name, std::span<const float> values) {
        Name(name).Open('[');
        for (const float value : values) Number(value);
        Close(']');
    }
    void Bounds(std::string_view name, const PixelBounds& bounds) {
        Name(name).Open('{');
        Pair("left", bounds.x0);
        Pair("top", bounds.y0);
        Pair("right", bounds.x1);
        Pair("bottom", bounds.y1);
        Close('}');
    }
    std::string Take() { return text.DetachStr(); }

private:
    StringEditor text;
    // True when the next thing written takes no comma: at the start, after an opening bracket and
    // after a member's name. One flag serves any depth of nesting, since Close sets it for the
    // outer container.
    bool first = true;
};

// Writes one list once. It keeps references to the list and the namer, so both must outlive it.
class ListWriter {
public:
    ListWriter(const MapIconList& list, const CidNamer& nameOf) : list(list), nameOf(nameOf) {}

    std::string Write() {
        const MapIconContext& context = list.context;
        json.Open('{');
        if (!context.name.IsEmpty()) json.Pair("name", context.name.View());
        json.Pair("format", static_cast<uint16_t>(context.format));
        json.Name("tiles").Open('{');
        json.Pair("width", context.tiles_x);
        json.Pair("height", context.tiles_y);
        json.Close('}');
        // The clip is held as origin and size but written as edges: an origin of 2 with a width of
        // 5 gives left 2 and right 7, one past the last tile.
        json.Bounds("tile_clip", PixelBounds(context.clip_x, context.clip_y, context.clip_x + context.clip_width,
                                             context.clip_y + context.clip_height));
        json.Name("pixels").Open('{');
        json.Pair("width", context.pixel_width);
        json.Pair("height", context.pixel_height);
        json.Close('}');
        // Only the first list.count icons are written at this level; children are reached through
        // the range that their parent holds.
        Entries("icons", 0, list.count);
        json.Close('}');
        return json.Take();
    }

private:
    void Entries(std::string_view name, uint32_t first, uint32_t end) {
        json.Name(name).Open('[');
        // The range is half-open and is cut at both the used count and the size of the array, so a
        // range that runs past either yields a shorter or empty array and no read out of bounds.
        for (uint32_t i = first; i < end && i < list.total_count && i < list.icons.size(); ++i) {
            json.Separate();
            Entry(list.icons[i]);
        }
        json.Close(']');
    }

    void Entry(const MapIcon& entry) {
        // child_end is one past the last child, so 0 can stand for no children.
        const bool hasChildren = entry.child_end != 0;
        json.Open('{');
        // A plane master without children gets neither mark, though its bounds below still go by
        // the plane's name.
        if (hasChildren) json.Pair(entry.IsPlaneMaster() ? "is_plane" : "is_group", true);
        if (entry.cid.kind != CidKind::kNone) Identity(entry.cid);
        if (entry.icon != kNoIcon) json.Pair("icon", entry.icon);
        json.Pair("x", entry.x);
        json.Pair("y", entry.y);
        json.Pair("width", entry.width);
        json.Pair("height", entry.height);
        json.Pair("layer", entry.layer);
        json.Pair("plane", entry.plane);
        if (entry.subplane != 0) json.Pair("subplane", static_cast<int>(entry.subplane));
        if (entry.Has(kHasTransform)) json.Numbers("transform", entry.transform.ToFloats());
        Color(entry);
        if (entry.blend_mode >= kFirstShownBlendMode) BlendMode(entry.blend_mode);
        AppearanceFlags(entry, hasChildren);
        if (!entry.maptext.IsEmpty()) MapText(entry);
        if (entry.filters) {
            json.Name("filters").Open('[');
            for (const FilterBase& filter : *entry.filters) {
                json.Separate();
                Filter(filter);
            }
            json.Close(']');
        }
        if (entry.Has(kUnlit)) json.Pair("unlit", true);
        if (entry.Has(kScreenObject)) ScreenPlacement(entry);
        // An overlay is marked as such and gets no mouse opacity; other entries show theirs only
        // if they stand for an object.
        if (entry.Has(kOverlay)) {
            json.Pair("overlay", true);
        } else if (entry.cid.kind != CidKind::kNone) {
            json.Pair("mouse_opacity", (entry.flags & kMouseOpacityMask) >> kMouseOpacityShift);
        }
        if (entry.Has(kParticles) && entry.particles) {
            json.Name("particles").Open('{');
            json.Pair("count", entry.particles->ParticleCount());
            json.Pair("active_count", entry.particles->ActiveCount());
            json.Pair("spawn", entry.particles->SpawnRate());
            json.Bounds("bounds", entry.particle_bounds);
            json.Close('}');
        }
        json.Bounds("visual_bounds", entry.visual_bounds);
        // The same field under two names, chosen by whether the entry is a plane master.
        json.Bounds(entry.IsPlaneMaster() ? "content_visual_bounds" : "physical_bounds", entry.bounds);
        json.Pair("instance", entry.instance);
        // The children are one run cut at first_over_child: with 10, 12 and 15 as the three
        // indices, 10 and 11 go under and 12 to 14 go over. An empty half is left out. A range
        // must not contain the entry itself or a parent of it, or the recursion would not end.
        if (hasChildren) {
            if (entry.first_over_child > entry.first_child) Entries("under", entry.first_child, entry.first_over_child);
            if (entry.child_end > entry.first_over_child) Entries("over", entry.first_over_child, entry.child_end);
        }
        json.Close('}');
    }

    void Identity(Cid cid) {
        const uint32_t type = ReferenceType(cid.kind);
        // A turf is exempt from the check for kNoClientId because its index is written as it
        // stands, whatever its value: turf 0x10 gives [0x1000010].
        if (type == 0 || (cid.index == kNoClientId && cid.kind != CidKind::kTurfIndex)) {
            json.Null("id");
        } else {
            json.Pair("id", ReferenceText(type, cid.index));
        }
        // Calling an empty std::function throws, so the test has to come first. An entry with a
        // null id can still get a name.
        if (!nameOf) return;
        if (const std::string name = nameOf(cid); !name.empty()) json.Pair("name", name);
    }

    void Color(const MapIcon& entry) {
        // A matrix replaces both the plain colour and the alpha, so neither is looked at when
        // there is one.
        if (entry.color_matrix) return json.Numbers("color", entry.color_matrix->elements);
        if (entry.color == kNoColor) return;
        ColRGBA color = UnpackColor(entry.color);
        const uint8_t alpha = color.a;
        // Alpha is set aside and written as its own member. Opaque red gives only a color, white
        // at alpha 128 gives only an alpha, and opaque white gives nothing.
        color.a = ColRGBA::kOpaque;
        if (color.r != 255 || color.g != 255 || color.b != 255) json.Pair("color", RGBToString(color));
        if (alpha < kOpaqueAlpha) json.Pair("alpha", alpha);
    }

    void BlendMode(uint8_t mode) {
        // The table ends at mode 5; a higher one is written as null, which still shows that the
        // entry has an unusual mode.
        if (mode < std::size(kBlendModeNames)) {
            json.Pair("blend_mode", kBlendModeNames[mode]);
        } else {
            json.Null("blend_mode");
        }
    }

    void AppearanceFlags(const MapIcon& entry, bool hasChildren) {
        // A group goes on even with no flags of its own, because KEEP_TOGETHER may be added to it
        // below.
        if (entry.appearance_flags == 0 && !hasChildren) return;
        uint16_t shown = entry.appearance_flags & kShownAppearanceFlags;
        // The group pass takes KEEP_TOGETHER off the group's own entry; the dump names it as what made the group.
        if (hasChildren && !entry.IsPlaneMaster()) shown |= kKeepTogether;
        if (shown == 0) return;
        json.Name("appearance_flags").Open('[');
        // Names come out in bit order: 0x220 has bits 5 and 9 and gives KEEP_TOGETHER and
        // PIXEL_SCALE.
        for (size_t bit = 0; bit < std::size(kAppearanceFlagNames); ++bit) {
            if (shown & (1u << bit)) json.Quoted(kAppearanceFlagNames[bit]);
        }
        json.Close(']');
    }

    void MapText(const MapIcon& entry) {
        json.Name("maptext").Open('{');
        json.Pair("text", entry.maptext.View());
        json.Name("bounds").Open('{');
        json.Pair("x", entry.maptext_x);
        json.Pair("y", entry.maptext_y);
        json.Pair("width", entry.maptext_width);
        json.Pair("height", entry.maptext_height);
        json.Close('}');
        json.Close('}');
    }

    void ScreenPlacement(const MapIcon& entry) {
        json.Pair("screen_object", true);
        const bool horizontal = entry.Has(kEdgeHorizontal), vertical = entry.Has(kEdgeVertical);
        if (horizontal || vertical) {
            json.Pair("screen_edge", horizontal && vertical ? "both" : horizontal ? "horizontal" : "vertical");
        }
        // The position is a fraction of the screen, so 0.5 is written as 50. Each axis shows its
        // position and size only if the object is anchored along it.
        if (horizontal) json.Pair("screen_x_percent", entry.percent_x * 100);
        if (vertical) json.Pair("screen_y_percent", entry.percent_y * 100);
        if (horizontal) json.Pair("relative_width", entry.screen_width);
        if (vertical) json.Pair("relative_height", entry.screen_height);
    }

    // The mask says which arguments the filter was given, and those without their bit are left
    // out. Some fields serve several filter types and are named here by what the type uses them
    // for, such as offset, which is the radius of a ripple.
    void Filter(const FilterBase& filter) {
        const auto has = [&](FilterArg arg) { return filter.mask.Has(arg); };
        const FilterKind type = filter.type;
        json.Open('{');
        const auto kind = static_cast<size_t>(type);
        if (kind < std::size(kFilterTypeNames)) {
            json.Pair("type", kFilterTypeNames[kind]);
        } else {
            json.Null("type");
        }
        if (has(FilterArg::kSize)) json.Pair("size", filter.size);
        if (has(FilterArg::kColor)) {
            // Bloom uses the colour field as its threshold and passes it on with its alpha; for
            // other types the alpha is made opaque first. Either way an alpha below 255 gets its
            // own member.
            if (type == FilterKind::kBloom) {
                json.Pair("threshold", RGBToString(filter.color));
            } else {
                ColRGBA opaque = filter.color;
                opaque.a = ColRGBA::kOpaque;
                json.Pair("color", RGBToString(opaque));
            }
            if (filter.color.a < kOpaqueAlpha) json.Pair("alpha", filter.color.a);
        }
        // The two go together: if only one was given, the other is written with the value it
        // holds.
        if (has(FilterArg::kX) || has(FilterArg::kY)) {
            json.Pair("x", filter.x);
            json.Pair("y", filter.y);
        }
        if (has(FilterArg::kOffset)) json.Pair(type == FilterKind::kRipple ? "radius" : "offset", filter.offset);
        if (has(FilterArg::kFlags)) json.Pair(type == FilterKind::kColor ? "space" : "flags", filter.flags);
        if (has(FilterArg::kRepeat)) json.Pair(type == FilterKind::kRays ? "density" : "repeat", filter.repeat);
        if (has(FilterArg::kIcon)) FilterIcon(filter.icon);
        if (has(FilterArg::kRenderSource)) json.Pair("render_source", filter.renderSource);
        // The mask bit alone is not enough, since the matrix is behind a pointer that may be null;
        // the transform below is tested the same way.
        if (has(FilterArg::kColorMatrix) && filter.colorMatrix) json.Numbers("color", filter.colorMatrix->elements);
        if (has(FilterArg::kFalloff)) json.Pair(type == FilterKind::kRays ? "threshold" : "falloff", filter.falloff);
        if (has(FilterArg::kFactor)) json.Pair("factor", filter.factor);
        if (has(FilterArg::kBlendMode) && filter.blendMode >= kFirstShownBlendMode) BlendMode(filter.blendMode);
        if (has(FilterArg::kTransform) && filter.transform) json.Numbers("transform", filter.transform->ToFloats());
        json.Close('}');
    }

    void FilterIcon(uint32_t resource) {
        if (resource == kNoResource) return json.Null("icon");
        const auto type = static_cast<uint32_t>(ValueTag::kResource);
        if (resource <= kLargestShortReference) {
            // The type takes the top byte and the resource the lower 24 bits, so a larger resource
            // would run into the type. Those take the longer text below.
            json.Pair("icon", StringEditor().AddRef(type << 24 | resource).DetachStr());
        } else {
            json.Pair("icon", ReferenceText(type, resource));
        }
    }

    const MapIconList& list;
    const CidNamer& nameOf;
    JsonText json;
};

}  // namespace

std::string MapIconListToJson(const MapIconList& list, const CidNamer& nameOf) {
    return ListWriter(list, nameOf).Write();
}

}  // namespace orvak::client
