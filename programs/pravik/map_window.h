#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "api/map_icons.h"
#include "api/zalk_client.h"
#include "icon_store.h"
#include "macro_keys.h"

struct SDL_KeyboardEvent;
union SDL_Event;
struct SDL_Point;
struct SDL_Renderer;
typedef struct _TTF_Font TTF_Font;
struct SDL_Texture;
struct SDL_Window;

namespace pravik {

/// A window that shows the main map and, right of it, the secondary map controls that the world's screen objects
/// fill, one below the other: it draws each control's display list, in order, alpha blended, whenever a list or the
/// window changed, and passes its keys to the macros of the world's client script, the arrow keys that no macro takes
/// to movement, and clicks on the maps to the client. Text stays in the terminal.
///
/// The window stays within the display: maps that fit are drawn as large as a whole multiple lets them in part of the
/// screen, and of a main map larger than the display the window shows the part around the player's view. What reaches
/// beyond the display is cut off, and the controls that lie wholly there are neither built nor drawn. It keeps a
/// picture of each icon frame that it draws until the icon store lets the frame go, and no more than a bounded amount
/// of them.
class MapWindow {
public:
    /// Null when there is no display to open a window on. `title` names the way in; `icons` and `keys`, those that the
    /// client binds, outlive the window.
    static std::unique_ptr<MapWindow> Open(orvak::ZalkClient& client, IconStore& icons, const MacroKeys& keys,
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
    /// Writes the last frame drawn, as the window showed it, to a PNG file; what went wrong, or nothing.
    std::optional<std::string> SaveFrame(const std::string& path) const;

private:
    /// Where one map control's list is drawn in the window, and its size there.
    struct Placed {
        orvak::client::MapIconList* list = nullptr;
        int x = 0, y = 0, width = 0, height = 0;
        std::string id;  ///< Of a secondary control; empty for the main map.
    };
    /// The lists that the window shows and where they stand; `changed` when a list built anew differs from the last.
    struct Placement {
        std::vector<Placed> views;
        bool changed = false;
        /// Every control within the window's reach had a list.
        bool complete = true;
        /// The first pixel of the maps that the window shows, across and down.
        int left = 0, top = 0;
    };
    /// The room that the window may take on the display, in the screen's pixels.
    struct Room {
        int width = 0, height = 0;
    };
    /// The picture of an icon frame, and the last drawing that used it.
    struct Picture {
        SDL_Texture* texture = nullptr;
        size_t bytes = 0;
        uint64_t usedIn = 0;
    };

    MapWindow(orvak::ZalkClient& client, IconStore& icons, const MacroKeys& keys)
        : client(client), icons(icons), keys(keys) {}
    /// Handles one event of the window's queue.
    void Handle(const SDL_Event& event);
    /// A key pressed, repeated as it is held, or let go.
    void Key(const SDL_KeyboardEvent& event);
    void Draw();
    void DrawPlaced(const Placement& placement);
    /// Keeps the frame just drawn as the window shows it.
    void KeepFrame();
    /// The lists of the main map and of the shown controls within the window's reach, built anew when asked, and
    /// where they stand.
    Placement Place(bool rebuild);
    /// The lists built anew and laid out; the window takes their size, within the display.
    Placement Layout();
    /// Sizes the window for the maps, within the room, and scales the drawing to it.
    void Fit();
    /// Whether the room changed.
    bool FindRoom();
    /// The list's entries from (x, y), each tinted by its own colour and by that of the groups that hold it.
    void DrawEntries(const orvak::client::MapIconList& list, int x, int y, const Placed& view);
    void DrawEntry(const orvak::client::MapIcon& entry, int x, int y, uint32_t tint);
    void DrawMapText(const orvak::client::MapIcon& entry, int x, int y);
    /// The picture of a map text, made once for each text while few are kept.
    SDL_Texture* TextTexture(const std::string& text, int wrapWidth);
    SDL_Texture* Texture(uint32_t handle);
    /// Lets go of the pictures that the drawing under way has not used, once the pictures kept pass their bound.
    void KeepPicturesBounded();
    void DropPicture(uint32_t handle);
    /// The entry of [first, end) that a click at (x, y) meets, its children placed from `origin`, and in `corner` the
    /// top left corner where it is drawn.
    const orvak::client::MapIcon* EntryAt(const orvak::client::MapIconList& list, uint32_t first, uint32_t end, int x,
                                          int y, SDL_Point origin, const Placed& view, SDL_Point& corner) const;
    void Click(int x, int y);

    orvak::ZalkClient& client;
    IconStore& icons;
    const MacroKeys& keys;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    /// By the handle of the frame.
    std::unordered_map<uint32_t, Picture> pictures;
    size_t pictureBytes = 0;
    /// Counts the drawings of the window.
    uint64_t drawings = 0;
    /// Null when no font could be opened: map text is then not drawn.
    TTF_Font* font = nullptr;
    std::unordered_map<std::string, SDL_Texture*> textTextures;
    /// The secondary map controls shown, in the order the client first told of them, and the same as a set.
    std::vector<std::string> controls;
    std::unordered_set<std::string> shownControls;
    int width = 0, height = 0;  ///< Of the maps, in their own pixels.
    /// Found as the window opens and again whenever it or the display changes.
    Room room;
    /// Each pixel of the maps is drawn as a square of this many of the screen's.
    int scale = 1;
    /// The first pixel of the maps that the window shows: beyond 0 when the maps are larger than the room.
    int left = 0, top = 0;
    /// Something other than the lists changed what the window shows: its size, what covered it, the icons.
    bool stale = true;
    uint64_t iconChanges = 0;
    bool keepFrames = false;
    std::optional<orvak::PixBits> lastFrame;
};

}  // namespace pravik
