#pragma once

#include <string_view>

#include "server/players/clients/client_link.h"
#include "utils/addresses/query_params.h"

namespace orvak::server {

class FlashLink;

/// Tells the browser to show a page of the world's in a window (message 243), with the options of the window. The
/// page's address carries the browser's token, which gives it this browser's base and head.
void SendWebPage(FlashLink& link, std::string_view page, std::string_view window, const QueryParams& options);

/// A file that the world browses or outputs to a browser becomes a page, or an address in the resource cache; one that
/// it names for the browser's pages is only noted. Files of any other action go nowhere.
void SendBrowseFile(FlashLink& link, OutgoingFile file);

}  // namespace orvak::server
