#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvak::platform {

class EventLoop;

/// The first IPv4 address of a host. Blocks for as long as the name service takes.
std::optional<uint32_t> ResolveNow(const std::string& name);

/// The first IPv4 address of a host, as a look-up on a thread of its own finds it. Nothing when the host has none, or
/// when the name service has not answered by the deadline, or soon after the process is asked to stop.
std::optional<uint32_t> ResolveBy(const std::string& name, std::chrono::steady_clock::time_point deadline);

/// The first address of a host, IPv4 or IPv6, written in numbers, as a look-up on a thread of its own finds it.
/// Nothing when the host has none, or when the name service has not answered by the deadline, or soon after the
/// process is asked to stop; the look-up then goes on unseen. For any thread that must not wait long.
std::optional<std::string> ResolveNumericBy(const std::string& name, std::chrono::steady_clock::time_point deadline);

/// What this machine calls itself.
std::string OwnHostName();

/// A look-up under way on a thread of its own. Its answer is delivered by the event loop, unless this object has been
/// destroyed by then. It belongs to the loop's thread.
class Resolution {
public:
    using Callback = std::function<void(std::optional<uint32_t> host)>;

    Resolution(EventLoop& loop, std::string name, Callback callback);
    ~Resolution();
    Resolution(const Resolution&) = delete;
    Resolution& operator=(const Resolution&) = delete;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
};

}  // namespace orvak::platform
