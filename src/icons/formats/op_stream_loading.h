#pragma once

#include <memory>

#include "icons/model/icon_context.h"
#include "icons/operations/op_stream.h"

namespace orvak {

/// Has the callback's context load every resource that the stream names, and those that they name. Once all are there
/// or known to be missing, which may be before this returns, it plays the stream into the icon and runs the callback.
/// It holds a reference to the icon until then.
void LoadIconStream(IconOpStream stream, QXIcon& icon, std::unique_ptr<IconContextCallback> callback);

}  // namespace orvak
