#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "api/map_text_link.h"
#include "api/particles.h"
#include "icons/color/shared_color_matrix.h"
#include "icons/effects/filter_record.h"
#include "utils/containers/cid.h"
#include "utils/geometry/bounds.h"
#include "utils/geometry/matrix2d.h"
#include "utils/geometry/points.h"
#include "utils/markup/text_movie.h"
#include "utils/scheduling/zalk_mutex.h"
#include "utils/strings/qx_string.h"

// The display list: the records that carry the map picture from the client's copy of the world to the front end.
// The client builds a list each frame; the front end reads it under its lock and draws its entries in order, later
// entries over earlier ones. A list owns all that its entries point to, so the world may change while the front end
// still draws the last list.

namespace orvak::client {

inline constexpr uint32_t kNoIcon = 0xFFFF;
inline constexpr uint32_t kNoColor = 0xFFFFFFFF;

/// Bits of an entry's `flags`.
enum MapIconFlag : uint32_t {
    kScreenObject = 0x1,
    kUnlit = 0x2,    ///< The darkness of a tile that is not seen.
    kOverlay = 0x4,  ///< An underlay, overlay or inherited visual of another icon.
    kEdgeHorizontal = 0x10,
    kEdgeVertical = 0x20,
    kParticles = 0x40,
    kEffect = 0x80,
    kTopDown = 0x100,
    kHasTransform = 0x200,
    kHasColorMatrix = 0x400,
    kMouseOpacityMask = 0x3000,
    kIconPending = 0x8000000,
    kVisUnderlay = 0x10000000,
    kBoundsSet = 0x20000000,
    kKeptApart = 0x40000000,
    kPurged = 0x80000000,
};

/// The appearance flags that the display reads.
enum MapAppearanceFlag : uint16_t {
    kLongGlide = 1,
    kResetColor = 2,
    kResetAlpha = 4,
    kResetTransform = 8,
    kNoClientColor = 16,
    kKeepTogether = 32,
    kKeepApart = 64,
    kPlaneMaster = 128,
    kTileBound = 256,
    kPixelScale = 512,
    kPassMouse = 1024,
    kTileMover = 2048,
};

enum class MapFormat : uint16_t { kTopDown = 0, kIsometric = 1, kSide = 2 };

/// What an atom's expansion and a display entry have in common. Texts are shared, so that an entry outlives the
/// appearance that it was made from.
struct MapIconBase {
    uint32_t icon = kNoIcon;  ///< The icon resource to draw.
    uint16_t icon_width = 0, icon_height = 0;
    uint32_t flags = 0;
    Cid cid;  ///< What it stands for: mouse hits and names.
    float layer = 0;
    QXString maptext;
    int16_t maptext_x = 0, maptext_y = 0;
    uint16_t maptext_width = 0, maptext_height = 0;
    int16_t plane = 0;
    int8_t subplane = 0;
    uint8_t blend_mode = 0;
    uint16_t appearance_flags = 0;
    uint16_t instance = 0;  ///< Shared by the icons of one expanded object.
    uint32_t color = kNoColor;
    std::shared_ptr<const std::vector<FilterBase>> filters;
    QXString render_source, render_target;
    uint16_t screen_width = 0, screen_height = 0;
    uint8_t group_open = 0, group_close = 0;

    bool Has(MapIconFlag flag) const { return (flags & flag) != 0; }
    bool IsPlaneMaster() const { return (appearance_flags & kPlaneMaster) != 0; }
};

/// One icon of an expanded atom, placed relative to its tile.
struct AtomIcon : MapIconBase {
    int16_t bound_x = 0, bound_y = 0, bound_width = 0, bound_height = 0;
    PixelOffsets offsets;
    Matrix2D transform;
    ColorMatrix color_matrix{};
    float percent_x = 0, percent_y = 0;
};

/// Where an entry of the display list lies and what it encloses: plain values, which a build resets at once.
struct MapIconPlace {
    int16_t x = 0, y = 0;
    int16_t tile_x = 0, tile_y = 0;
    PixelBounds bounds;
    float percent_x = 0, percent_y = 0;  ///< For screen objects placed by fractions of the view.
    PixelBounds visual_bounds;
    uint32_t cell = 0xFFFFFFFF;  ///< The packed map position of its tile; all bits for screen objects.
    uint16_t width = 0, height = 0;
    Matrix2D transform;
    const ColorMatrix* color_matrix = nullptr;  ///< The list's interned copy; drawn whenever not null.
    uint32_t serial = 0;                        ///< The list's count right after it was added.
    uint32_t first_child = 0, first_over_child = 0, child_end = 0;
    int32_t parent = -1;  ///< The enclosing group or plane entry; -1 at top level.
    PixelBounds content_bounds;
    TmovieFrame text_frame;  ///< The text-mode cell of its tile.
    /// The links of its map text, which the list holds; carried over from the list before while the text is the same.
    MapTextLink* maptext_link = nullptr;
    /// With `kParticles`: the object's particle set, which the list keeps, and its area centred on the entry.
    const ParticleSource* particles = nullptr;
    PixelBounds particle_bounds;
};

/// One entry of the display list, placed in the list's image with y counted down from the top.
struct MapIcon : MapIconBase, MapIconPlace {
    /// Where a screen object placed by fractions of the view stands across it and up it.
    float* PercentX() { return &percent_x; }
    float* PercentY() { return &percent_y; }
};

/// The view geometry that a list was built for.
struct MapIconContext {
    QXString name;  ///< Empty for the default map.
    MapFormat format = MapFormat::kTopDown;
    uint8_t dir = 1;  ///< 1 north, 2 south, 4 east, 8 west.
    uint8_t text_mode = 0;
    uint16_t tile_width = 0, tile_height = 0;
    uint16_t icon_width = 0, tile_depth = 0;
    uint16_t clip_width = 0, clip_height = 0;
    uint16_t tiles_x = 0, tiles_y = 0;
    int16_t clip_x = 0, clip_y = 0;
    int16_t margin_x = 0, margin_y = 0;
    int16_t view_width = 0, view_height = 0;
    PixelOffsets offsets;
    int16_t view_origin_x = 0, view_origin_y = 0;
    int16_t screen_origin_x = 0, screen_origin_y = 0;
    uint16_t pixel_width = 0, pixel_height = 0;
    int16_t origin_x = 0, origin_y = 0;

