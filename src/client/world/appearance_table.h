#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/world/id_table.h"
#include "client/world/screen_pos.h"
#include "icons/color/shared_color_matrix.h"
#include "icons/effects/filter_record.h"
#include "utils/containers/flags.h"
#include "utils/markup/text_movie.h"

namespace orvak::client {

enum class AppearanceState : uint32_t {
    kReleased = 0x1,   ///< The world has been told that the client let it go.
    kRequested = 0x2,  ///< The next request pass asks the world for its definition.
    kPlaceholder = 0x4,
    kInUse = 0x8,  ///< The state sweep's mark.
};
using AppearanceStates = Flags<AppearanceState>;

/// Bits of an appearance's flag word that the client reads.
enum class AppearanceBit : uint64_t {
    kDropZone = 1ull << 8,
    kNoAnimateMovement = 1ull << 10,  ///< Steps without a glide.
    kOverride = 1ull << 18,
    kLongGlide = 1ull << 21,  ///< The first of the twelve `appearance_flags`.
};
inline constexpr int kMouseOpacityShift = 12;
inline constexpr int kAnimateMovementShift = 14;
inline constexpr int kAppearanceFlagsShift = 21;
/// Of `animate_movement`, as `ClientAppearance::AnimateMovement` gives it.
enum class AnimateMovement : uint8_t { kNoSteps = 0, kForwardSteps = 1, kSlideSteps = 2, kSyncSteps = 3 };
/// Of `appearance_flags`.
inline constexpr uint16_t kTileMoverFlag = 2048;

/// A look that the world defined with message 38 and names by id everywhere else. Until its definition arrives a
/// record is a placeholder, and what holds it is drawn with its fallback.
struct ClientAppearance {
    static constexpr size_t kPointerCount = 3;
    static constexpr std::array<float, 6> kIdentity = {1, 0, 0, 0, 1, 0};

    explicit ClientAppearance(uint32_t id) : id(id) {}

    uint32_t id;
    std::string name;
    std::string suffix;
    std::string screenLoc;
    /// Where `screenLoc` puts the look on the screen, read when the look arrives; null without one or when it cannot
    /// be read.
    std::shared_ptr<const ScreenPos> screenPos;
    uint32_t icon = kNoClientId;
    std::string iconState;
    /// What the look shows on a map drawn in text mode: a character, or a text of them played in turn.
    std::string glyphText;
    /// The glyphs of `glyphText`, made the first time a map is drawn in text mode (`AppearanceTable::Glyphs`).
    std::shared_ptr<const TextMovie> glyphs;
    std::string maptext;
    int16_t maptextX = 0, maptextY = 0;
    uint16_t maptextWidth = 32, maptextHeight = 32;
    std::vector<uint32_t> verbs;  ///< Ascending.
    std::vector<uint32_t> overlays;
    std::vector<uint32_t> underlays;
    uint8_t dir = 2, derivedDir = 2;
    uint8_t dirCount = 0xFF;  ///< Cached by `ClientWorld::AppearanceDirCount`.
    uint8_t infraLuminosity = 0, invisibility = 0, luminosity = 0;
    uint64_t flags = 0;
    uint16_t visFlags = 0;
    int16_t pixelX = 0, pixelY = 0, pixelW = 0, pixelZ = 0;
    float glideSize = 0;
    float layer = -1.0f;
    uint32_t spareId = kNoClientId;  ///< The field that comes before the verbs.
    std::array<uint8_t, kPointerCount> pointerKinds{};
    std::array<uint32_t, kPointerCount> pointerAppearances{kNoClientId, kNoClientId, kNoClientId};
    std::array<float, 6> transform = kIdentity;
    bool hasTransform = false;
    uint32_t color = 0xFFFFFFFF;
    SharedColorMatrix colorMatrix;  ///< None for the identity.
    uint8_t blendMode = 0;
    int16_t plane = 0;
    std::shared_ptr<const std::vector<FilterBase>> filters;
    std::string renderSource, renderTarget;
    uint32_t createdTick = 0, lastUsedTick = 0;
    AppearanceStates states = {AppearanceState::kPlaceholder};

    bool IsPlaceholder() const { return states.Has(AppearanceState::kPlaceholder); }
    uint8_t MouseOpacity() const { return ((flags >> kMouseOpacityShift & 3) + 1) % 4; }
    uint8_t AnimateMovement() const { return ((flags >> kAnimateMovementShift & 3) + 1) % 4; }
    uint16_t AppearanceFlags() const { return flags >> kAppearanceFlagsShift & 0xFFF; }
    /// Back to the values of a record that was never defined, stamped with `tick`.
    void Reset(uint32_t tick, uint16_t iconWidth, uint16_t tileHeight);
};

/// What the sweep counts between two runs, and what it is told of the front end's memory.
struct SweepCounters {
    uint32_t newAppearances = 0;  ///< Created, or redefined after release.
    uint32_t iconsLoaded = 0;
    uint64_t reportedMemory = 0;
    uint64_t memoryGrowth = 0;
};

/// The appearances that the world has named. Records are owned here and freed only by the state sweep and by
/// `Clear`; hold ids, not pointers, across anything that handles a message. Client thread only.
class AppearanceTable {
public:
    ClientAppearance* Get(uint32_t id) const { return table.Get(id); }
    /// The record of `id` unless it is missing or a placeholder; then that of `fallback`, or that of `id` when the
    /// two are one.
    ClientAppearance* GetOrFallback(uint32_t id, uint32_t fallback) const;
    /// Defined, and not a placeholder.
    bool IsDefined(uint32_t id) const {
        const ClientAppearance* record = Get(id);
        return record && !record->IsPlaceholder();
    }

    /// The record, or a new placeholder that asks for its definition; null for none or an id out of range.
    /// `created` tells which.
    ClientAppearance* Create(uint32_t id, uint32_t tick, bool* created = nullptr);
    /// Before a definition fills a known record: clears it as a new one.
    void Redefine(ClientAppearance& record, uint32_t tick);
    void Free(uint32_t id) { table.Erase(id); }
    void Clear();

    /// Sets the in-use mark on the appearance and, through its overlays, underlays and pointers, on all that it
    /// draws with. False when it is missing or already marked.
    bool MarkUsed(uint32_t id, uint32_t tick);

    /// The text-mode glyphs of the record, made from its glyph text on first use; null when it has none. Looks of
    /// equal text share one set, which steps as one.
    const TextMovie* Glyphs(ClientAppearance& record);
    /// Shows the next glyph of every set in use; true when any changed.
    bool StepGlyphs() { return glyphSets.Step(); }

    uint32_t Count() const { return table.Count(); }
    uint32_t Live() const { return table.Live(); }
    template <typename Visit>
    void ForEach(Visit&& visit) {
        table.ForEach(visit);
    }
    template <typename Visit>
    void ForEachDescending(Visit&& visit) {
        table.ForEachDescending(visit);
    }

    /// The world's icon size and tile height, which a reset record takes for its map text box.
    uint16_t iconWidth = 32;
    uint16_t tileHeight = 32;
    SweepCounters counters;

private:
    IdTable<ClientAppearance> table;
    TextMovieCache glyphSets;
};

}  // namespace orvak::client
