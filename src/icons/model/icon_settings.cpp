/*
 * Keeps one unsynchronised set of values for the whole process. An icon copies the native flag
 * when it is built, but a non-native one asks for the tile size on each call, so a new size
 * changes the tile count of existing icons.
 */
#include "icons/model/icon_settings.h"

#include <algorithm>

namespace orvak {
namespace {

struct IconSettings {
    PixelSize size{32, 32};
    bool native = true;
    int maxGraphics = 0;
    uint32_t worldVersion = 0;
};

constinit IconSettings settings;

}  // namespace

void setIconSize(uint16_t width, uint16_t height) {
    // At least 1, because the tile counts divide by these sides.
    settings.size = {std::max<uint16_t>(width, 1), std::max<uint16_t>(height, 1)};
}

PixelSize getIconSize() {
    return settings.size;
}

void setNativeIcons(bool native) {
    settings.native = native;
}

bool getNativeIcons() {
    return settings.native;
}

void setMaxGraphics(int count) {
    settings.maxGraphics = count;
}

int getMaxGraphics() {
    return settings.maxGraphics;
}

void SetIconWorldVersion(uint32_t version) {
    settings.worldVersion = version;
}

uint32_t GetIconWorldVersion() {
    return settings.worldVersion;
}

}  // namespace orvak
