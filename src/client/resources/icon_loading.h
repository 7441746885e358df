#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "icons/model/icon_context.h"

namespace orvak::client {

class ZalkClientCore;
struct ClientResource;

/// The context of every icon that the client reads: an operation stream finds the icons and pictures that it names
/// among the world's resources, which are fetched and loaded as they would be for the map, and the icons played from
/// nested streams are kept in the cache.
class ClientIconContext final : public IconContext {
public:
    explicit ClientIconContext(ZalkClientCore& client);

    std::unique_ptr<IconContext> Clone() const override { return std::make_unique<ClientIconContext>(*this); }
    void Load(uint32_t id, LoadHandler handler) override;
    /// The front end's icon for the resource, once it is loaded.
    RefPtr<QXIcon> Check(uint32_t id) override;
    std::optional<IconFileBytes> File(uint32_t id) override;
    bool Save(uint32_t id, RefPtr<QXIcon> icon) override;

private:
    ZalkClientCore* client;
};

/// Reads a resource of the cache into the front end's icon for its id. An operation stream is played once the
/// resources that it names are there, so it may finish later: the record is marked as being read until then. False
/// when the icon could not be read, or not begun.
bool LoadResourceIcon(ZalkClientCore& client, uint32_t id, ClientResource& record);

/// Plays the operation stream of the cache entry of `streamCrc` into an icon, keeps that in the cache, and calls
/// `done` with its CRC, or with nothing when the stream could not be played. False when it could not be begun.
bool PlayIconStream(ZalkClientCore& client, uint32_t streamCrc, std::function<void(std::optional<uint32_t>)> done);

}  // namespace orvak::client
