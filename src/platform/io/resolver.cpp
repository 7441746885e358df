#include "platform/io/resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/io/event_loop.h"
#include "platform/io/input_during_waits.h"

namespace orvak::platform {
namespace {

/// How often a caller that waits for a look-up looks whether the process is ending, and hears its input.
constexpr std::chrono::milliseconds kLookInterval{100};

std::optional<std::string> FirstAddressText(const std::string& name) {
    const addrinfo hints{.ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
    addrinfo* answers = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &answers) != 0) return std::nullopt;
    char text[NI_MAXHOST] = {};
    const bool isWritten =
        getnameinfo(answers->ai_addr, answers->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0;
    freeaddrinfo(answers);
    return isWritten ? std::optional<std::string>(text) : std::nullopt;
}

/// Shared by the caller and the thread, which may outlive it.
template <typename Answer>
struct BoundedLookup {
    std::mutex mutex;
    std::condition_variable answered;
    bool isDone = false;  ///< Under the mutex, as the answer.
    std::optional<Answer> answer;
};

/// Runs `lookUp` on a thread of its own and waits for its answer until the deadline, or soon after the process is
/// asked to stop; the look-up then goes on unseen.
template <typename Answer, typename LookUp>
std::optional<Answer> LookUpBy(LookUp lookUp, std::chrono::steady_clock::time_point deadline) {
    const auto start = std::chrono::steady_clock::now();
    const auto lookup = std::make_shared<BoundedLookup<Answer>>();
    try {
        std::thread([lookup, lookUp = std::move(lookUp)] {
            std::optional<Answer> found = lookUp();
            const std::lock_guard lock(lookup->mutex);
            lookup->answer = std::move(found);
            lookup->isDone = true;
            lookup->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(lookup->mutex);
    while (!lookup->isDone) {
        const auto last = LookDuringWait(start, deadline);
        const auto now = std::chrono::steady_clock::now();
        if (now >= last) return std::nullopt;
        lookup->answered.wait_until(lock, std::min(last, now + kLookInterval));
    }
    return lookup->answer;
}

}  // namespace

std::optional<uint32_t> ResolveNow(const std::string& name) {
    const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* answers = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &answers) != 0) return std::nullopt;
    const uint32_t host = ntohl(reinterpret_cast<const sockaddr_in*>(answers->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(answers);
    return host;
}

std::optional<uint32_t> ResolveBy(const std::string& name, std::chrono::steady_clock::time_point deadline) {
    return LookUpBy<uint32_t>([name] { return ResolveNow(name); }, deadline);
}

std::optional<std::string> ResolveNumericBy(const std::string& name, std::chrono::steady_clock::time_point deadline) {
    return LookUpBy<std::string>([name] { return FirstAddressText(name); }, deadline);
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
