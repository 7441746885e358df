/*
 * Builds the single message that gives a browser its page. SkinToWebPage writes the style groups
 * first, then the other `.qxs` files of the web folder, and the page last, because the page may
 * come from that folder, the world's interface or the caller's HTML. The interface is parsed,
 * tidied by PrepareSkinForWeb and turned into one pane per window with its controls inside. Counts
 * are first written as zero and filled in afterwards, since they are known only once the entries
 * have been put.
 */
#include "server/links/browser/skin_to_page.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "server/links/browser/flash_link.h"
#include "server/model/world/world.h"
#include "server/players/browser/browser_macros.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/client_settings.h"
#include "skin/documents/iface.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kDefaultSkinFile = "defaultSkin.qxs";
constexpr std::string_view kBrowserSelector = "#flash_";

bool IsMainWindow(const IWindow& window) {
    return !window.elements.empty() && window.elements.front()->type == WindowType::kMain;
}

// The cast is unchecked: call this only for a window that IsMainWindow accepts, since an empty
// window has no front element.
IMainElem& MainOf(IWindow& window) {
    return static_cast<IMainElem&>(*window.elements.front());
}

/// The parameters that differ from those of a new element of its type, with its place and size always.
std::string ParameterText(const IWindowElem& element) {
    std::vector<IParam> params;
    element.ListParams(params, false);
    std::vector<IParam> defaults;
    // If no fresh element can be made, `defaults` stays empty and the sizes differ below, so every
    // parameter is written.
    if (const std::unique_ptr<IWindowElem> fresh = IWindowElem::type2elem(static_cast<int>(element.type), "")) {
        fresh->ListParams(defaults, false);
    }
    std::string text;
    for (size_t index = 0; index < params.size(); ++index) {
        const IParam& param = params[index];
        const bool always = param.name == "pos" || param.name == "size";
        // The two lists are matched by index and not by name, so they are compared only when
        // equally long.
        const bool isDefault = defaults.size() == params.size() && defaults[index].value.View() == param.value.View();
        if (!always && isDefault) continue;
        if (!text.empty()) text += ";";
        StringEditor item;
        item.Add_cKey(param.name.View());
        item << "=";
        item.AddHtmlEncoded(param.value.View(), {HtmlOption::kEncodeQuotes, HtmlOption::kKeepAddresses});
        text += item.View();
    }
    return text;
}

/// Drops windows that cannot be shown, and gives each id one element and at most one default.
void PrepareSkinForWeb(IFace& skin) {
    // Maps an id to the element that holds it. A window is erased before it or its controls are
    // entered here, so no pointer outlives its element.
    std::map<std::string, IWindowElem*> byId;
    bool sawDefault = false;
    for (auto window = skin.windows.begin(); window != skin.windows.end();) {
        if (!IsMainWindow(**window)) {
            window = skin.windows.erase(window);
            continue;
        }
        IMainElem& own = MainOf(**window);
        if (sawDefault || own.isPane.value) own.isDefault = false;
        sawDefault |= own.isDefault.value;
        const std::string id(own.id.View());
        own.fullId = own.id;
        // Of two windows with one id the later is dropped whole, with its controls. Where a
        // control had the id, the window takes it over and the control loses its default mark.
        if (const auto known = byId.find(id); known != byId.end()) {
            if (known->second->type == WindowType::kMain) {
                window = skin.windows.erase(window);
                continue;
            }
            known->second->isDefault = false;
        }
        byId[id] = &own;
        for (size_t index = 1; index < (*window)->elements.size(); ++index) {
            IWindowElem& control = *(*window)->elements[index];
            control.fullId = StrCat(id, ".", control.id.View());
            const std::string controlId(control.id.View());
            const auto known = byId.find(controlId);
            if (known == byId.end()) {
                byId[controlId] = &control;
            } else if (known->second->type != WindowType::kMain) {
                // Among controls with the same id the first default one keeps the mark: a later
                // default replaces a plain holder, and otherwise the later control gives its mark
                // up.
                if (control.isDefault.value && !known->second->isDefault.value) {
                    known->second = &control;
                } else {
                    control.isDefault = false;
                }
            }
        }
        ++window;
    }
}

// The first default window that is no pane, or else the first that is no pane. Null when there is
// neither, and PageOfSkin then hides every window.
const IWindow* DefaultWindow(const IFace& skin) {
    const IWindow* first = nullptr;
    for (const std::unique_ptr<IWindow>& window : skin.windows) {
        if (!IsMainWindow(*window)) continue;
        const auto& own = static_cast<const IMainElem&>(*window->elements.front());
        if (own.isPane.value) continue;
        if (own.isDefault.value) return window.get();
        if (!first) first = window.get();
    }
    return first;
}

