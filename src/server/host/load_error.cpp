#include "server/host/load_error.h"

#include "server/model/host_calls.h"
#include "server/model/hosting/server_log.h"

namespace orvak::server {

void ThrowCorruptWorld(const char* reason) {
    if (HostPutsSplash("Bad world!")) {
        HostPutsSplash("<lock>");
    } else {
        HostShowSysDialog(true);
    }
    throw LoadingException{.reason = reason};
}

void ThrowLoadError(const std::string& explanation, const char* reason) {
    if (!HostPutsSplash(explanation)) HostShowSysDialog(true);
    ServerLogPrintf("%s\n", explanation.c_str());
    throw LoadingException{.reason = reason};
}

void ThrowLoadOutOfMemory() {
    throw LoadingException{LoadingException::Kind::kOutOfMemory};
}

}  // namespace orvak::server
