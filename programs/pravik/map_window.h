#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "api/map_icons.h"
#include "api/zalk_client.h"
#include "icon_store.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace pravik {

/// A window that shows the main map: it draws the client's display list each frame, in order, alpha blended, and
/// passes the arrow keys and clicks on the map to the client. Text stays in the terminal.
class MapWindow {
public:
    /// Null when there is no display to open a window on.
    static std::unique_ptr<MapWindow> Open(orvak::ZalkClient& client, const IconStore& icons);
    ~MapWindow();
    MapWindow(const MapWindow&) = delete;
    MapWindow& operator=(const MapWindow&) = delete;

    /// Handles the window's events and draws the map when it changed. False once the window was closed.
    bool Step();
    /// Keeps a copy of each frame drawn, for `SaveFrame`.
    void KeepFrames() { keepFrames = true; }
    /// Writes the last frame drawn to a PNG file.
    bool SaveFrame(const std::string& path) const;

private:
    MapWindow(orvak::ZalkClient& client, const IconStore& icons) : client(client), icons(icons) {}
    void Draw();
    void DrawEntries(const orvak::client::MapIconList& list, uint32_t first, uint32_t end, int x, int y);
    void DrawEntry(const orvak::client::MapIcon& entry, int x, int y);
    SDL_Texture* Texture(uint32_t handle);
    void Click(int x, int y);

    orvak::ZalkClient& client;
    const IconStore& icons;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unordered_map<uint32_t, SDL_Texture*> textures;
    int width = 0, height = 0;
    bool keepFrames = false;
    std::optional<orvak::PixBits> lastFrame;
};

}  // namespace pravik
