/*
 * Turns formatted game text into HTML while writing as few tags as it can. Elements live in one of
 * two lists: those whose opening tag is already in the output, innermost last, and those that wait
 * for text. Style and element calls mostly edit the waiting list and close open elements only
 * where a change reaches them; the next text then opens whatever waits. Line breaks and the end of
 * a piece close everything but move it back to the waiting list, so formatting carries on.
 * Defaults recorded from the body tag decide which fonts and sizes need no property at all.
 */
#include "server/links/browser/flash_text_printer.h"

#include <algorithm>
#include <charconv>

#include "server/model/hosting/hosting_state.h"
#include "server/model/world/world.h"
#include "utils/game_text/text_codes.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

using Element = FlashTextPrinter::Element;
using Attribute = FlashTextPrinter::Attribute;

// The top byte of a resource reference; the 24 bits below it are the resource number.
constexpr uint32_t kResourceRefMark = 0x0C;
/// The colour of text that no tag colours, which the page shows without being told.
constexpr ColRGBA kPageTextColor = kOpaqueBlack;
/// The direction that each index of an icon's directions stands for.
constexpr int kIconDirections[] = {2, 1, 4, 8, 6, 10, 5, 9};

/// For a value between double quotes.
std::string Escaped(std::string_view text) {
    // Line breaks and tabs become a backslash and a letter, so a value never breaks its tag over
    // several lines.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

/// Text between elements, with its web addresses as they stand.
std::string HtmlEncoded(std::string_view text) {
    std::string encoded =
        StringEditor().AddHtmlEncoded(text, {HtmlOption::kEncodeQuotes, HtmlOption::kKeepAddresses}).DetachStr();
    ReplaceAll(encoded, "&#34;", "&quot;");
    return encoded;
}

// The pointer is good only until the element's attributes are added to or erased.
Attribute* FindAttribute(Element& element, std::string_view name) {
    for (Attribute& attribute : element.attributes) {
        if (EqualsNoCase(attribute.name, name)) return &attribute;
    }
    return nullptr;
}

std::pair<std::string, std::string>* FindProperty(Attribute& style, std::string_view name) {
    for (auto& property : style.properties) {
        if (EqualsNoCase(property.first, name)) return &property;
    }
    return nullptr;
}

std::optional<std::string> PropertyOf(Element& element, std::string_view name) {
    Attribute* style = FindAttribute(element, "style");
    auto* property = style ? FindProperty(*style, name) : nullptr;
    return property ? std::optional(property->second) : std::nullopt;
}

void SetProperty(Element& element, std::string_view name, std::string value) {
    Attribute* style = FindAttribute(element, "style");
    if (!style) style = &element.attributes.emplace_back(Attribute{"style"});
    if (auto* property = FindProperty(*style, name)) {
        property->second = std::move(value);
    } else {
        style->properties.emplace_back(std::string(name), std::move(value));
    }
}

// A style left without properties is removed as well, so callers can tell by an empty attribute
// list that a span has nothing left to say and can go.
void RemoveProperty(Element& element, std::string_view name) {
    Attribute* style = FindAttribute(element, "style");
    if (!style) return;
    std::erase_if(style->properties, [&](const auto& property) { return EqualsNoCase(property.first, name); });
    if (style->properties.empty()) {
        std::erase_if(element.attributes, [](const Attribute& attribute) { return attribute.name == "style"; });
    }
}

// Moves the style out so that another element can carry it. The caller must deal with a span that
// this leaves without attributes.
std::optional<Attribute> TakeStyle(Element& element) {
    const auto style = std::find_if(element.attributes.begin(), element.attributes.end(),
                                    [](const Attribute& attribute) { return attribute.name == "style"; });
    if (style == element.attributes.end()) return std::nullopt;
    Attribute taken = std::move(*style);
    element.attributes.erase(style);
    return taken;
}

bool IsSpanWithStyle(const std::vector<std::unique_ptr<Element>>& list) {
    return !list.empty() && list.back()->name == "span" && FindAttribute(*list.back(), "style");
}

// An attribute with properties is joined from them, as in style="color:#ff0000;font-size:150%";
// one with a plain value is written with it, and one with neither as its bare name.
std::string OpeningTag(const Element& element) {
    std::string tag = "<" + element.name;
    for (const Attribute& attribute : element.attributes) {
        tag += " " + attribute.name;
        if (!attribute.properties.empty()) {
            std::string joined;
            for (const auto& [name, value] : attribute.properties) {
                if (!joined.empty()) joined += ";";
                joined += Escaped(name);
                if (!value.empty()) joined += ":" + Escaped(value);
            }
            tag += "=\"" + joined + "\"";
        } else if (attribute.value) {
            tag += "=\"" + Escaped(*attribute.value) + "\"";
        }
    }
    return tag + ">";
}

// Opaque red gives #ff0000; with alpha 128 it gives rgba(255,0,0,0.502), as 128 / 255 is about
// 0.502.
std::string ColorText(ColRGBA color) {
    if (color.a == ColRGBA::kOpaque) return StrFormat("#%.2x%.2x%.2x", color.r, color.g, color.b);
    return StrFormat("rgba(%d,%d,%d,%.3f)", color.r, color.g, color.b, color.a / 255.0);
}

/// "[0xc000005]" names resource 5.
std::optional<uint32_t> ResourceOfReference(std::string_view source) {
    // Both ends are checked first, so the source has at least four characters and the length below
    // can't wrap. "[0x]" leaves no digits and fails to parse; "[0x5]" parses but lacks the mark in
    // its top byte.
    if (!StartsWithNoCase(source, "[0x") || !source.ends_with(']')) return std::nullopt;
    const std::string_view digits = source.substr(3, source.size() - 4);
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    if (error != std::errc() || end != digits.data() + digits.size() || number >> 24 != kResourceRefMark) {
        return std::nullopt;
    }
    return number & 0xFFFFFF;
}

}  // namespace

