#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "world_format/values/ids.h"

namespace orvak::server {

class HttpServerLink;

/// "/icon/N": the frame of the web image record N as a PNG picture of its own, made once into the world's browser
/// cache and redirected to.
void ServeIconFrame(HttpServerLink& link, std::optional<uint32_t> imageId);

/// Which frame of an icon an object shows: its state, its direction (or the one to fall back to when the state has too
/// few), whether it moves, and when its animation began.
struct IconFrameRequest {
    ResourceId resource = kNoId;
    StringId state = kNoId;
    uint8_t fallbackDir = 2;
    uint8_t dir = 2;
    bool isMoving = false;
    float t1 = 0;
    float t2 = 0;
    uint8_t turnMode = 1;
    bool isTimed = false;
};

/// The id of the web image record of that frame, registering the icon's states on first need.
std::optional<uint32_t> IconFrameAt(const IconFrameRequest& request);

/// The record of an icon resource's first frame facing south, when the resource is an icon.
std::optional<uint32_t> IconFrameOfResource(uint32_t resource);

/// A direction as an icon turned by 180 degrees (2), a quarter anticlockwise (4) or clockwise (8) shows it.
uint8_t TurnDir(uint8_t mode, uint8_t direction);

}  // namespace orvak::server