// A whole percentage, rounded: 100 of 640 is 15.625 and gives 16. A total below 1 counts as 1,
// which avoids dividing by zero.
int32_t Proportion(int32_t position, int32_t total) {
    return static_cast<int32_t>(static_cast<float>(position) * 100.0f / static_cast<float>(std::max(total, 1)) + 0.5f);
}

std::string ControlElement(const IWindowElem& control, const IMainElem& own) {
    const int32_t width = own.size.x;
    const int32_t height = own.size.y;
    const int32_t x1 = control.pos.x;
    const int32_t y1 = control.pos.y;
    const int32_t x2 = control.size.x == 0 ? width : x1 + control.size.x;
    const int32_t y2 = control.size.y == 0 ? height : y1 + control.size.y;
    int32_t a1x = control.anchor1.x, a1y = control.anchor1.y, a2x = control.anchor2.x, a2y = control.anchor2.y;
    // Negative anchors count as unset. In a window of fixed size, a control without anchors gets
    // its own edges as percentages, so it scales with the page: from 160 to 480 in a width of 640
    // becomes 25 and 75.
    if (!own.canResize.value && a1x < 0 && a2x < 0) {
        a1x = Proportion(x1, width), a1y = Proportion(y1, height);
        a2x = Proportion(x2, width), a2y = Proportion(y2, height);
    }
    if (a1x < 0) {
        a1x = a2x < 0 ? 0 : a2x;
        a1y = a2y;
    }
    a1y = std::max(a1y, 0);
    // With one anchor both ends share it, so width and height get a percentage of zero and
    // CssLength gives them a fixed size in pixels.
    if (a2x < 0) {
        a2x = a1x, a2y = a1y;
    } else {
        // Each axis is put in order by itself, or the width or height would get a negative
        // percentage.
        if (a1x > a2x) std::swap(a1x, a2x);
        if (a1y > a2y) std::swap(a1y, a2y);
    }
    StringEditor element;
    element << "<div orvakclass=";
    element.Add_ckey(IWindowElem::type2string(static_cast<int>(control.type)));
    if (!control.id.IsEmpty()) element << " id=" << WebElementId(control.id.View());
    element << " fullid=\"" << WebElementId(control.fullId.View()) << "\"";
    if (control.isDefault.value) element << " isdefault=1";
    element << " style=\"left:" << CssLength(x1, a1x, width) << ";top:" << CssLength(y1, a1y, height)
            << ";width:" << CssLength(x2 - x1, a2x - a1x, width) << ";height:" << CssLength(y2 - y1, a2y - a1y, height)
            << ";box-sizing:border-box;position:absolute\"";
    element << " skinparams=\"" << ParameterText(control) << "\"></div>";
    return element.DetachStr();
}

std::string PaneElement(IWindow& window, bool isDefault) {
    IMainElem& own = MainOf(window);
    // Set before ParameterText runs, so that the listed parameters agree with the choice of
    // window.
    own.isDefault = isDefault;
    std::string pane = StrCat("<div id=\"", WebElementId(own.id.View()), "\"",
                              " style=\"width:100%;height:100%;box-sizing:border-box;position:relative;",
                              isDefault ? "" : "display:none;", "\" orvakclass=pane", isDefault ? " isdefault=1" : "",
                              " skinparams=\"", ParameterText(own));
    // The `skinparams` quote is still open here. ParameterText leaves out values equal to a new
    // element's, so a hidden window states `is-pane` outright.
    if (!isDefault) pane += StrCat(";is-pane=", own.isPane.value ? "true" : "false");
    pane += "\">";
    for (size_t index = 1; index < window.elements.size(); ++index)
        pane += ControlElement(*window.elements[index], own);
    return pane + "</div>";
}

std::optional<std::string> PageOfSkin() {
    if (world.settings.interfaceFile == kNoId) return std::nullopt;
    const std::optional<std::string> text = ReadResourceText(world.settings.interfaceFile);
    if (!text) return std::nullopt;
    IFace skin;
    skin.Read(*text);
    // Must come before DefaultWindow: it erases windows and changes default marks, so a pointer
    // chosen earlier could be left dangling.
    PrepareSkinForWeb(skin);
    const IWindow* chosen = DefaultWindow(skin);
    std::string page = "<style>body {font: 10pt sans-serif;}</style><body>";
    for (const std::unique_ptr<IWindow>& window : skin.windows) {
        if (IsMainWindow(*window)) page += PaneElement(*window, window.get() == chosen);
    }
    return page + "</body>";
}

