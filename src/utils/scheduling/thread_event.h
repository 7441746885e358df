#pragma once

#include <chrono>
#include <memory>

namespace orvak {

struct ZalkThreadEventShared;

/// A flag that threads can wait for. It starts clear and stays set until it is reset. Copies are the same event, which
/// lives as long as any of them, so give each thread its own copy.
class ZalkThreadEvent {
public:
    ZalkThreadEvent();

    void Set() const;
    void Reset() const;
    /// Releases those who are waiting now and leaves the event clear.
    void Pulse() const;

    void Wait() const;
    /// False when the time ran out first.
    [[nodiscard]] bool Wait(std::chrono::milliseconds timeout) const;

private:
    std::shared_ptr<ZalkThreadEventShared> shared;
};

}  // namespace orvak
