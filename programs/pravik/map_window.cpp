#include "map_window.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "api/client_profile.h"
#include "utils/containers/flags.h"

#include "icons/formats/png_file.h"
#include "list_walk.h"
#include "net/protocol/wire_values.h"
#include "plain_text.h"

namespace pravik {

using namespace orvak;
using client::MapIcon;
using client::MapIconList;

namespace {

constexpr uint8_t kNorth = 1, kSouth = 2, kEast = 4, kWest = 8;

uint8_t DirectionOfKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP: return kNorth;
        case SDLK_DOWN: return kSouth;
        case SDLK_RIGHT: return kEast;
        case SDLK_LEFT: return kWest;
        default: return 0;
    }
}

/// The name that a client script gives the key, none for a key that the window does not pass on.
std::optional<std::string> KeyName(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(key - SDLK_F1 + 1);
    switch (key) {
        case SDLK_SPACE: return "SPACE";
        case SDLK_UP: return "North";
        case SDLK_DOWN: return "South";
        case SDLK_RIGHT: return "East";
        case SDLK_LEFT: return "West";
        default: return std::nullopt;
    }
}

std::optional<WindowKey> WindowKeyOf(const SDL_Keysym& pressed) {
    std::optional<std::string> name = KeyName(pressed.sym);
    if (!name) return std::nullopt;
    return WindowKey{.name = std::move(*name),
                     .shift = (pressed.mod & KMOD_SHIFT) != 0,
                     .ctrl = (pressed.mod & KMOD_CTRL) != 0,
                     .alt = (pressed.mod & KMOD_ALT) != 0};
}

/// Where an entry is drawn from: a screen object anchored by fractions of the view stands that fraction of the way
/// across the room that the view leaves beside it, from the left and from the bottom; others where the list says.
SDL_Point AnchoredAt(const MapIcon& entry, int x, int y, int viewWidth, int viewHeight) {
    if (entry.Has(client::kEdgeHorizontal)) {
        x += static_cast<int>(std::lround(entry.percent_x * static_cast<float>(viewWidth - entry.screen_width)));
    }
    if (entry.Has(client::kEdgeVertical)) {
        y += static_cast<int>(
            std::lround((1.0f - entry.percent_y) * static_cast<float>(viewHeight - entry.screen_height)));
    }
    return {x, y};
}

/// The font of map text: the one that the settings name, or the system's plain sans.
constexpr const char* kFontSetting = "PRAVIK_FONT";
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontSize = 11;
/// So many map texts keep their pictures; past that they are all made again.
constexpr size_t kMostTextPictures = 256;
/// Map text without a size of its own is drawn in a box of one tile.
constexpr int kDefaultTextBox = 32;

TTF_Font* OpenFont() {
    if (TTF_Init() != 0) return nullptr;
    const char* chosen = std::getenv(kFontSetting);
    return TTF_OpenFont(chosen && *chosen ? chosen : kSystemFont, kFontSize);
}

/// The pictures of icon frames that the window keeps, in bytes of their pixels, past which those not in use go.
constexpr size_t kMostPictureBytes = size_t{64} << 20;
constexpr size_t kBytesPerPixel = 4;

/// The room of a display that tells none.
constexpr int kCommonScreenWidth = 1024, kCommonScreenHeight = 768;

/// The largest whole number by which the maps fit in this share of the room, and at least 1.
int WholeScaleToFit(int width, int height, int roomWidth, int roomHeight) {
    constexpr double kScreenShare = 0.6;
    if (width <= 0 || height <= 0) return 1;
    const double across = kScreenShare * roomWidth / width, down = kScreenShare * roomHeight / height;
    return std::max(1, static_cast<int>(std::min(across, down)));
}

/// Where a span of `shown` pixels begins along maps of `length` so that `centre` lies in its middle, as far as the
/// maps reach.
int SpanAround(int centre, int shown, int length) {
    return std::clamp(centre - shown / 2, 0, std::max(length - shown, 0));
}

/// The pixel of the main map's image at the middle of the player's view.
SDL_Point ViewCentre(const client::MapIconContext& context) {
    return {(2 * context.clip_x + context.clip_width) * context.tile_width / 2,
            (2 * context.margin_y + context.clip_height) * context.tile_height / 2};
}

}  // namespace

