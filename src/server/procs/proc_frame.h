#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "server/model/values/ref_counts.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/held_records.h"
#include "world_format/code/opcodes.h"
#include "world_format/values/input_type.h"

// A call of a proc is one `ProcFrame`, followed in memory by its slots:
//
//     registers | locals | saved registers | value stack | constants | arguments
//
// A frame never moves: one that sleeps is only linked elsewhere. Every slot but the constants owns the value in it, so
// whoever uses up a counted value on the stack leaves null there. That is what lets an error unwind from anywhere, and
// deletion find every reference.

namespace orvak::server {

struct ListRecord;
struct ProcFrame;
struct Step;
class ValueVisitor;

using SlotIndex = uint32_t;

// The registers. A frame lets go of its slots from the last to the first.
inline constexpr SlotIndex kSrcSlot = 0;
inline constexpr SlotIndex kUsrSlot = 1;
inline constexpr SlotIndex kDotSlot = 2;
inline constexpr SlotIndex kIndexSlot = 3;  ///< The index of the last reference to a list element.
inline constexpr SlotIndex kChainSlot = 4;  ///< The object of the last dotted reference.
inline constexpr SlotIndex kFirstLocalSlot = 5;

struct SourcePosition {
    StringId file = kNoId;
    uint32_t line = 0;
};

/// What all frames of one proc share. It keeps a few of those that are not in use, ready for the next call; a crowd
/// that was in the proc all at once leaves no more than those behind.
struct FrameLayout : Attachment {
    static constexpr uint32_t kMostIdleFrames = 32;

    ProcFrame* idleFrames = nullptr;
    uint32_t idleCount = 0;
    const Step* entry = nullptr;

    uint32_t localCount = 0;
    SlotIndex firstStackSlot = 0;
    SlotIndex firstConstantSlot = 0;
    SlotIndex firstArgumentSlot = 0;
    uint32_t parameterCount = 0;
    uint32_t argumentCapacity = 0;  ///< A call with more arguments gets a frame of its own size.

    ProcId id = kNoId;
    StringId name = kNoId;
    bool isWaitedFor = true;  ///< When it sleeps, so does its caller.
    bool isBackground = false;
    std::vector<StringId> parameterNames;
    std::vector<Value> constants;

    ~FrameLayout() override;
};

/// Why a frame cannot simply go on. The interpreter looks after every instruction that can run other code.
enum class Interrupt : uint8_t {
    kDetached = 1 << 0,       ///< It sleeps or waits, and has yet to leave the running chain.
    kUnwind = 1 << 1,         ///< It must end at once.
    kException = 1 << 2,      ///< `FrameExtras::thrown` is to be handled.
    kCrashed = 1 << 3,        ///< An error that nothing catches has been raised in it. Further ones are silent.
    kSourceDeleted = 1 << 4,  ///< It ends unless it has been given another `src` since.
    kStepPending = 1 << 5,    ///< Its step has run, but `result` has not been put in its place.
    kReturned = 1 << 6,       ///< It has reached its end, and has duties to see to.
    kStepDone = 1 << 7,       ///< Its step has run and gives no result: it goes on at the next one.
};

/// What a frame needs at its end beyond the release of its slots.
enum class ExitDuty : uint8_t {
    kNativeCaller = 1 << 0,   ///< The result goes back to C++.
    kResumesWaiter = 1 << 1,  ///< The C++ that called it is gone; the result is that of the caller's instruction.
    kExtras = 1 << 2,
    kOversized = 1 << 3,
};

/// One `for` loop over a container. A loop over a plain list reads the list's items in place, until anything is to
/// change them: it is then given a copy of them as they were (server/procs/list_walks.h).
struct IterationState {
    std::span<Value> walk;         ///< The items that it steps through: `items`, or those of `walked`.
    std::vector<Value> items;      ///< Its own copy, with a reference each.
    ListRecord* walked = nullptr;  ///< The list whose items it reads in place.
    uint32_t walkIndex = 0;        ///< Its place among the loops that read lists in place.
    uint32_t position = 0;
    LoopKind kind = LoopKind::kNone;
    InputTypes filter;
    bool isPlain = true;  ///< It yields each of `items`, whatever its kind.
    Value value;          ///< The last number, or the type to look for. With a reference.
};

/// An open `try` block, and the state that its `catch` goes back to.
struct TryHandler {
    uint32_t bodyStart = 0;  ///< Positions in the code.
    uint32_t catchTarget = 0;
    const Step* catchStep = nullptr;
    SlotIndex stackTop = 0;
    uint32_t loopDepth = 0;
    uint8_t waitDepth = 0;
};

struct ProfileClocks {
    std::chrono::microseconds realStart{};
    std::chrono::microseconds cpuAtResume{};
    std::chrono::microseconds cpuAtEntry{};  ///< When the proc last got control, at its start or back from a callee.
};

/// Called with a proc's result when it ends, however much later that is. The result is only lent.
using ProcCallback = std::function<void(Value result)>;

/// The state that few calls need, but for their loops.
struct RareFrameState {
    ProcCallback callback;
    std::optional<uint32_t> instanceId;
    Value thrown;                 ///< With a reference.
    std::optional<Value> answer;  ///< What a wait has ended with, with a reference.
    uint8_t waitDepth = 0;        ///< Above 0, every proc that this one calls is waited for.
    bool isQueuedCall = false;    ///< The frame only holds the arguments of a call that is yet to be made.
    std::optional<std::chrono::steady_clock::time_point> sliceDeadline;  ///< Set when it runs in the background.
    std::optional<ProfileClocks> clocks;
};

struct FrameExtras : RareFrameState {
    std::vector<TryHandler> tryHandlers;
    std::deque<IterationState> loops;  ///< The first `loopDepth` are in use; the others keep their storage. None moves.
    uint32_t loopDepth = 0;
    uint32_t loopJumpsTaken = 0;  ///< Of its loop budget, in the stretches that it took after the first.
};

/// Where a frame is while the scheduler holds it: its neighbours in its line, and the record of the objects that it is
/// filed under, so that the sleepers of one object are found without looking through all.
struct SleepPlace {
    ProcFrame* next = nullptr;
    ProcFrame* previous = nullptr;  ///< Not kept for the first of its line.
    uint32_t filing = 0;            ///< One past the index of its record; 0 while it is filed under nothing.
};

/// How a proc was called.
struct ProcContext {
    FrameLayout* layout = nullptr;
    uint32_t argCount = 0;  ///< At least the number of parameters.
    CallFlags flags;
    uint8_t parentLevel = 0;  ///< How many overrides lie between the proc and the one that `src` has of its name.
};

struct ProcFrame : ProcContext {
    static constexpr int32_t kNoBranch = -1;

