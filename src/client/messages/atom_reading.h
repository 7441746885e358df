#pragma once

#include <cstdint>
#include <string>

#include "client/zalk_client_core.h"
#include "net/protocol/to_client.h"
#include "utils/containers/cid.h"
#include "world_format/values/value_tag.h"

namespace orvak::client {

/// A value that a message shows, as the client refers to it. A turf, obj, mob or area comes with its appearance,
/// which the record takes (made when it is not known yet); a text is put in `text` when asked for.
Cid ReadShownValue(ZalkClientCore& client, const to_client::ShownValue<>& value, std::string* text = nullptr);

}  // namespace orvak::client