FlashTextPrinter::FlashTextPrinter() {
    SetDefaultColor(kPageTextColor);
    SetDefaultCanvasColor({255, 255, 255, ColRGBA::kOpaque});
    SetDefaultSize(defaultSize);
}

FlashTextPrinter::~FlashTextPrinter() = default;

void FlashTextPrinter::Reset() {
    // Closing writes end tags and refills the waiting list, so it must come before both are
    // cleared. The recorded default font and size and the style sheets survive a reset.
    CloseOpen();
    pending.clear();
    recordDefaults = false;
    html.clear();
}

// Closing first makes the piece balanced on its own. The closed elements wait in `pending`, so
// text printed later still gets their formatting.
std::string FlashTextPrinter::TakeHtml() {
    CloseOpen();
    StripTextCodes(html);
    return html;
}

// The order of `pending` is the nesting order: its first element becomes the outermost of those
// opened here.
void FlashTextPrinter::OpenPending() {
    for (std::unique_ptr<Element>& element : pending) {
        html += OpeningTag(*element);
        open.push_back(std::move(element));
    }
    pending.clear();
}

// Closes from the innermost outwards, up to and including `last`, or everything when it is null.
// Elements join `pending` in the order they close, so a b inside a span comes back as a span
// inside a b.
void FlashTextPrinter::CloseOpen(const Element* last) {
    while (!open.empty()) {
        std::unique_ptr<Element> element = std::move(open.back());
        open.pop_back();
        html += "</" + element->name + ">";
        const bool isLast = element.get() == last;
        pending.push_back(std::move(element));
        if (isLast) break;
    }
}

void FlashTextPrinter::Puts(std::string_view text) {
    // Breaks are written outside all elements. A run counts as the larger of its feeds and
    // returns: "\r\n\r\n" is two breaks, and so is "\r\r".
    if (text.starts_with('\n') || text.starts_with('\r')) {
        CloseOpen();
        const size_t run = std::min(text.find_first_not_of("\r\n"), text.size());
        const std::string_view ends = text.substr(0, run);
        const auto feeds = std::count(ends.begin(), ends.end(), '\n');
        const auto returns = std::count(ends.begin(), ends.end(), '\r');
        for (auto count = feeds + std::max<ptrdiff_t>(returns - feeds, 0); count > 0; --count) html += "<br/>\n";
        text.remove_prefix(run);
        // Text of nothing but breaks must not open the waiting elements, or they would be written
        // empty.
        if (text.empty()) return;
    }
    OpenPending();
    html += HtmlEncoded(text);
}

