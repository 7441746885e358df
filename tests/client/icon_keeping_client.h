#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "client/recording_client.h"
#include "icons/model/icon.h"

namespace orvak::test {

/// A front end that keeps the icons that the client loads and numbers their frames as a window does: a frame's handle
/// is its place in `frames`, counted from 1.
class IconKeepingClient : public RecordingClient {
public:
    QXIcon* GetIconObject_CIO(uint32_t resource) override {
        std::unique_ptr<QXIcon>& icon = icons[resource];
        if (!icon) icon = std::make_unique<QXIcon>();
        return icon.get();
    }
    QXIcon* FindIconObject_CIO(uint32_t resource) override {
        const auto found = icons.find(resource);
        return found == icons.end() ? nullptr : found->second.get();
    }
    void IconLoaded_CIO(uint32_t resource) override {
        FindIconObject_CIO(resource)->ForEachFrame([&](QXFrame& frame) {
            frame.block = static_cast<int>(frames.size() + 1);
            frames.push_back(frame.SharedBits());
        });
    }
    void ReleaseIcon_CIO(uint32_t resource, bool) override { icons.erase(resource); }

    std::map<uint32_t, std::unique_ptr<QXIcon>> icons;
    std::vector<PixBitsShared> frames;
};

}  // namespace orvak::test