/// A text file of the web folder, read as text: its carriage returns go.
std::string ReadTextFile(const std::string& path) {
    std::string text = ReadWholeFile(path).value_or("");
    std::erase(text, '\r');
    return text;
}

void PutStyleGroups(NetMsg& message, uint16_t& groups, FlashTextPrinter& printer);

}  // namespace

// Example: 100 pixels at 16 percent of 640. The share is 102 in whole numbers, the difference -2,
// and the result `calc(16% - 2px)`. The sign is written apart from the number because CSS wants
// spaces around it.
std::string CssLength(int32_t pixels, int32_t percent, int32_t total) {
    if (percent == 0) return StrFormat("%dpx", pixels);
    const int32_t difference = pixels - percent * total / 100;
    if (difference == 0) return StrFormat("%d%%", percent);
    return StrFormat("calc(%d%% %c %dpx)", percent, difference < 0 ? '-' : '+', std::abs(difference));
}

void SkinToWebPage(ServerClient& client, std::optional<std::string_view> html) {
    FlashLink* link = BrowserLinkOf(client.index);
    if (!link) return;
    // Without `html` the page goes out once per client. A call with `html` passes every time and
    // also sets the mark, so a later plain call does nothing.
    if (client.webPageSent && !html) return;
    client.webPageSent = true;

    NetMsg message(MessageType::kWebControlParameters);
    message.PutShort(0);
    uint16_t groups = 0;
    PutStyleGroups(message, groups, link->Printer());

    std::string page;
    std::string folder = GetWebFile("");
    if (!folder.empty()) EnsureTrailingSep(folder);
    for (const std::string& name : folder.empty() ? std::vector<std::string>() : ListDir(folder)) {
        if (!EndsWithNoCase(name, ".qxs")) continue;
        const std::string text = ReadTextFile(folder + name) + "\n";
        if (EqualsNoCase(name, kDefaultSkinFile)) {
            page = text;
        } else {
            message.PutLongString(text);
        }
    }
    const bool isWholePage = html && FindNoCase(*html, "<div ") != std::string_view::npos;
    if (isWholePage) {
        page = *html;
    } else {
        // Here the world's interface replaces the default skin file's page, while `html` is only
        // appended.
        if (std::optional<std::string> fromSkin = PageOfSkin()) page = std::move(*fromSkin);
        if (world.settings.scriptFiles.empty() && world.settings.script == kNoId) {
            link->ScriptParser().LoadStyled(nullptr, page);
        }
        if (html) page += *html;
    }
    if (!page.empty()) message.PutLongString(page);
    std::memcpy(message.MutableBody().data(), &groups, sizeof groups);
    if (groups != 0 || !page.empty()) SendToClient(client, message.View());
}

namespace {

std::string ColorValue(const ColRGBA color) {
    if (color.a == ColRGBA::kOpaque) return StrFormat("#%.2x%.2x%.2x", color.r, color.g, color.b);
    if (color.a == 0) return "transparent";
    return StrFormat("rgba(%d,%d,%d,%.3f)", color.r, color.g, color.b, color.a / 255.0);
}

// Cuts the six decimals of `%f` back: 12.500000 becomes 12.5, and 10.000000 becomes 10, since the
// point stops the loop before the zeros that count. A unit other than a percentage is dropped.
std::string NumberValue(double number, std::string_view unit) {
    std::string text = StrFormat("%f", number);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    if (unit.starts_with('%')) text += unit;
    return text;
}

std::string StyleValueText(const StyleInfo& style) {
    if (style.color) return ColorValue(*style.color);
    if (style.number) return NumberValue(*style.number, style.unit);
    return style.text.value_or("");
}

void PutStyleGroups(NetMsg& message, uint16_t& groups, FlashTextPrinter& printer) {
    for (const std::string& selector : printer.GetStyleSelectors()) {
        if (!StartsWithNoCase(selector, kBrowserSelector)) continue;
        std::optional<size_t> countAt;
        uint16_t properties = 0;
        for (const std::string& property : printer.GetStyleRules(selector)) {
            const std::optional<StyleInfo> style = printer.GetDefaultStyle(selector, property);
            if (!style) continue;
            // A selector opens a group only at its first property that has a default style, so one
            // without such properties leaves no trace in the message.
            if (!countAt) {
                ++groups;
                message.PutLongString(std::string_view(selector).substr(kBrowserSelector.size()));
                // An offset and not a pointer, since the body may move in memory as more is put.
                countAt = message.Length();
                message.PutShort(0);
            }
            message.PutLongString(property);
            message.PutLongString(StyleValueText(*style));
            ++properties;
        }
        if (countAt) std::memcpy(message.MutableBody().data() + *countAt, &properties, sizeof properties);
    }
}

}  // namespace

}  // namespace orvak::server
