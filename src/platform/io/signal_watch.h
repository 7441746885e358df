#pragma once

#include <functional>

#include "platform/io/descriptor.h"

namespace orvak::platform {

class EventLoop;

enum class Signal {
    kStopRequested,  ///< An interrupt from the terminal, its hang-up, or a request to terminate.
    kChildEnded,
};

/// Delivers signals from the event loop rather than in the middle of things, and keeps a broken pipe from ending the
/// process. A second request to stop that arrives before the loop has seen the first ends the process, so that a
/// program that never returns to the loop can still be interrupted, and so does the third in any case, so that one
/// that goes on after hearing the first two can be too. A hang-up that the program was started to ignore stays
/// ignored. One per process.
class SignalWatch {
public:
    SignalWatch(EventLoop& loop, std::function<void(Signal)> callback);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    /// The number of the signal that asked to stop last, as a program tells its caller how it was ended; 0 while none
    /// has.
    int StopSignal() const;

private:
    void Deliver();

    EventLoop& loop;
    std::function<void(Signal)> callback;
    Descriptor wakeUp;
};

}  // namespace orvak::platform
