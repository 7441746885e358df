// How a world steers and watches itself.

#include "server/builtins/method_table.h"
#include "server/builtins/methods/profiler.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/safety.h"
#include "server/model/hosting/server_log.h"
#include "server/model/hosting/world_links.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/variables.h"
#include "server/players/clients/client_table.h"
#include "server/procs/call_stack.h"
#include "server/procs/reply_waits.h"

namespace orvak::server {
namespace {

/// What `world.Reboot` is told when the master world asked for it.
constexpr int32_t kRebootByMaster = 2;

// The call is noted even during a reboot, when no shutdown is requested.
OwnedValue Delete(MethodCall&) {
    NoteWorldDelCalled();
    // The `Del` of a reboot leads to the world's next start, not to its end.
    if (!IsWorldRebooting()) RequestWorldShutdown();
    return {};
}

OwnedValue Reboot(MethodCall&) {
    RebootWorld();
    // Ends the calling proc and those that led to it, so that none of them goes on after the
    // reboot.
    UnwindAllFrames();
    return {};
}

OwnedValue Repop(MethodCall&) {
    CreatePendingMapInstances();
    return {};
}

// A ping is answered with the number of clients, whoever asks. The other two topics count only
// when the third argument is true, and of these only the reboot answers 1: a shutdown is
// requested, but the result is still null.
OwnedValue Topic(MethodCall& call) {
    const StringId topic = call.String(0);
    if (topic == FixedName::kPing) return NumberResult(ClientCount());
    const bool isMaster = ValueIsTrue(call[2]);
    if (isMaster && topic == FixedName::kDel) RequestWorldShutdown();
    if (!isMaster || topic != FixedName::kReboot) return {};
    CallWorldReboot(kRebootByMaster);
    return NumberResult(1);
}

/// Waits for the other world's answer, or for the web server's.
OwnedValue Export(MethodCall& call) {
    // The slot is taken before sending, so that the request and the wait share one key. When
    // ExportToWorld returns false there is no wait, and the result is null at once.
    const uint32_t key = NextReplyWaitSlot();
    if (ExportToWorld(call.String(0), call[1], key, FloatToU16Clamped(call.Number(2)), call[3])) {
        WaitForReply({.kind = WaitKind::kReply, .key = key, .flags = call.Flags()});
    }
    return {};
}

// A number loses its fraction, so 5000.7 gives "5000". Text is passed on as it is, and any other
// value gives "0".
std::string PortText(Value port) {
    if (port.IsNumber()) return std::to_string(TruncateToInt32(port.AsNumber()));
    return std::string(port.IsString() ? StringText(port.datum) : "0");
}

OwnedValue OpenPort(MethodCall& call) {
    const std::string port = PortText(call[0]);
    if (!CheckPortOpen(port)) return {};
    // Kept because opening changes `hosting.port`: the connection is tested only when a port is
    // open and differs from the one before.
    const uint32_t oldPort = hosting.port;
    OpenWorldPort(port);
    if (hosting.port != 0 && hosting.port != oldPort) ServerWorldConnectionTest(false);
    return NumberResult(hosting.port);
}

OwnedValue LogError(MethodCall& call) {
    const Value name = GetVarValueQuiet(call[0], FixedName::kName);
    const Value description = GetVarValueQuiet(call[0], FixedName::kDesc);
    if (name.IsString()) ServerLogPrintf("runtime error: %s\n", StringText(name.datum).data());
    // Printed through "%s", so that a percent sign in the script's text is not read as a format.
    if (description.IsString()) ServerLogPrintf("%s", StringText(description.datum).data());
    return {};
}

OwnedValue Profile(MethodCall& call) {
    Value type = call.Named(FixedName::kType);
    Value format = call.Named(FixedName::kFormat);
    // Without an argument list, position decides. Of three arguments the second is the type and
    // the third the format; of two, the second is the format, so `Profile(0, "json")` has no type.
    if (!call.HasArgumentList()) {
        const bool hasType = call.Arguments().size() > 2;
        type = hasType ? call[1] : kNullValue;
        format = call[hasType ? 2 : 1];
    }
    // The number is a set of bits, clamped to 0 to 255: 5 is kStop with kAverage. A type or format
    // that is not text counts as not given.
    return ProfileBuiltin(IdIfType(type, ValueTag::kString),
                          ProfileCommands::FromBits(FloatToU8Clamped(call.Number(0))),
                          IdIfType(format, ValueTag::kString), call.Flags());
}

constexpr BuiltinMethod kMethods[] = {
    {FixedName::kDel, Receiver::kWorld, Delete},
    {FixedName::kReboot, Receiver::kWorld, Reboot},
    {FixedName::kRepop, Receiver::kWorld, Repop},
    {FixedName::kTopic, Receiver::kWorld, Topic},
    {FixedName::kExport, Receiver::kWorld, Export},
    {FixedName::kOpenPort, Receiver::kWorld, OpenPort},
    {FixedName::kError, Receiver::kWorld, LogError, Takes::kPlainArguments, 508},
    {FixedName::kProfile, Receiver::kWorld, Profile, Takes::kArgumentList, 513},
    {FixedName::kTick, Receiver::kWorld, ReturnNull, Takes::kPlainArguments, 515},
};

}  // namespace

MethodRows WorldMethods() {
    return kMethods;
}

}  // namespace orvak::server