    void Clear() { *this = MapIconContext(); }
    /// Turns a point by the view direction.
    PixelPoint RotateOffset(PixelPoint point) const;
    void RotateOffset(PixelOffsets& offsets) const;
};

/// Releases a map-text link's reference.
struct MapTextLinkRelease {
    void operator()(MapTextLink* link) const { link->DecRef(); }
};
using MapTextLinkRef = std::unique_ptr<MapTextLink, MapTextLinkRelease>;

/// What the entries of a list point to, held for as long as the list keeps them.
struct MapIconMiscData {
    std::vector<SharedColorMatrix> matrices;
    std::unordered_set<const ColorMatrix*> matrixSet;
    std::vector<std::shared_ptr<const std::vector<FilterBase>>> filters;
    /// The entry that provides each render target, by its index.
    std::unordered_map<std::string, uint32_t> targets;
    /// The entries that show each render target.
    std::unordered_map<std::string, std::vector<uint32_t>> targetUsers;
    /// One reference for each registration.
    std::vector<MapTextLinkRef> links;
    /// The particle sets that entries show, each once.
    std::vector<std::shared_ptr<const ParticleSource>> particleSets;

    void Clear();
};

/// The display list of one map control. The front end holds `Lock` for as long as it reads it; the client takes the
/// same lock to refill it.
struct MapIconList {
    /// The most entries that a list holds.
    static constexpr uint32_t kMaxEntries = 65535;

    MapIconList() = default;
    virtual ~MapIconList() = default;
    MapIconList(const MapIconList&) = delete;
    MapIconList& operator=(const MapIconList&) = delete;

    std::vector<MapIcon> icons;  ///< `capacity` entries, of which the first `count` are drawn.
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t total_count = 0;  ///< With the children of groups and planes, which lie behind the top-level entries.
    MapIconContext context;
    uint32_t world_version = 0;
    MapIconMiscData misc;
    ZalkMutex mutex;
    bool has_targets = false, has_particles = false, has_unlit = false;

    /// The entries to draw, in order.
    std::span<const MapIcon> Entries() const { return {icons.data(), count}; }

    /// Whether the entry may keep its particle set; the base answers no.
    virtual bool UseParticles(MapIcon& /*entry*/) { return false; }

    void Init();
    void InitFlags() { has_targets = has_particles = has_unlit = false; }
    void Free();
    void ClearMiscData() { misc.Clear(); }
    /// Grows the entries by the list's steps; false at the most entries.
    bool IncMapIcons();
    /// The list's one copy of an equal matrix, which lives as long as the list keeps it.
    const ColorMatrix* AddColorMatrix(const ColorMatrix* matrix);
    bool AddFilter(std::shared_ptr<const std::vector<FilterBase>> chain);
    /// Keeps a reference on the chain of map-text links for as long as the list keeps its entries.
    void AddMapTextLinks(MapTextLink* link);
    /// Keeps the set for as long as the list keeps its entries; a set is kept once however many entries show it.
    void AddParticles(std::shared_ptr<const ParticleSource> set);
    /// The particles of a set that an entry of this list shows, as they are after the list's build. Takes no lock:
    /// the front end reads them under the list's lock, as it reads the list.
    bool GetParticles(const ParticleSource* set, ParticleSetData& out) const;
    /// Exchanges the contents of the two lists, field by field; each keeps its own lock.
    void Swap(MapIconList& other);
    void Lock() { mutex.Lock(); }
    void Unlock() { mutex.Unlock(); }
};

/// The lists that the client answers for: the particles of entries are looked up by their objects.
struct MapIconListEx : MapIconList {
    /// The particle set of an object; null for one without.
    std::function<std::shared_ptr<const ParticleSource>(Cid object)> findParticles;

    /// An entry keeps the particle set of its object, when it has one.
    bool UseParticles(MapIcon& entry) override;
};
struct AuxMapIconInfo : MapIconListEx {};

}  // namespace orvak::client
