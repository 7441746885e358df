#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/map_icons.h"
#include "api/zalk_client.h"
#include "icon_store.h"
#include "macro_keys.h"

struct SDL_KeyboardEvent;
struct SDL_Point;
struct SDL_Renderer;
typedef struct _TTF_Font TTF_Font;
struct SDL_Texture;
struct SDL_Window;

namespace pravik {

/// A window that shows the main map and, right of it, the secondary map controls that the world's screen objects
/// fill, one below the other: it draws each control's display list each frame, in order, alpha blended, and passes
/// its keys to the macros of the world's client script, the arrow keys that no macro takes to movement, and clicks on
/// the maps to the client. Text stays in the terminal.
class MapWindow {
public:
    /// Null when there is no display to open a window on. `title` names the way in; `keys` are those that the client
    /// binds, which outlive the window.
    static std::unique_ptr<MapWindow> Open(orvak::ZalkClient& client, const IconStore& icons, const MacroKeys& keys,
                                           const std::string& title);
    ~MapWindow();
    MapWindow(const MapWindow&) = delete;
    MapWindow& operator=(const MapWindow&) = delete;

    /// Handles the window's events and draws the maps when they changed. False once the window was closed.
    bool Step();
    /// The client told the box of a secondary map control: one with cells is shown, one without is not.
    void ShowControl(std::string_view id, int width, int height);
    /// Keeps a copy of each frame drawn, for `SaveFrame`.
    void KeepFrames() { keepFrames = true; }
    /// Writes the last frame drawn to a PNG file; what went wrong, or nothing.
    std::optional<std::string> SaveFrame(const std::string& path) const;

private:
    /// Where one map control's list is drawn in the window, and its size there.
    struct Placed {
        orvak::client::MapIconList* list = nullptr;
        int x = 0, y = 0, width = 0, height = 0;
        std::string id;  ///< Of a secondary control; empty for the main map.
    };

    MapWindow(orvak::ZalkClient& client, const IconStore& icons, const MacroKeys& keys)
        : client(client), icons(icons), keys(keys) {}
    /// A key pressed, repeated as it is held, or let go.
    void Key(const SDL_KeyboardEvent& event);
    void Draw();
    /// The lists of the main map and of the shown controls, built anew when asked, and where they stand.
    std::vector<Placed> Place(bool rebuild);
    /// The lists built anew and laid out; the window takes their size.
    std::vector<Placed> Layout();
    /// The list's entries from (x, y), each tinted by its own colour and by that of the groups that hold it.
    void DrawEntries(const orvak::client::MapIconList& list, int x, int y, const Placed& view);
    void DrawEntry(const orvak::client::MapIcon& entry, int x, int y, uint32_t tint);
    void DrawMapText(const orvak::client::MapIcon& entry, int x, int y);
    /// The picture of a map text, made once for each text while few are kept.
    SDL_Texture* TextTexture(const std::string& text, int wrapWidth);
    SDL_Texture* Texture(uint32_t handle);
    /// The entry of [first, end) that a click at (x, y) meets, its children placed from `origin`, and in `corner` the
    /// top left corner where it is drawn.
    const orvak::client::MapIcon* EntryAt(const orvak::client::MapIconList& list, uint32_t first, uint32_t end, int x,
                                          int y, SDL_Point origin, const Placed& view, SDL_Point& corner) const;
    void Click(int x, int y);

    orvak::ZalkClient& client;
    const IconStore& icons;
    const MacroKeys& keys;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unordered_map<uint32_t, SDL_Texture*> textures;
    /// Null when no font could be opened: map text is then not drawn.
    TTF_Font* font = nullptr;
    std::unordered_map<std::string, SDL_Texture*> textTextures;
    /// The secondary map controls shown, in the order the client first told of them.
    std::vector<std::string> controls;
    int width = 0, height = 0;  ///< Of the maps, in their own pixels.
    /// Each pixel of the maps is drawn as a square of this many of the screen's.
    int scale = 1;
    /// The last layout found the list of every control shown.
    bool complete = true;
    bool keepFrames = false;
    std::optional<orvak::PixBits> lastFrame;
};

}  // namespace pravik
