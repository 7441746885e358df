#pragma once

// The client's profile: what it times while profiling is switched on, by category number.

namespace orvak {

enum class ClientProfileCategory : unsigned {
    kBuild = 0,  ///< A whole build of a display list.
    kFillPanes = 1,
    kFillView = 2,
    kVisParams = 3,
    kMapTiles = 4,
    kScreenTiles = 5,
    kPopulate = 6,
    kGroupAndBounds = 7,
    kSort = 8,
    kWrapup = 9,
    kWaitForParticles = 10,
    kParticlesTotal = 11,
    kParticlesPerSet = 12,
    kRender = 13,  ///< Timed by the front end, as it draws a list.
};

/// The names of the categories, in their order, and a null after them.
extern const char* const zalkclientProfileNames[];

}  // namespace orvak
