/*
 * Reads built-in vars from wherever an atom keeps them, and sums up how a turf affects sight. A
 * movable's pixel offsets come from its record, while other values come from the appearance, or
 * from a default one if the atom has none.
 */
#include "server/model/atoms/atom_readers.h"

#include <algorithm>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_vars.h"
#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

bool IsPixelOffsetVar(StringId name) {
    return name == FixedName::kPixelX || name == FixedName::kPixelY || name == FixedName::kPixelW ||
           name == FixedName::kPixelZ;
}

}  // namespace

std::optional<OwnedValue> GetAtomAppearanceVar(Value atom, StringId name) {
    const AppearanceVar* var = FindAppearanceVar(name);
    if (!var) return std::nullopt;
    if (IsPixelOffsetVar(name)) {
        // The var's reader works on an appearance, so the offsets are put into an empty one for
        // it. That way it need not know where they came from.
        Appearance shifted;
        shifted.pixelOffsets = GetAtomPixelOffsets(atom);
        return var->read(shifted);
    }
    const Appearance* appearance = GetValueAppearance(atom);
    return appearance ? var->read(*appearance) : var->read({});
}

PixelOffsets GetAtomPixelOffsets(Value atom) {
    if (const Movable* movable = GetMovable(atom)) return movable->pixelOffsets;
    const Appearance* appearance = GetValueAppearance(atom);
    return appearance ? appearance->pixelOffsets : PixelOffsets();
}

TurfSightInfo GetTurfSightInfo(TurfId turf) {
    TurfSightInfo info;
    const MapCell* cell = GetTurfCell(turf);
    // A turf without a cell reads as transparent and dark.
    if (!cell) return info;

    const Area* area = GetArea(cell->area);
    if (const Appearance* look = area ? GetAppearance(area->appearance) : nullptr) {
        // The area goes first and sets the starting values. Its light is noted apart in
        // `isAreaLit` and does not count towards `luminosity`.
        info = {.isTransparent = !look->flags.Has(AppearanceFlag::kOpaque),
                .isAreaLit = look->luminosity > 0,
                .infraLuminosity = look->infraLuminosity};
    }
    const auto include = [&](AppearanceId id) {
        const Appearance* look = GetAppearance(id);
        if (!look) return;
        // One opaque thing is enough, and nothing after it can make the turf transparent again.
        if (look->flags.Has(AppearanceFlag::kOpaque)) info.isTransparent = false;
        // Light does not add up: a turf of 2 with movables of 5 and 3 gives 5.
        info.luminosity = std::max(info.luminosity, static_cast<uint8_t>(look->luminosity));
        info.infraLuminosity = std::max(info.infraLuminosity, look->infraLuminosity);
    };
    include(cell->appearance);
    if (const TurfExtra* extra = GetTurfExtra(turf)) {
        ForEachInContents(extra->contents, [&](const Movable& movable) { include(movable.appearance); });
    }
    return info;
}

}  // namespace orvak::server