// Blanks before the first line end go out as they are, without opening what waits. Unlike in
// `Puts`, a return by itself closes the elements but writes no break.
void FlashTextPrinter::PutSpace(std::string_view space) {
    const size_t lineEnd = std::min(space.find_first_of("\r\n"), space.size());
    html.append(space.substr(0, lineEnd));
    for (size_t at = lineEnd; at < space.size() && (space[at] == '\n' || space[at] == '\r'); ++at) {
        CloseOpen();
        if (space[at] == '\n') html += "<br/>\n";
    }
}

void FlashTextPrinter::HLine() {
    CloseOpen();
    html += "<hr>\n";
}

void FlashTextPrinter::PutUrlImage(const InlineImage& image) {
    const std::optional<uint32_t> resource = ResourceOfReference(image.source);
    // A source that is no reference, or names a resource that isn't there, shows as its
    // alternative text in brackets, or as nothing.
    const CacheEntry* entry = resource ? world.resources->GetEntry(*resource) : nullptr;
    if (!entry) {
        if (!image.alternative.empty()) html += "[" + HtmlEncoded(image.alternative) + "]";
        return;
    }
    // Icons are named to the browser by resource number, other images by a web address in the
    // cache built from their checksum. A single icon-only setting is enough to count as an icon.
    const bool isIcon = !image.iconState.empty() || image.directionIndex != 0 || image.frame != 0 ||
                        world.GetResourceEntry(*resource) != nullptr;
    const int frame = isIcon && image.frame > 0 ? image.frame : 0;
    std::string tag = "<img";
    if (isIcon) {
        tag += StrFormat(" icon=\"%u\"", *resource);
    } else {
        const std::string path = StrFormat("cache/%u.png", entry->crc);
        tag += StrFormat(" src=\"http://%s:%u/%s\"", Escaped(WorldAddress()).c_str(), hosting.port, path.c_str());
        tag += " orvakrsc=\"" + path + "\"";
    }
    if (!image.iconState.empty()) tag += " iconstate=\"" + HtmlEncoded(image.iconState) + "\"";
    // Index 2 is written as direction 4; an index outside the table writes no direction.
    if (image.directionIndex >= 0 && image.directionIndex < 8) {
        tag += StrFormat(" icondir=\"%d\"", kIconDirections[image.directionIndex]);
    }
    if (frame != 0) tag += StrFormat(" iconframe=\"%d\"", frame);
    if (image.width != 0) tag += StrFormat(" width=%d", image.width);
    if (image.height != 0) tag += StrFormat(" height=%d", image.height);
    if (!image.alternative.empty()) tag += " alt=\"" + Escaped(image.alternative) + "\"";
    if (image.alignment != VertAlignmentEnum::kBottom) {
        tag += image.alignment == VertAlignmentEnum::kTop ? " align=top" : " align=middle";
    }
    html += tag + " />";
}

