// The call back of a world that the client started as a program of its own.

#include "client/hosting/slave_callback.h"

#include <string>

#include "net/protocol/message_codec.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"

namespace orvak::client {
namespace {

bool IsThisMachine(const std::string& address) {
    return address.starts_with("127.") || address == "::1";
}

}  // namespace

void SlaveCallback::HandleMsg(NetMsg& message) {
    const RefPtr keepAlive(this);
    // A program elsewhere or of another user cannot have the secret: what it says ends nothing.
    if (!IsThisMachine(GetFirstAddress()) || !IsProgramOfThisUser(Socket())) return CloseNow();
    const std::optional<to_server::SlaveReport> report =
        message.type == MessageType::kProbe ? DecodeMessage<to_server::SlaveReport>(message.Body()) : std::nullopt;
    if (report && report->slaveKey == secret.ReportWord(report->port)) {
        SendMsg(EncodeMessage(to_client::MasterPortAnswer{answer}));
        Close();
        if (callback) callback(report->text, report->port, report->slaveKey);
    }
    if (finished) finished();
}

}  // namespace orvak::client
