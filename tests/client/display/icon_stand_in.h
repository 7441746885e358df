#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "client/world/client_world.h"
#include "icons/model/icon.h"

namespace orvak::test {

/// The icon resources beside a hand-filled world: icons are loaded by handing them over, and every other id counts
/// as a resource that is still being fetched.
class IconStandIn final : public client::IconResources {
public:
    explicit IconStandIn(client::ClientWorld& world) : world(world) { world.iconResources = this; }
    ~IconStandIn() override { world.iconResources = nullptr; }
    IconStandIn(const IconStandIn&) = delete;
    IconStandIn& operator=(const IconStandIn&) = delete;

    /// Builds the icon's animation tables, as a load does.
    void Load(uint32_t id, const QXIcon& icon, uint16_t width = 32, uint16_t height = 32) {
        icons[id] = {
            .loaded = true, .tables = world.iconAnimations.BuildIconStateTable(icon), .width = width, .height = height};
    }
    std::optional<client::IconResourceInfo> FindIcon(uint32_t id) const override {
        asked.push_back(id);
        const auto found = icons.find(id);
        if (found == icons.end()) return client::IconResourceInfo{};
        return found->second;
    }
    void RegisterIcon(uint32_t id) override { registered.push_back(id); }

    mutable std::vector<uint32_t> asked;
    std::vector<uint32_t> registered;

private:
    client::ClientWorld& world;
    std::map<uint32_t, client::IconResourceInfo> icons;
};

}  // namespace orvak::test