std::unique_ptr<MapWindow> MapWindow::Open(ZalkClient& client, IconStore& icons, const MacroKeys& keys,
                                           const std::string& title) {
    // Without an X display SDL would look for other screens, which a terminal session does not want.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    std::unique_ptr<MapWindow> shown(new MapWindow(client, icons, keys));
    shown->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 480, 480, 0);
    if (shown->window) shown->renderer = SDL_CreateRenderer(shown->window, -1, SDL_RENDERER_SOFTWARE);
    if (!shown->renderer) return nullptr;
    shown->font = OpenFont();
    shown->FindRoom();
    MapWindow* opened = shown.get();
    icons.WatchDropped([opened](uint32_t handle) { opened->DropPicture(handle); });
    // The client fetches and loads the world's icons only for a front end that says it shows them.
    client.TurnSupportedGlitzOn(static_cast<uint8_t>(EffectFlag::kGraphics));
    return shown;
}

MapWindow::~MapWindow() {
    icons.WatchDropped({});
    for (const auto& [handle, picture] : pictures) SDL_DestroyTexture(picture.texture);
    ReportIconMemory(client, true, pictureBytes);
    for (const auto& [text, texture] : textTextures) SDL_DestroyTexture(texture);
    if (font) TTF_CloseFont(font);
    if (TTF_WasInit()) TTF_Quit();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool MapWindow::Step() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return false;
        Handle(event);
    }
    Draw();
    return true;
}

void MapWindow::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: Key(event.key); break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) Click(event.button.x, event.button.y);
            break;
        // Resized, moved, shown again or uncovered, the window is drawn afresh.
        case SDL_WINDOWEVENT:
        case SDL_DISPLAYEVENT:
            // On a display of another size the maps are fitted again.
            if (FindRoom()) Fit();
            stale = true;
            break;
        default: break;
    }
}

void MapWindow::Key(const SDL_KeyboardEvent& event) {
    const KeyChange change = event.type == SDL_KEYUP ? KeyChange::kReleased
                             : event.repeat != 0     ? KeyChange::kRepeated
                                                     : KeyChange::kPressed;
    bool ran = false;
    if (const std::optional<WindowKey> key = WindowKeyOf(event.keysym)) {
        for (const std::string& macro : keys.MacrosFor(*key, change)) ran = client.ExecMacro(macro) || ran;
        // A key that a macro takes as it is pressed does not repeat the move, though that macro does not repeat.
        if (change == KeyChange::kRepeated && keys.BindsPress(*key)) ran = true;
    }
    // An arrow that runs no macro moves, as long as it is held.
    if (change == KeyChange::kReleased || ran) return;
    if (const uint8_t direction = DirectionOfKey(event.keysym.sym)) client.GenMoveCommand(direction);
}

void MapWindow::ShowControl(std::string_view id, int columns, int rows) {
    std::string named(id);
    if (columns > 0 && rows > 0) {
        if (shownControls.insert(named).second) controls.push_back(std::move(named));
    } else if (shownControls.erase(named) != 0) {
        std::erase(controls, named);
    }
}

MapWindow::Placement MapWindow::Place(bool rebuild) {
    Placement placement;
    placement.views.reserve(controls.size() + 1);
    SDL_Point centre{};
    const auto add = [&](const std::string* id, int x, int y) -> const Placed* {
        MapIconList* list = nullptr;
        if (client.GetMapIcons(id ? id->c_str() : nullptr, &list, 0, rebuild ? 1 : 0) != 0 && rebuild) {
            placement.changed = true;
        }
        if (!list) return nullptr;
        list->Lock();
        placement.views.push_back({list, x, y, list->context.pixel_width, list->context.pixel_height, id ? *id : ""});
        if (!id) centre = ViewCentre(list->context);
        list->Unlock();
        return &placement.views.back();
    };
    const Placed* main = add(nullptr, 0, 0);
    if (!main) return placement;
    // A main map larger than the room is shown around the player's view.
    placement.left = SpanAround(centre.x, room.width, main->width);
    placement.top = SpanAround(centre.y, room.height, main->height);
    // A control that begins beyond what the window can show is not seen, and is neither built nor placed.
    const int right = main->width;
    if (right >= placement.left + room.width) return placement;
    // The secondary controls stand right of the main map, each below the one before.
    int y = 0;
    for (const std::string& id : controls) {
        if (y >= placement.top + room.height) break;
        const Placed* control = add(&id, right, y);
        if (!control) {
            placement.complete = false;
            continue;
        }
        y += control->height;
    }
    return placement;
}