// Sets a property for the text that follows, or with no value ends it. An open span that already
// has the property is reworked; otherwise the last waiting span takes it, and a new span is made
// only when none waits.
void FlashTextPrinter::SetStyleProperty(std::string_view property, std::optional<std::string> value) {
    Element* owner = nullptr;
    // The innermost span with the property is the one whose value holds now, so the search runs
    // from the back.
    for (auto element = open.rbegin(); element != open.rend() && !owner; ++element) {
        if ((*element)->name == "span" && PropertyOf(**element, property)) owner = element->get();
    }
    if (!owner) {
        auto span = std::find_if(pending.rbegin(), pending.rend(), [](const auto& e) { return e->name == "span"; });
        if (span == pending.rend()) {
            if (!value) return;
            auto made = std::make_unique<Element>(Element{"span"});
            SetProperty(*made, property, std::move(*value));
            pending.push_back(std::move(made));
            return;
        }
        Element& found = **span;
        if (value) return SetProperty(found, property, std::move(*value));
        RemoveProperty(found, property);
        // A reverse iterator's base lies one past its element, hence the step before erasing.
        if (found.attributes.empty()) pending.erase(std::next(span).base());
        return;
    }
    // An unchanged value writes no tags. For a change from red to green with a b inside the span,
    // both end tags are written and both elements wait, the span now green.
    if (PropertyOf(*owner, property) == value) return;
    // Those inside it close, and then the span; all of them open again before the next text.
    while (open.back().get() != owner) CloseOpen(open.back().get());
    std::unique_ptr<Element> span = std::move(open.back());
    open.pop_back();
    html += "</span>";
    if (value) {
        SetProperty(*span, property, std::move(*value));
    } else {
        RemoveProperty(*span, property);
    }
    // A span whose last property was removed isn't opened again.
    if (!span->attributes.empty()) pending.push_back(std::move(span));
}

// An element is held at most once across both lists when switched on here, so a repeated start or
// an end without a start does nothing.
void FlashTextPrinter::SetElement(std::string_view name, bool on) {
    const auto named = [&](const auto& element) { return element->name == name; };
    const bool isOpen = std::any_of(open.begin(), open.end(), named);
    const bool isPending = std::any_of(pending.begin(), pending.end(), named);
    if (on) {
        if (isOpen || isPending) return;
        auto element = std::make_unique<Element>(Element{std::string(name)});
        // Instead of nesting in a waiting span, the element takes over its style: a red span
        // followed by b becomes one b with the red style.
        if (IsSpanWithStyle(pending)) {
            element->attributes.push_back(*TakeStyle(*pending.back()));
            if (pending.back()->attributes.empty()) pending.pop_back();
        }
        pending.push_back(std::move(element));
        return;
    }
    if (!isOpen && !isPending) return;
    // Closing moves the element and those inside it to `pending`, so the removal below has only
    // that list to deal with.
    if (isOpen) CloseOpen(std::find_if(open.begin(), open.end(), named)->get());
    const auto last = std::find_if(pending.rbegin(), pending.rend(), named);
    const size_t place = static_cast<size_t>(std::next(last).base() - pending.begin());
    std::optional<Attribute> style = TakeStyle(**last);
    pending.erase(pending.begin() + static_cast<ptrdiff_t>(place));
    if (!style) return;
    // Its style still holds for what follows.
    if (place > 0 && pending[place - 1]->name == "span") {
        // The span before it would have enclosed the element, so the element's values win where
        // both set the same property.
        for (auto& [property, value] : style->properties) SetProperty(*pending[place - 1], property, value);
        return;
    }
    auto span = std::make_unique<Element>(Element{"span"});
    span->attributes.push_back(std::move(*style));
    pending.insert(pending.begin() + static_cast<ptrdiff_t>(place), std::move(span));
}

void FlashTextPrinter::SetLinkStart(std::string_view address, std::string_view, const LinkColors&) {
    // Ends a link that is still on before the new one starts. Its style may be left in a waiting
    // span, which the new link can take over below.
    SetElement("a", false);
    auto link = std::make_unique<Element>(Element{"a"});
    link->attributes.push_back({"href", std::string(address)});
    // Queries and fragments go without a target; every other address opens in a new browsing
    // context.
    const bool staysHere = address.starts_with('?') || address.starts_with('#') ||
                           StartsWithNoCase(address, "orvak://?") || StartsWithNoCase(address, "orvak://#");
    if (!staysHere) link->attributes.push_back({"target", std::string("_blank")});
    if (IsSpanWithStyle(pending)) {
        link->attributes.push_back(*TakeStyle(*pending.back()));
        if (pending.back()->attributes.empty()) pending.pop_back();
    }
    pending.push_back(std::move(link));
}

