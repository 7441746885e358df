/*
 * Routes each message from the world to the handler registered for its type, and decides when it
 * must wait instead. Dispatch counts the nesting and passes the message to DispatchOne, which may
 * queue it behind output already waiting; Handle then runs it, or queues it if it is output and
 * output is held. The queues replay through Dispatch, so a replayed message meets the same checks
 * again. Refresh bits move from pending to due after a message, and StepRefreshCountdown acts on
 * them together when the countdown ends.
 */
#include "client/messages/dispatcher.h"

#include <algorithm>
#include <utility>

#include "api/zalk_client.h"
#include "client/messages/request_pass.h"
#include "client/zalk_client_core.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::client {

#define MESSAGE_FAMILY(name) extern const MessageFamily name;
#include "client/messages/families/message_families.def"
#undef MESSAGE_FAMILY

namespace {

// The closing null ends the constructor's loop and keeps the array from being empty if the list
// names no family.
constexpr const MessageFamily* kFamilies[] = {
#define MESSAGE_FAMILY(name) &name,
#include "client/messages/families/message_families.def"
#undef MESSAGE_FAMILY
    nullptr,
};

/// What must wait while output is held: text, sound and the interface.
constexpr MessageType kDeferrableTypes[] = {
    MessageType::kText,       MessageType::kSound,        MessageType::kBrowse,        MessageType::kControlText,
    MessageType::kWindowSet,  MessageType::kWindowQuery,  MessageType::kControlObject, MessageType::kWindowClone,
    MessageType::kWindowShow, MessageType::kClearControl, MessageType::kRunCachedFile};

/// Every message that a world may send a client, whether or not this client handles it yet.
constexpr MessageType kProtocolTypes[] = {
    MessageType::kGoodbye,
    MessageType::kEyeAndMobs,
    MessageType::kObjBatch,
    MessageType::kMobAppearance,
    MessageType::kOwnContents,
    MessageType::kResourceList,
    MessageType::kVerbDefinition,
    MessageType::kMapWindow,
    MessageType::kPortChanged,
    MessageType::kMapWindowMoved,
    MessageType::kMapUpdateAck,
    MessageType::kGroupList,
    MessageType::kReconnect,
    MessageType::kCellAreas,
    MessageType::kAreaMobs,
    MessageType::kAreaObjs,
    MessageType::kObjAppearance,
    MessageType::kMissile,
    MessageType::kAppearanceDefinition,
    MessageType::kText,
    MessageType::kUploadStored,
    MessageType::kShortUploadStored,
    MessageType::kObjsDeleted,
    MessageType::kMobsDeleted,
    MessageType::kObjsReset,
    MessageType::kMobsReset,
    MessageType::kImage,
    MessageType::kImagesDeleted,
    MessageType::kImageChanged,
    MessageType::kTickLag,
    MessageType::kClientAppearance,
    MessageType::kLookup,
    MessageType::kClientSettings,
    MessageType::kMapGeometry,
    MessageType::kCompletion,
    MessageType::kPage,
    MessageType::kMapLevel,
    MessageType::kPrompt,
    MessageType::kCellLookLists,
    MessageType::kIdArray,
    MessageType::kStats,
    MessageType::kFlick,
    MessageType::kSound,
    MessageType::kMobGone,
    MessageType::kObjGone,
    MessageType::kClientDir,
    MessageType::kPlayerMob,
    MessageType::kWorldInfo,
    MessageType::kScreenObjects,
    MessageType::kResourceNames,
    MessageType::kLink,
    MessageType::kBrowse,
    MessageType::kAreaAppearance,
    MessageType::kAreaGone,
    MessageType::kClientScripts,
    MessageType::kPing,
    MessageType::kPong,
    MessageType::kAlert,
    MessageType::kImport,
    MessageType::kCommandTexts,
    MessageType::kCancelRequest,
    MessageType::kControlText,
    MessageType::kWindowSet,
    MessageType::kWindowQuery,
    MessageType::kSkin,
    MessageType::kControlObject,
    MessageType::kWindowClone,
    MessageType::kWindowShow,
    MessageType::kClearControl,
    MessageType::kProfile,
    MessageType::kSessionText,
    MessageType::kLookChanged,
    MessageType::kIconSize,
    MessageType::kMapUpdate,
    MessageType::kSpanTurfs,
    MessageType::kSpanAreas,
    MessageType::kImageSync,
    MessageType::kVisualContents,
    MessageType::kControlFreak,
    MessageType::kRunCachedFile,
    MessageType::kSkinInfo,
    MessageType::kAnimationSteps,
    MessageType::kChangedCells,
    MessageType::kMeasureText,
    MessageType::kSoundQuery,
    MessageType::kBrowseResource,
    MessageType::kPreloadResources,
    MessageType::kPlatformCall,
    MessageType::kRender,
};

bool IsOneOf(std::span<const MessageType> types, uint16_t type) {
    return std::ranges::find(types, static_cast<MessageType>(type)) != types.end();
}

}  // namespace

