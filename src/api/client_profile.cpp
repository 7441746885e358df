/*
 * Labels the client's profile timings, with each name at the index of its category's number.
 */
#include "api/client_profile.h"

namespace orvak {

// A new category needs its name at the same index, before the null that ends a walk.
const char* const zalkclientProfileNames[] = {
    "GetMapIcons",
    "GetMapIcons: FillPanes",
    "GetMapIcons: FillPanes: View",
    "GetMapIcons: FillPanes: View: GetVisParams",
    "GetMapIcons: FillPanes: Map tiles",
    "GetMapIcons: FillPanes: Screen tiles",
    "GetMapIcons: Populate list",
    "GetMapIcons: Group icons and set bounds",
    "GetMapIcons: Sort list",
    "GetMapIcons: Wrapup",
    "GetMapIcons: Wait for particles",
    "Particle calculations (total)",
    "Particle calculations (per set)",
    "Render",
    nullptr,
};

}  // namespace orvak
