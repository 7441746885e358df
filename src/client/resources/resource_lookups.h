#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/url_resource_info.h"
#include "utils/containers/byte_view.h"
#include "utils/scheduling/classy_callback.h"

namespace orvak::client {

class ZalkClientCore;

/// The files that the front end's interface asks for by address: a web address goes to the web resources, a resource
/// reference or a resource file's name is answered from the client's caches once the world has named or sent the
/// file. Each callback is run once, with a `UrlResourceInfo` in its data or with none.
///
/// The waiting requests live with the world's state: `Clear` drops them, cancelled.
class ResourceLookups {
public:
    explicit ResourceLookups(ZalkClientCore& client) : client(client) {}
    ~ResourceLookups() { Clear(); }
    ResourceLookups(const ResourceLookups&) = delete;
    ResourceLookups& operator=(const ResourceLookups&) = delete;

    /// The client's answer to `OrvakLib::LookupUrlResource`.
    void Lookup(std::string_view address, ClassyCallback* callback, bool reload);
    /// The world named the id of a name that was asked for.
    void ResolveNamed(std::string_view name, uint32_t id);
    /// Whether a name is waiting for the world to name its id.
    bool IsWaitingFor(std::string_view name) const { return waitingNames.contains(std::string(name)); }
    /// Hands the waiting requests of a resource its file, once it is there.
    void DeliverWaiting(uint32_t id);
    /// The names that the next request pass asks the world for; taken by it.
    std::vector<std::string> TakeAskedNames() { return std::move(askedNames); }

    /// Where the front end keeps files of its skin, which names that no resource has are looked for in.
    std::string localSkinFolder;

    void Clear();

private:
    void RequestById(uint32_t id, ClassyCallback* callback, std::string_view name);
    void DeliverAll(uint32_t id);
    void Deliver(ClassyCallback* callback, ByteView contents, UrlResourceInfo info);

    ZalkClientCore& client;
    std::multimap<std::string, ClassyCallback*> waitingNames;
    std::multimap<uint32_t, ClassyCallback*> waitingIds;  ///< In the order of asking, for each id.
    std::map<std::string, uint32_t, std::less<>> names;
    std::vector<std::string> askedNames;
    /// Resources whose stream is being played for those that wait.
    std::set<uint32_t> playing;
};

}  // namespace orvak::client