// The message being replayed is known by its address, not its content. It is only marked, since
// pushing it would add a copy behind messages that came later.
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
            // The range is tested first, so that `rows` is not indexed past its end. For a type
            // listed twice, the first row stays in force and the later one is reported and
            // skipped.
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
    // Replays dispatch from inside a dispatch: the sweep waits until the outermost message is done with its records.
    ++depth;
    DispatchOne(message);
    // A replay inside a dispatch raises the depth to 2 and comes back to 1 here, so it does not
    // sweep; the outer return to 0 does.
    if (--depth == 0) client.world.sweep.RunDue();
}

void MessageDispatcher::DispatchOne(const NetMsg& message) {
    // A deferred message passes here again on its replay, so the observer can be told of it more
    // than once.
    if (observe) observe(observerContext, message);
    // Whatever its type, a message that arrives while another is being replayed joins the end of
    // the queue.
    if (outputQueue.Replaying() && !outputQueue.IsCurrent(message)) {
        outputQueue.Defer(message);
        return;
    }
    // Output was held and no longer is. The new message goes in last and the queue is replayed at
    // once, so it cannot overtake the older ones.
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
        // A message without a handler neither marks the connection as established nor leads to a
        // refresh or resource requests.
        return;
    }
    // Only the listed types wait here. A message of another type is handled even while output is
    // held, and so may pass text that came before it.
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
    // A count left over would keep OutputMustWait true and go on holding output.
    iconReads = 0;
}

void MessageDispatcher::HoldMessage(const NetMsg& message) {
    if (heldMessage && &*heldMessage == &message) return;
    heldMessage = message;
}

// The message is moved out and the slot emptied before the dispatch, so that a handler may hold it
// again without the new hold being wiped afterwards.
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
    // Only an idle countdown is started. Bits that arrive while it runs join the refresh already
    // due, so a steady stream of messages cannot put it off.
    if (refreshCountdown == 0) refreshCountdown = kRefreshTicks;
}

void MessageDispatcher::StepRefreshCountdown() {
    // With nothing due the countdown is not touched. Otherwise each call takes one off: from 2,
    // the first call leaves 1 and returns, and the second reaches 0 and refreshes.
    if (!refreshBits || --refreshCountdown > 0) return;
    refreshCountdown = 0;
    if (refreshBits & kVerbPanelRefreshBits) client.stats.RefreshVerbPanel();
    // The prompt and the panels may name the player's mob or other objects, whose look has changed.
    if (refreshBits & kDisplayRefreshBits) {
        client.console.RefreshPrompt(false);
        client.stats.RefreshStatCids();
    }
    // Done at every refresh, whichever bits asked for it.
    client.UpdateMousePointers();
    refreshBits = 0;
}

}  // namespace orvak::client
