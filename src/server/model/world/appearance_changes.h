#pragma once

#include <vector>

#include "server/model/world/appearance.h"

namespace orvak::server {

/// The groups of fields that messages send or leave out together.
enum class AppearanceChange : uint32_t {
    kName = 0x1,
    kIcon = 0x2,
    kIconState = 0x4,
    kOverlays = 0x8,  ///< Or underlays.
    kText = 0x10,
    kSuffixOrDesc = 0x20,
    kScreenLoc = 0x40,
    kFlags = 0x80,
    kDir = 0x100,
    kVerbs = 0x200,
    kPixelOffsets = 0x400,
    kGlideSize = 0x800,
    kLayerOrPlane = 0x1000,
    kLight = 0x2000,  ///< Invisibility, luminosity or infra-luminosity.
    kMousePointers = 0x4000,
    kMaptext = 0x10000,
    kTransform = 0x20000,
    kColor = 0x40000,
    kBlendMode = 0x80000,
    kFilters = 0x100000,
    kRenderNames = 0x200000,
    kVisFlags = 0x400000,
};
using AppearanceChanges = Flags<AppearanceChange>;

AppearanceChanges AppearanceChangeMask(const Appearance& a, const Appearance& b);

/// The vars that only some kinds of thing have, and `verbs`.
struct ChangedVarsOptions {
    bool movableVars = true;  ///< `animate_movement`, `glide_size` and `screen_loc`.
    bool visFlags = true;
    bool verbs = false;
};

/// The names of the vars that differ, as far as this world's version knows them, in the order that savefiles write
/// them.
std::vector<StringId> AppearanceChangedVars(const Appearance& a, const Appearance& b, ChangedVarsOptions options = {});

}  // namespace orvak::server
