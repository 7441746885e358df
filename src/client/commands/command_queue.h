#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/protocol/wire_values.h"
#include "platform/clocks.h"
#include "utils/containers/cid.h"
#include "utils/scheduling/global_timer.h"

namespace orvak::client {

class ZalkClientCore;

/// What a command is, in the order of the command message.
struct CommandHeader {
    static constexpr uint16_t kNothing = 0xFFFF;

    uint16_t code = kNothing;  ///< 2 for a verb; the movement and mouse codes otherwise.
    uint32_t id = 0xFFFF;      ///< Verb id, direction or mouse code.
    Cid source;                ///< Whose verb it is.
};

/// The kinds of a command's arguments before they are sent.
enum class CommandArgType : uint8_t {
    kObject = 0,
    kNumber = 1,
    kText = 2,
    kUpload = 3,      ///< A local file; `text` is its path.
    kChooseFile = 4,  ///< A file the player is to choose.
    kResolve = 5,     ///< A text that the world must find an object for.
    kNull = 6,
    kCachedFile = 7,  ///< A file in the cache; the object's index is its CRC.
    kCommandText = 8,
};

struct CommandArg {
    CommandArgType type = CommandArgType::kNull;
    Cid ref;
    float number = 0;
    std::string text;

    friend bool operator==(const CommandArg&, const CommandArg&) = default;
};

/// The input event that a command came from.
struct CommandEventState {
    enum Bit : uint8_t {
        kExemptInOrder = 0x40,  ///< Its commands pass the pacing and keep the event's order.
        kNeverDrop = 0x20,
        kRelease = 0x80,     ///< A key or button going up.
        kSourceBits = 0x0F,  ///< What raised the event; none for a line that was typed or that a script ran.
    };
    static constexpr uint8_t kHalfFloodLimit = 8;

    uint8_t kind = 0;  ///< 0: no event.
    uint16_t value = 0;
    uint8_t serial = 0;

    /// Whether a key, button or the like raised the commands, so that nothing is to be put back into the input line.
    bool HasSource() const { return (kind & kSourceBits) != 0; }
};

/// One command on its way to the world.
struct WaitCom {
    static constexpr uint32_t kCommandTarget = 0xFFFFFFFF;

    CommandHeader header;
    std::vector<CommandArg> args;
    uint32_t target = kCommandTarget;  ///< Else the world's prompt that this answers.
    CommandEventState event;
    bool exempt = false;  ///< May pass the pacing.

    bool IsPromptAnswer() const { return target != kCommandTarget; }
    bool NeedsRoundTrip() const;
    friend bool operator==(const WaitCom&, const WaitCom&);
};

/// Paces the commands of the player to the world's tick: at most one ordinary command a tick is sent, the repeats of
/// a held key beyond the flood limit are dropped, and one command whose arguments need an answer of the world first
/// waits for it. Mouse buttons, prompt answers and the commands of an exempt event pass at once.
///
/// Client thread only.
class CommandQueue {
public:
    explicit CommandQueue(ZalkClientCore& client);

    /// From the console's executor, with the event state that `CommandEvent` set.
    void SendVerbCommand(const CommandHeader& header, std::vector<CommandArg> args, bool exempt);
    void SendReplyCommand(CommandArg arg, uint32_t promptId);
    void SendOrQueueCommand(const WaitCom& command);

    void SetCommandEvent(uint8_t kind, uint16_t value, bool newEvent);
    const CommandEventState& Event() const { return event; }

    /// From the tick-lag message.
    void SetTiming(uint32_t intervalMicroseconds, uint16_t floodLimit);

    // The one command that waits for the world's answer.

    void AddIrqInfoCid(CommandArgType type, Cid ref);
    void CancelIrqCommand();
    bool HasIrqCommand() const { return irqCom.has_value(); }
    /// Message 57's answer to a text that was sent to be resolved.
    void HandleLookupAnswer(uint8_t refType, uint32_t refId);

    /// Takes back the last queued command of that code and id, and gives its first two numbers.
    std::optional<std::pair<int32_t, int32_t>> UnqueueCommand(uint16_t code, uint16_t id, uint8_t kind);

    size_t QueuedCount() const { return queue.size(); }
    /// Forgets every queued command, when the connection ends.
    void Clear();

private:
    void ExecuteWaitCom(WaitCom command);
    void SendNow(const WaitCom& command);
    void Queue(const WaitCom& command);
    void ArmTimer(int64_t sinceLastSend);
    void TimerFired();
    void AddIrqCommand(const WaitCom& command);
    void DoIrqCommand();
    bool IsKeyHeld(uint8_t kind, uint16_t value) const;
    int64_t MicrosecondsSinceLastSend() const;

    ZalkClientCore& client;
    std::list<WaitCom> queue;
    std::optional<WaitCom> irqCom;
    std::vector<std::pair<uint8_t, uint16_t>> heldKeys;
    std::optional<platform::MonotonicTime> lastSend;
    uint16_t replyCount = 0;
    GlobalTimer pacing;
    uint32_t interval = 100000;
    uint16_t floodLimit = 1;
    uint8_t lastSerial = 0xFF;
    bool serialHeld = true;
    std::string lastResolveText;
    CommandEventState event;
};

/// An argument as the world reads it. A type that never goes as it is (an upload, a file to choose) is reported as a
/// bug and goes as the null reference.
orvak::CommandArgument WireFormOf(const CommandArg& arg);

/// The world's names for a client's references, and back.
ObjectCodeKind CidToServerRefType(CidKind kind);
uint32_t CidToServerRefId(Cid cid);
Cid ServerRefToCid(uint8_t refType, uint32_t id);

}  // namespace orvak::client
