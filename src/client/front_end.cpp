#include "client/front_end.h"

#include <cstdarg>

#include "api/zalk_client.h"
#include "client/hub/client_hub_link.h"
#include "client/zalk_client_core.h"
#include "utils/strings/encoders/string_editor.h"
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

std::string AsMarkup(std::string_view text) {
    return StringEditor().AddHtmlEncoded(text).DetachStr();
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
    if (ZalkClient* front = FrontEnd()) return front->Control_CIO(text, flag);
    // The client is gone: all that the pager can still do for it is close its splash.
    return ClientHubPutsPager(kCloseSplash, "", 0);
}

}  // namespace orvak::client
