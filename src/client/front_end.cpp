#include "client/front_end.h"

#include <cstdarg>

#include "api/zalk_client.h"
#include "client/zalk_client_core.h"
#include "utils/strings/format.h"

namespace orvak::client {

ZalkClient* FrontEnd() {
    ZalkClientCore* client = TheClient();
    return client ? &client->owner : nullptr;
}

void FrontEndPuts(std::string_view text, bool failure) {
    if (ZalkClient* front = FrontEnd()) front->Puts_CIO(text, failure);
}

void ClientPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = StrFormatV(format, arguments);
    va_end(arguments);
    FrontEndPuts(text);
}

void FrontEndStatus(std::string_view text) {
    if (ZalkClient* front = FrontEnd()) front->PutsStatus_CIO(text);
}

void ClientStatusPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = StrFormatV(format, arguments);
    va_end(arguments);
    FrontEndStatus(text);
}

bool FrontEndControl(std::string_view text, bool flag) {
    ZalkClient* front = FrontEnd();
    return front && front->Control_CIO(text, flag);
}

}  // namespace orvak::client
