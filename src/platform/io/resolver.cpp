#include "platform/io/resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/io/event_loop.h"

namespace orvak::platform {

std::optional<uint32_t> ResolveNow(const std::string& name) {
    const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* answers = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &answers) != 0) return std::nullopt;
    const uint32_t host = ntohl(reinterpret_cast<const sockaddr_in*>(answers->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(answers);
    return host;
}

std::string OwnHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, HOST_NAME_MAX);
    return name;
}

/// The thread cannot be stopped, so it is cut off from the loop instead.
struct Resolution::Shared {
    static void Answer(const std::shared_ptr<Shared>& shared, std::optional<uint32_t> host) {
        const std::lock_guard lock(shared->mutex);
        if (!shared->loop) return;
        shared->loop->Post([shared, host] {
            if (const Callback callback = std::exchange(shared->callback, nullptr)) callback(host);
        });
    }

    std::mutex mutex;
    EventLoop* loop = nullptr;  ///< Under the mutex.
    Callback callback;          ///< The loop's thread only.
};

Resolution::Resolution(EventLoop& loop, std::string name, Callback callback) : shared(std::make_shared<Shared>()) {
    shared->loop = &loop;
    shared->callback = std::move(callback);
    try {
        std::thread([shared = shared, name = std::move(name)] { Shared::Answer(shared, ResolveNow(name)); }).detach();
    } catch (const std::system_error&) {
        Shared::Answer(shared, std::nullopt);
    }
}

Resolution::~Resolution() {
    shared->callback = nullptr;
    const std::lock_guard lock(shared->mutex);
    shared->loop = nullptr;
}

}  // namespace orvak::platform