void FlashTextPrinter::SetFont(std::string_view family) {
    const bool isNone = family.empty() || EqualsNoCase(family, "default");
    const std::optional<std::string> face = isNone ? std::nullopt : std::optional<std::string>(family);
    // While the body tag is read, the font becomes the page's default and is also written. Later,
    // a font equal to the default, whatever its case, only removes the property.
    if (recordDefaults) {
        defaultFont = face;
        return SetStyleProperty("font-family", face);
    }
    const bool isDefault = (!face && !defaultFont) || (face && defaultFont && EqualsNoCase(*face, *defaultFont));
    SetStyleProperty("font-family", isDefault ? std::nullopt : face);
}

void FlashTextPrinter::SetSize(int points) {
    // The default is updated before the percentage is worked out, so a size being recorded comes
    // to 100 and needs no property. With a default of 12, 10 points give 83.3 and are written as
    // 83%; 0 points stand for the default itself.
    if (recordDefaults && points != 0) defaultSize = points;
    const int size = points == 0 ? defaultSize : points;
    const double percent = size * 100.0 / std::max(defaultSize, 1);
    if (percent == 100.0) return SetStyleProperty("font-size", std::nullopt);
    SetStyleProperty("font-size", StrFormat("%ld%%", static_cast<long>(percent + 0.5)));
}

// A reset hands back the value outside the tag that ends: the page's own value needs no property, any other is set.

void FlashTextPrinter::ResetSize(int points) {
    // Recording is off during the call, so that returning to an outer size isn't taken for a new
    // default.
    const bool wasRecording = std::exchange(recordDefaults, false);
    SetSize(points);
    recordDefaults = wasRecording;
}

void FlashTextPrinter::SetColor(ColRGBA color) {
    SetStyleProperty("color", ColorText(color));
}

void FlashTextPrinter::ResetColor(ColRGBA color) {
    if (color == kPageTextColor) return SetStyleProperty("color", std::nullopt);
    SetColor(color);
}

void FlashTextPrinter::SetBgColor(ColRGBA color) {
    // Alpha isn't written: a translucent background comes out opaque.
    SetStyleProperty("background-color", StrFormat("#%.2x%.2x%.2x", color.r, color.g, color.b));
}

void FlashTextPrinter::ResetBgColor(ColRGBA color) {
    if (color.a == 0) return SetStyleProperty("background-color", std::nullopt);
    SetBgColor(color);
}

void FlashTextPrinter::SetAlignment(AlignmentEnum alignment) {
    constexpr const char* kNames[] = {"left", "center", "right", "justify"};
    // The enumerator's value picks the name, so the table must follow the enumeration's order. The
    // remainder keeps a value past the end inside the table.
    SetStyleProperty("text-align", kNames[static_cast<size_t>(alignment) % 4]);
}

void FlashTextPrinter::SetVertAlignment(VertAlignmentEnum alignment) {
    constexpr const char* kNames[] = {"top", "middle", "bottom"};
    SetStyleProperty("vertical-align", kNames[static_cast<size_t>(alignment) % 3]);
}

void FlashTextPrinter::SetTextShadow(TextShadow shadow) {
    // A fully transparent shadow means none and removes the property.
    if (shadow.color.a == 0) return SetStyleProperty("text-shadow", std::nullopt);
    StringEditor value;
    value << shadow.x << " " << shadow.y;
    if (shadow.blur > 0) value << " " << shadow.blur;
    value << " rgba(" << shadow.color.r << "," << shadow.color.g << "," << shadow.color.b << ","
          << shadow.color.a / 255.0f << ")";
    SetStyleProperty("text-shadow", value.DetachStr());
}

void FlashTextPrinter::DefaultStyleSheetChanged(std::string_view sheet) {
    // Each sheet is kept apart by where it came from; in other modes it isn't kept here.
    if (sheetMode == SheetMode::kScript) scriptSheet = sheet;
    if (sheetMode == SheetMode::kSkin) skinSheet = sheet;
}

bool FlashTextPrinter::BodyTag(BodyPhase phase, bool isDefaultSheet) {
    // Recording starts only before the body of a default sheet. A call for another phase or sheet
    // ends it, so later fonts and sizes are measured against the recorded ones.
    recordDefaults = phase == BodyPhase::kBeforeStart && isDefaultSheet;
    return recordDefaults;
}

}  // namespace orvak::server