MapWindow::Placement MapWindow::Layout() {
    Placement placement = Place(true);
    int wantedWidth = 1, wantedHeight = 1;
    for (const Placed& view : placement.views) {
        wantedWidth = std::max(wantedWidth, view.x + view.width);
        wantedHeight = std::max(wantedHeight, view.y + view.height);
    }
    if (wantedWidth != width || wantedHeight != height) {
        width = wantedWidth;
        height = wantedHeight;
        Fit();
    }
    if (placement.left != left || placement.top != top) {
        left = placement.left;
        top = placement.top;
        stale = true;
    }
    return placement;
}

void MapWindow::Fit() {
    // Maps that fit are drawn as large as a whole number lets them in part of the room; what does not fit is cut off
    // at the room's edge.
    const int shownWidth = std::min(width, room.width), shownHeight = std::min(height, room.height);
    scale = WholeScaleToFit(shownWidth, shownHeight, room.width, room.height);
    SDL_SetWindowSize(window, shownWidth * scale, shownHeight * scale);
    SDL_RenderSetScale(renderer, static_cast<float>(scale), static_cast<float>(scale));
    stale = true;
}

bool MapWindow::FindRoom() {
    // The display's room, less what its desktop keeps for itself.
    SDL_Rect usable{};
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    const bool told = SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0;
    const Room found = told ? Room{usable.w, usable.h} : Room{kCommonScreenWidth, kCommonScreenHeight};
    const bool changed = found.width != room.width || found.height != room.height;
    room = found;
    return changed;
}

namespace {

/// While the client profiles itself, it counts each drawing of the window as its phase "Render", in tenths of a
/// microsecond as its other phases are.
class RenderTimer {
public:
    explicit RenderTimer(orvak::ZalkClient& client) : client(client), started(std::chrono::steady_clock::now()) {}
    ~RenderTimer() {
        if (!client.ClientProfilingEnabled()) return;
        const std::chrono::duration<uint64_t, std::ratio<1, 10'000'000>> took =
            std::chrono::duration_cast<std::chrono::duration<uint64_t, std::ratio<1, 10'000'000>>>(
                std::chrono::steady_clock::now() - started);
        client.AddToClientProfile(orvak::ToUnderlying(orvak::ClientProfileCategory::kRender), took.count());
    }
    RenderTimer(const RenderTimer&) = delete;
    RenderTimer& operator=(const RenderTimer&) = delete;

private:
    orvak::ZalkClient& client;
    std::chrono::steady_clock::time_point started;
};

}  // namespace

void MapWindow::Draw() {
    const RenderTimer timed(client);
    const Placement placement = Layout();
    if (placement.views.empty()) return;
    if (icons.Changes() != iconChanges) {
        iconChanges = icons.Changes();
        stale = true;
    }
    // A picture that nothing changed stays on the screen as it was drawn.
    if (!placement.changed && !stale) return;
    stale = false;
    ++drawings;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    DrawPlaced(placement);
    // Once the client leaves the world it forgets its controls and then empties its list; the frame kept is the
    // last one that showed the map with all its controls.
    const bool shown = placement.complete && placement.views.front().list->count != 0;
    if (keepFrames && shown) KeepFrame();
    SDL_RenderPresent(renderer);
}

