#pragma once

#include "server/model/values/owned_value.h"
#include "server/model/world/appearance.h"

namespace orvak::server {

/// A built-in var that lies in an appearance, by name. The lists (`overlays`, `underlays`, `verbs`, `filters`) are not
/// among them, since what scripts get for those depends on who holds the appearance.
struct AppearanceVar {
    using Read = OwnedValue (*)(const Appearance&);
    using Write = void (*)(Appearance&, Value);

    StringId name;
    Read read;
    Write write;  ///< A value of the wrong kind counts as 0 or as no text. A bad `gender` is a runtime error.
    Write add;    ///< What a relative animation does, which for many vars is to write. Null when it cannot.
    uint32_t sinceVersion = 0;
};

/// Null for a name that is no such var in this world.
const AppearanceVar* FindAppearanceVar(StringId name);

}  // namespace orvak::server
