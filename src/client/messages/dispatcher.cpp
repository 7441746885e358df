#include "client/messages/dispatcher.h"

#include <algorithm>
#include <utility>

#include "api/zalk_client.h"
#include "client/messages/request_pass.h"
#include "client/zalk_client_core.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::client {

#define MESSAGE_FAMILY(name) extern const MessageFamily name;
#include "client/messages/message_families.def"
#undef MESSAGE_FAMILY

namespace {

constexpr const MessageFamily* kFamilies[] = {
#define MESSAGE_FAMILY(name) &name,
#include "client/messages/message_families.def"
#undef MESSAGE_FAMILY
    nullptr,
};

/// What must wait while output is held: text, sound and the interface.
constexpr uint16_t kDeferrableTypes[] = {39, 109, 132, 167, 168, 169, 176, 177, 178, 180, 227};

/// Every message that a world may send a client, whether or not this client handles it yet.
constexpr uint16_t kProtocolTypes[] = {
    0,   7,   8,   9,   10,  14,  17,  18,  19,  20,  22,  24,  30,  32,  33,  34,  36,  37,  38,  39,  41,  44,  47,
    48,  49,  50,  51,  52,  53,  55,  56,  57,  59,  62,  63,  95,  97,  98,  102, 104, 106, 108, 109, 110, 111, 112,
    113, 114, 118, 119, 121, 132, 134, 135, 141, 143, 144, 146, 152, 156, 157, 167, 168, 169, 175, 176, 177, 178, 180,
    181, 182, 199, 200, 201, 202, 203, 205, 216, 226, 227, 239, 240, 241, 252, 253, 254, 255, 256, 257,
};

bool IsOneOf(std::span<const uint16_t> types, uint16_t type) {
    return std::ranges::find(types, type) != types.end();
}

}  // namespace

void DeferredMsgQueue::Defer(const NetMsg& message) {
    if (current && &current->message == &message) {
        current->deferredAgain = true;
        return;
    }
    messages.push_back({message, false});
}

void DeferredMsgQueue::Clear() {
    messages.clear();
    current = nullptr;
    ++clears;
}

MessageDispatcher::MessageDispatcher(ZalkClientCore& client) : client(client) {
    for (const MessageFamily* family : kFamilies) {
        if (!family) break;
        for (const MessageHandler& row : *family) {
            auto type = static_cast<uint16_t>(row.type);
            if (type > kLastType || rows[type]) {
                InternalBugPrinter("Message %hu has a second handler or none that can be reached\n", type);
                continue;
            }
            rows[type] = &row;
        }
    }
}

const MessageHandler* MessageDispatcher::FindHandler(uint16_t type) const {
    return type <= kLastType ? rows[type] : nullptr;
}

bool MessageDispatcher::OutputMustWait() const {
    return iconReads > 0 || client.owner.DelayOutput_CIO();
}

void MessageDispatcher::Dispatch(const NetMsg& message) {
    if (observe) observe(observerContext, message);
    if (outputQueue.Replaying() && !outputQueue.IsCurrent(message)) {
        outputQueue.Defer(message);
        return;
    }
    if (!outputQueue.Empty() && !outputQueue.Replaying() && !OutputMustWait()) {
        outputQueue.Defer(message);
        ReplayOutput();
        return;
    }
    Handle(message);
}

void MessageDispatcher::Handle(const NetMsg& message) {
    const uint16_t type = message.type.number;
    const MessageHandler* row = FindHandler(type);
    if (!row) {
        if (IsOneOf(kProtocolTypes, type)) {
            InternalDebugPrinter("Message %hu is not handled by this client yet (%u bytes)\n", type, message.Length());
        } else {
            InternalBugPrinter("Unknown message received by client (%hu,%u)\n", type, message.Length());
        }
        return;
    }
    if (IsOneOf(kDeferrableTypes, type) && OutputMustWait()) {
        outputQueue.Defer(message);
    } else {
        row->handle(client, message);
        if (row->refreshAfter) SetRefreshBits(row->refreshAfter);
    }
    // The world has spoken in the session, so a connection that ends now was worth having.
    client.connection.established = true;
    FlushPendingRefresh();
    // A run of definitions is followed by one request, from the tick.
    if (type != static_cast<uint16_t>(MessageType::kAppearanceDefinition)) SendResourceRequests(client);
}

void MessageDispatcher::ReplayOutput() {
    outputQueue.Replay([this](const NetMsg& message) { Dispatch(message); });
}

void MessageDispatcher::ReplayRuns() {
    runQueue.Replay([this](const NetMsg& message) { Dispatch(message); });
}

void MessageDispatcher::Reset() {
    outputQueue.Clear();
    runQueue.Clear();
    heldMessage.reset();
    iconReads = 0;
}

void MessageDispatcher::HoldMessage(const NetMsg& message) {
    if (heldMessage && &*heldMessage == &message) return;
    heldMessage = message;
}

void MessageDispatcher::ReplayHeldMsg() {
    if (!heldMessage) return;
    NetMsg message = std::move(*heldMessage);
    heldMessage.reset();
    Dispatch(message);
}

void MessageDispatcher::SetRefreshBits(uint8_t bits) {
    pendingBits |= bits;
    if (bits & kDisplayRefreshBits) displayChanged = true;
}

void MessageDispatcher::FlushPendingRefresh() {
    if (!pendingBits) return;
    refreshBits |= std::exchange(pendingBits, 0);
    if (refreshCountdown == 0) refreshCountdown = kRefreshTicks;
}

void MessageDispatcher::StepRefreshCountdown() {
    if (!refreshBits || --refreshCountdown > 0) return;
    refreshCountdown = 0;
    // The prompt may name the player's mob, whose look has changed.
    if (refreshBits & kDisplayRefreshBits) client.console.RefreshPrompt(false);
    refreshBits = 0;
}

}  // namespace orvak::client