void MapWindow::DrawPlaced(const Placement& placement) {
    for (const Placed& view : placement.views) {
        view.list->Lock();
        const int x = view.x - left, y = view.y - top;
        const SDL_Rect clip{x, y, view.width, view.height};
        SDL_RenderSetClipRect(renderer, &clip);
        DrawEntries(*view.list, x, y, view);
        view.list->Unlock();
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

void MapWindow::KeepFrame() {
    // The window may have been made another size than it asked for: the frame is what it shows, whatever its size.
    int shownWidth = 0, shownHeight = 0;
    if (SDL_GetRendererOutputSize(renderer, &shownWidth, &shownHeight) != 0 || shownWidth <= 0 || shownHeight <= 0) {
        return;
    }
    PixBits frame(shownWidth, shownHeight);
    const SDL_Rect whole{0, 0, shownWidth, shownHeight};
    // The rectangle read is in the window's own pixels, whatever the drawing's scale.
    if (SDL_RenderReadPixels(renderer, &whole, SDL_PIXELFORMAT_RGBA32, frame.Pixels().data(),
                             shownWidth * static_cast<int>(kBytesPerPixel)) == 0) {
        lastFrame = std::move(frame);
    }
}

void MapWindow::DrawEntries(const MapIconList& list, int x, int y, const Placed& view) {
    const auto anchored = [&view](const MapIcon& entry, int atX, int atY) {
        return AnchoredAt(entry, atX, atY, view.width, view.height);
    };
    WalkEntries(list, 0, list.count, x, y, client::kNoColor, anchored, [this](const PlacedEntry& placed) {
        DrawEntry(placed.entry, placed.x, placed.y, placed.tint);
        DrawMapText(placed.entry, placed.x, placed.y);
    });
}

void MapWindow::DrawEntry(const MapIcon& entry, int x, int y, uint32_t tint) {
    const SDL_Rect target{x + entry.x, y + entry.y, entry.width, entry.height};
    // A tile that the player does not see is drawn dark.
    if (entry.Has(client::kUnlit)) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer, &target);
        return;
    }
    if (entry.icon == client::kNoIcon || entry.IsPlaneMaster()) return;
    SDL_Texture* texture = Texture(entry.icon);
    if (!texture) return;
    const uint32_t color = MultiplyColours(tint, entry.color);
    SDL_SetTextureColorMod(texture, color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF);
    SDL_SetTextureAlphaMod(texture, color >> 24 & 0xFF);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
}

/// Map text stands in its box, which the list places from the entry's top left corner, down the image as `y` goes;
/// a text centred by its markup is centred in the box.
void MapWindow::DrawMapText(const MapIcon& entry, int x, int y) {
    if (!font || entry.maptext.View().empty() || entry.Has(client::kUnlit)) return;
    const std::string_view markup = entry.maptext.View();
    const std::string text = PlainText(markup).Text();
    if (text.find_first_not_of(" \n") == std::string::npos) return;
    const int boxWidth = entry.maptext_width ? entry.maptext_width : kDefaultTextBox;
    const int boxHeight = entry.maptext_height ? entry.maptext_height : kDefaultTextBox;
    SDL_Texture* texture = TextTexture(text, boxWidth);
    if (!texture) return;
    int textWidth = 0, textHeight = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &textWidth, &textHeight);
    const bool centred = markup.find("center") != std::string_view::npos;
    const int left = x + entry.x + entry.maptext_x + (centred ? (boxWidth - textWidth) / 2 : 0);
    const int top = y + entry.y + entry.maptext_y;
    const SDL_Rect target{left, top, textWidth, std::min(textHeight, boxHeight)};
    const SDL_Rect source{0, 0, textWidth, target.h};
    SDL_RenderCopy(renderer, texture, &source, &target);
}

SDL_Texture* MapWindow::TextTexture(const std::string& text, int wrapWidth) {
    const std::string key = std::to_string(wrapWidth) + ":" + text;
    if (const auto known = textTextures.find(key); known != textTextures.end()) return known->second;
    if (textTextures.size() >= kMostTextPictures) {
        for (const auto& [old, texture] : textTextures) SDL_DestroyTexture(texture);
        textTextures.clear();
    }
    constexpr SDL_Color kWhite{255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), kWhite, static_cast<uint32_t>(wrapWidth));
    SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    textTextures.emplace(key, texture);
    return texture;
}

SDL_Texture* MapWindow::Texture(uint32_t handle) {
    if (const auto found = pictures.find(handle); found != pictures.end()) {
        found->second.usedIn = drawings;
        return found->second.texture;
    }
    const PixBits* bits = icons.Frame(handle);
    if (!bits || bits->Width() <= 0 || bits->Height() <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(bits->Width()) * static_cast<size_t>(bits->Height()) * kBytesPerPixel;
    if (pictureBytes + bytes > kMostPictureBytes) KeepPicturesBounded();
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, bits->Width(), bits->Height());
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, bits->Pixels().data(), bits->Width() * static_cast<int>(kBytesPerPixel));
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    pictures.emplace(handle, Picture{.texture = texture, .bytes = bytes, .usedIn = drawings});
    pictureBytes += bytes;
    ReportIconMemory(client, false, bytes);
    return texture;
}