    Flags<Interrupt> interrupts;
    Flags<ExitDuty> duties;
    bool testFlag = false;
    bool callingOut = false;  ///< Its instruction is calling a proc through C++, and sleeps along with that proc.
    uint32_t loopBudget = 0;
    int32_t branch = kNoBranch;  ///< Which of its branches the pending step has chosen.

    ProcFrame* caller = nullptr;  ///< While it runs. Also links the idle frames.
    const Step* pc = nullptr;
    Value result;                    ///< Of the step under way, with a reference.
    IterationState* loop = nullptr;  ///< The innermost.

    ProcFrame* waiter = nullptr;  ///< While it is detached: the caller that was detached along with it.
    SleepPlace sleep;
    std::unique_ptr<FrameExtras> extras;

    Value* Slots() { return reinterpret_cast<Value*>(this + 1); }
    const Value* Slots() const { return reinterpret_cast<const Value*>(this + 1); }

    Value& Src() { return Slots()[kSrcSlot]; }
    Value& Usr() { return Slots()[kUsrSlot]; }
    Value& Dot() { return Slots()[kDotSlot]; }
    Value& ChainObject() { return Slots()[kChainSlot]; }
    Value& IndexValue() { return Slots()[kIndexSlot]; }
    std::span<Value> Locals() { return {Slots() + kFirstLocalSlot, layout->localCount}; }
    std::span<Value> Arguments() { return {Slots() + layout->firstArgumentSlot, argCount}; }

    /// From this slot of the value stack to its end.
    std::span<Value> StackFrom(SlotIndex first) { return {Slots() + first, Slots() + layout->firstConstantSlot}; }

    /// Null unless they are in use.
    FrameExtras* FindExtras() const { return duties.Has(ExitDuty::kExtras) ? extras.get() : nullptr; }

    FrameExtras& Extras() {
        if (!extras) extras = std::make_unique<FrameExtras>();
        duties.Set(ExitDuty::kExtras);
        return *extras;
    }
};

ProcFrame& AllocateFrame(FrameLayout& layout, uint32_t argCount);

/// A frame that holds nothing, at the start of its proc. The caller fills in the call.
inline ProcFrame& NewFrame(FrameLayout& layout, uint32_t argCount) {
    const bool hasIdle = layout.idleFrames && argCount <= layout.argumentCapacity;
    layout.idleCount -= hasIdle;
    ProcFrame& frame =
        hasIdle ? *std::exchange(layout.idleFrames, layout.idleFrames->caller) : AllocateFrame(layout, argCount);
    frame.argCount = std::max(argCount, layout.parameterCount);
    frame.pc = layout.entry;
    return frame;
}

/// Frees the frame's memory.
void DestroyFrame(ProcFrame& frame);

/// For a frame that holds nothing any more and has no duties.
inline void RecycleFrame(ProcFrame& frame) {
    FrameLayout& layout = *frame.layout;
    if (layout.idleCount == FrameLayout::kMostIdleFrames) return DestroyFrame(frame);
    ++layout.idleCount;
    frame.interrupts = {};
    frame.caller = std::exchange(layout.idleFrames, &frame);
}

/// Releases all that the frame holds, which may run `Del` procs.
void ReleaseFrameContents(ProcFrame& frame);

/// Gives up a frame whose contents have been released.
void FreeFrame(ProcFrame& frame);

/// A second call with the same variables, stack and loops. It has no `try` blocks open and nobody wants its result.
ProcFrame& CopyProcFrame(ProcFrame& frame);

/// Releases and leaves loops until only `depth` are left.
void CloseLoops(ProcFrame& frame, uint32_t depth);

/// Releases the loop's values, and keeps its storage.
void ClearIteration(IterationState& loop);

/// The number that names this call in `args` and in pointers. It is handed out when it is first asked for.
uint32_t InstanceIdOf(ProcFrame& frame);

void VisitFrameValues(ProcFrame& frame, ValueVisitor& visitor);

}  // namespace orvak::server
