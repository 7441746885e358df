#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/io/descriptor.h"

namespace orvak::platform {

/// Input that a program goes on hearing while a bounded wait holds its thread away from the event loop, so that a
/// person who asks it to end is heard during the wait, as a signal is. While one lives, the waits of the thread that
/// made it hand the descriptor to `hear` whenever it is readable; waits on other threads leave it alone.
///
/// `hear` runs in the middle of whatever waits, so it only takes the input in and leaves it for the event loop; it may
/// note a request to stop (`NoteStopRequest`), which cuts the wait short as a signal does. It takes what is readable,
/// or the wait would find it readable again at once; it gives false once the input has ended, and is not called again.
/// One at a time on a thread; made and destroyed on that thread. Code that runs without waiting looks up at its next
/// step once input has come (`IsLookDue`), which a thread of its own watches for.
class InputDuringWaits {
public:
    InputDuringWaits(int descriptor, std::function<bool()> hear);
    ~InputDuringWaits();
    InputDuringWaits(const InputDuringWaits&) = delete;
    InputDuringWaits& operator=(const InputDuringWaits&) = delete;

    /// The input of the calling thread, while there is one and it has not ended.
    static InputDuringWaits* OfThisThread();

    int Descriptor() const { return descriptor; }
    /// Hands the input to its hearer when it is readable now.
    void HearWhatCame();

private:
    void Watch() const;

    int descriptor;
    std::function<bool()> hear;
    bool hearing = false;
    platform::Descriptor watchEnd;
    std::thread watcher;
};

/// What a wait that cannot return to the event loop does each time it looks up: it hears the input that came meanwhile,
/// and gives the moment by which it ends, as `StopAwareDeadline` does. Once the wait is past `StopDeadline` it calls
/// the thread's handler of cut waits as well.
std::chrono::steady_clock::time_point LookDuringWait(std::chrono::steady_clock::time_point start,
                                                     std::chrono::steady_clock::time_point deadline);

/// What code that runs for long without waiting does now and then, so that the program's end is heard as it is during
/// a wait: it hears the input that came meanwhile, a few times a second at most, and once the program is past
/// `StopDeadline` it calls the thread's handler of cut waits and gives true. Costs next to nothing while the program
/// has not been asked to end and hears no input.
bool LookWhileRunning();

/// The descriptor of the input that this thread's waits hear, which a wait that polls may watch beside its own to look
/// up as soon as input comes; -1 when there is none.
int InputHeardDuringWaits();

}  // namespace orvak::platform