void MapWindow::KeepPicturesBounded() {
    // What this drawing uses stays, though together it may pass the bound; the rest is made again when it is drawn.
    std::erase_if(pictures, [this](const auto& entry) {
        const Picture& picture = entry.second;
        if (picture.usedIn == drawings) return false;
        SDL_DestroyTexture(picture.texture);
        pictureBytes -= picture.bytes;
        ReportIconMemory(client, true, picture.bytes);
        return true;
    });
}

void MapWindow::DropPicture(uint32_t handle) {
    const auto found = pictures.find(handle);
    if (found == pictures.end()) return;
    SDL_DestroyTexture(found->second.texture);
    pictureBytes -= found->second.bytes;
    ReportIconMemory(client, true, found->second.bytes);
    pictures.erase(found);
}

const MapIcon* MapWindow::EntryAt(const MapIconList& list, uint32_t first, uint32_t end, int x, int y, SDL_Point origin,
                                  const Placed& view, SDL_Point& corner) const {
    // The entry drawn last over the point is the one clicked: a group's children over it, then the group, then those
    // beneath it.
    for (uint32_t i = std::min(end, list.total_count); i-- > first;) {
        const MapIcon& entry = list.icons[i];
        if (IsHiddenTarget(entry)) continue;
        const SDL_Point at = AnchoredAt(entry, origin.x, origin.y, view.width, view.height);
        const SDL_Point inner{at.x + entry.x, at.y + entry.y};
        if (entry.child_end != 0) {
            if (const MapIcon* hit = EntryAt(list, entry.first_over_child, entry.child_end, x, y, inner, view, corner))
                return hit;
        }
        const bool inside = x >= inner.x && x < inner.x + entry.width && y >= inner.y && y < inner.y + entry.height;
        if (inside && !entry.cid.IsNull() && entry.icon != client::kNoIcon) {
            corner = inner;
            return &entry;
        }
        if (entry.child_end != 0) {
            if (const MapIcon* hit =
                    EntryAt(list, entry.first_child, entry.first_over_child, x, y, inner, view, corner))
                return hit;
        }
    }
    return nullptr;
}

void MapWindow::Click(int x, int y) {
    x = x / scale + left;
    y = y / scale + top;
    MouseParams mouse;
    for (const Placed& view : Place(false).views) {
        if (x < view.x || x >= view.x + view.width || y < view.y || y >= view.y + view.height) continue;
        MapIconList& list = *view.list;
        SDL_Point corner{};
        list.Lock();
        // Positions within a control count from its own corner.
        const int localX = x - view.x, localY = y - view.y;
        if (const MapIcon* entry = EntryAt(list, 0, list.count, localX, localY, {0, 0}, view, corner)) {
            mouse.object = entry->cid;
            mouse.control = view.id;
            mouse.iconX = static_cast<int16_t>(localX - corner.x + 1);
            mouse.iconY = static_cast<int16_t>(entry->height - (localY - corner.y));
            mouse.tileX = static_cast<int16_t>(entry->tile_x + 1);
            mouse.tileY = static_cast<int16_t>(list.context.tiles_y - entry->tile_y);
            // Where in the control the click fell: the tile counted from 1 at the lower left, and the pixel within it.
            const int tileWidth = std::max<int>(list.context.tile_width, 1);
            const int tileHeight = std::max<int>(list.context.tile_height, 1);
            const int fromBottom = view.height - 1 - localY;
            mouse.screenTileX = static_cast<int16_t>(localX / tileWidth + 1);
            mouse.screenPixelX = static_cast<int16_t>(localX % tileWidth + 1);
            mouse.screenTileY = static_cast<int16_t>(fromBottom / tileHeight + 1);
            mouse.screenPixelY = static_cast<int16_t>(fromBottom % tileHeight + 1);
        }
        list.Unlock();
        break;
    }
    mouse.button = mouse.buttons = MouseParams::kLeft;
    if (!mouse.object.IsNull()) client.GenClickCommand(mouse);
}

std::optional<std::string> MapWindow::SaveFrame(const std::string& path) const {
    if (!lastFrame) return "no frame was drawn";
    const std::optional<IconFileBytes> png = WritePngIcon(*lastFrame);
    if (!png) return "the frame could not be encoded";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::strerror(errno);
    const std::span<const uint8_t> bytes(png->data(), png->size());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int error = written ? 0 : errno;
    if (std::fclose(file) != 0 || !written) return std::strerror(written ? errno : error);
    return std::nullopt;
}

}  // namespace pravik
