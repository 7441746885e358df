#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "icons/color/color_matrix.h"
#include "icons/effects/filter_record.h"
#include "net/protocol/message_codec.h"
#include "net/protocol/wire_values.h"
#include "world_format/values/value_tag.h"

// The definition of an appearance, which a client must have before anything names the appearance's id. Which of its
// fields travel depends on the version and build of the receiving side, which the sender sets in `peer` and the
// reader passes to `DecodeMessage` in a prototype.

namespace orvak::to_client {

/// The versions from which a definition carries a field.
enum AppearanceVersion : uint32_t {
    kPointersSince = 306,     ///< Also the whole low word of the flags; before it, their low byte only.
    kWideOffsetsSince = 455,  ///< Pixel offsets of 16 bits with pixel_z, glide sizes of 16; before it, 8 bits each.
    kMaptextSince = 494,
    kTransformAndColorSince = 500,
    kBlendModeSince = 501,
    kMaptextOffsetsSince = 508,
    kFloatGlideSince = 509,  ///< Also the plane and the colour matrix.
    kPixelWSince = 511,
    kFiltersSince = 512,
    kRenderTargetsSince = 513,
    kHighFlagsSince = 514,
};

/// The optional part of a definition: which fields follow. Until `kBlendModeSince` only the low seven bits exist.
enum class AppearanceExtra : uint32_t {
    kInfraLuminosity = 0x1,
    kLuminosity = 0x2,
    kInvisibility = 0x4,
    kPixelOffsets = 0x8,
    kGlideSize = 0x10,
    kTransform = 0x20,
    kColor = 0x40,
    kBlendMode = 0x100,
    kPlane = 0x200,
    kColorMatrix = 0x400,
    kFilters = 0x800,
    kRenderTargets = 0x1000,
    kVisFlags = 0x2000,
    kHighFlags = 0x4000,
};
using AppearanceExtras = Flags<AppearanceExtra>;

/// The plane that a client of exactly `kFloatGlideSince` cannot be sent: it took it for "no plane".
inline constexpr int16_t kPlaneUnknownToFirstPlaneClients = -32767;

inline constexpr uint32_t kNoColor = 0xFFFFFFFF;

/// A mouse pointer: an appearance, or a number of one of the client's own pointers.
struct AppearancePointer {
    /// The kinds that draw an icon: `kActive` shows the object's own icon, `kAppearance` that of an appearance drawn
    /// in it. The other numbers name the client's own pointers.
    enum Kind : uint8_t { kActive = 1, kAppearance = 2 };

    uint8_t kind = 0;
    uint32_t appearance = kNoId;  ///< With kind `kAppearance`.

    void Layout(auto& wire) {
        wire(kind);
        if (kind == kAppearance) wire.RecordId(appearance);
    }
    friend bool operator==(const AppearancePointer&, const AppearancePointer&) = default;
};

struct AppearanceDefinition {
    static constexpr MessageType kType = MessageType::kAppearanceDefinition;
    static constexpr size_t kPointerCount = 3;  ///< Over, drag and drop.

    FilterRecordFormat peer;  ///< Not sent: the receiver's version and build.

    uint32_t id = kNoId;
    std::string_view name;
    std::string_view suffix;
    uint32_t icon = kNoId;
    std::string_view iconState;
    std::string_view text;
    std::string_view maptext;
    uint16_t maptextWidth = 0;
    uint16_t maptextHeight = 0;
    int16_t maptextX = 0;
    int16_t maptextY = 0;
    uint8_t dir = 0;
    uint64_t flags = 0;
    std::array<AppearancePointer, kPointerCount> pointers{};
    uint32_t spareId = kNoId;  ///< The field that stands before the verbs.
    std::vector<VerbNumber> verbs;
    std::vector<uint32_t> overlays;
    std::vector<uint32_t> underlays;
    float layer = 0;
    std::string_view screenLoc;

    uint8_t infraLuminosity = 0;
    uint8_t luminosity = 0;
    uint8_t invisibility = 0;
    int16_t pixelX = 0;
    int16_t pixelY = 0;
    int16_t pixelW = 0;
    int16_t pixelZ = 0;
    float glideSize = 0;
    std::optional<std::array<float, 6>> transform;
    uint32_t color = kNoColor;
    uint8_t blendMode = 0;
    int16_t plane = 0;
    std::optional<ColorMatrix> colorMatrix;
    /// Present from `kFiltersSince` on. A filter of kind `kNone` stands for one that is gone; a reader drops it.
    std::optional<std::vector<FilterBase>> filters;
    std::string_view renderSource;
    std::string_view renderTarget;
    uint16_t visFlags = 0;
    /// Not sent: the fields of the optional part that a reader found.
    AppearanceExtras extrasRead;

    /// The fields of the optional part that are worth sending to this peer.
    AppearanceExtras ExtrasToSend() const {
        using enum AppearanceExtra;
        const uint32_t version = peer.version;
        AppearanceExtras extras;
        extras.Set(kInfraLuminosity, infraLuminosity != 0);
        extras.Set(kLuminosity, luminosity != 0);
        extras.Set(kInvisibility, invisibility != 0);
        extras.Set(kPixelOffsets, pixelX != 0 || pixelY != 0 || pixelW != 0 || pixelZ != 0);
        extras.Set(kGlideSize, glideSize != 0);
        extras.Set(kTransform, version >= kTransformAndColorSince && transform);
        extras.Set(kColor, version >= kTransformAndColorSince && color != kNoColor);
        extras.Set(kBlendMode, version >= kBlendModeSince && blendMode != 0);
        extras.Set(kPlane, version >= kFloatGlideSince && plane != 0 &&
                               (version != kFloatGlideSince || plane != kPlaneUnknownToFirstPlaneClients));
        extras.Set(kColorMatrix, version >= kFloatGlideSince && colorMatrix);
        extras.Set(kFilters, version >= kFiltersSince && filters);
        extras.Set(kRenderTargets, version >= kRenderTargetsSince && (!renderSource.empty() || !renderTarget.empty()));
        extras.Set(kVisFlags, version >= kRenderTargetsSince && visFlags != 0);
        extras.Set(kHighFlags, version >= kHighFlagsSince && (flags >> 32) != 0);
        constexpr uint32_t kEarlyExtras = 0x7F;
        return version >= kBlendModeSince ? extras : AppearanceExtras::FromBits(extras.Bits() & kEarlyExtras);
    }

    template <typename Wire>
    void Layout(Wire& wire) {
        wire.RecordId(id);
        wire(name, suffix);
        wire.RecordId(icon);
        wire(iconState, text);
        if (peer.version >= kMaptextSince) wire(maptext, maptextWidth, maptextHeight);
        if (peer.version >= kMaptextOffsetsSince) wire(maptextX, maptextY);
        wire(dir);
        LayoutFlagWord(wire);
        if (peer.version >= kPointersSince) wire(pointers);
        wire.RecordId(spareId);
        wire.template Counted<uint16_t>(verbs);
        if (!wire.HasMore()) return;
        wire.template CountedIds<uint16_t>(overlays);
        if (!wire.HasMore()) return;
        wire.template CountedIds<uint16_t>(underlays);
        if (!wire.HasMore()) return;
        wire(layer, screenLoc);
        if (!wire.HasMore()) return;
        LayoutExtras(wire);
    }

private:
    template <typename Wire>
    static constexpr bool kReads = std::remove_reference_t<Wire>::kReads;

    /// Older peers know only the low byte of the flag word.
    template <typename Wire>
    void LayoutFlagWord(Wire& wire) {
        if (peer.version < kPointersSince) {
            auto lowByte = static_cast<uint8_t>(flags);
            wire(lowByte);
            if constexpr (kReads<Wire>) flags = lowByte;
            return;
        }
        auto lowFlags = static_cast<uint32_t>(flags);
        wire(lowFlags);
        if constexpr (kReads<Wire>) flags = lowFlags;
    }

    template <typename Wire>
    void LayoutExtras(Wire& wire) {
        using enum AppearanceExtra;
        uint32_t bits = kReads<Wire> ? 0 : ExtrasToSend().Bits();
        LayoutMarkedMask(wire, bits);
        const auto extras = AppearanceExtras::FromBits(bits);
        if constexpr (kReads<Wire>) extrasRead = extras;

        if (extras.Has(kInfraLuminosity)) wire(infraLuminosity);
        if (extras.Has(kLuminosity)) wire(luminosity);
        if (extras.Has(kInvisibility)) wire(invisibility);
        if (extras.Has(kPixelOffsets)) LayoutPixelOffsets(wire);
        if (extras.Has(kGlideSize)) LayoutGlideSize(wire);
        if (extras.Has(kTransform)) wire(Present(transform));
        if (extras.Has(kColor)) wire(color);
        if (extras.Has(kBlendMode)) wire(blendMode);
        if (extras.Has(kPlane)) wire(plane);
        if (extras.Has(kColorMatrix)) wire(Present(colorMatrix).elements);
        if (extras.Has(kFilters)) LayoutFilters(wire);
        if (extras.Has(kRenderTargets)) wire(renderSource, renderTarget);
        if (extras.Has(kVisFlags)) wire(visFlags);
        if (extras.Has(kHighFlags)) {
            auto highFlags = static_cast<uint32_t>(flags >> 32);
            wire(highFlags);
            if constexpr (kReads<Wire>) flags |= uint64_t{highFlags} << 32;
        }
    }

    /// A reader makes room for what it is about to read.
    template <typename Held>
    static Held& Present(std::optional<Held>& field) {
        if (!field) field.emplace();
        return *field;
    }

    template <typename Wire>
    void LayoutPixelOffsets(Wire& wire) {
        if (peer.version < kWideOffsetsSince) {
            LayoutNarrowOffset(wire, pixelX);
            LayoutNarrowOffset(wire, pixelY);
            return;
        }
        wire(pixelX, pixelY);
        if (peer.version >= kPixelWSince) wire(pixelW);
        wire(pixelZ);
    }

    /// The oldest peers take an offset in a signed byte; a writer keeps it within one.
    template <typename Wire>
    static void LayoutNarrowOffset(Wire& wire, int16_t& offset) {
        auto narrow = static_cast<int8_t>(std::clamp<int16_t>(offset, INT8_MIN, INT8_MAX));
        wire(narrow);
        if constexpr (kReads<Wire>) offset = narrow;
    }

    /// Older peers know only whole glide sizes, the oldest only up to 255.
    template <typename Wire>
    void LayoutGlideSize(Wire& wire) {
        if (peer.version >= kFloatGlideSince) return wire(glideSize);
        if (peer.version < kWideOffsetsSince) return LayoutWholeGlideSize<uint8_t>(wire);
        LayoutWholeGlideSize<uint16_t>(wire);
    }

    template <typename Whole, typename Wire>
    void LayoutWholeGlideSize(Wire& wire) {
        constexpr auto kLargest = static_cast<float>(std::numeric_limits<Whole>::max());
        auto whole = static_cast<Whole>(glideSize > 0 ? std::min(glideSize, kLargest) : 0);
        wire(whole);
        glideSize = whole;
    }

    template <typename Wire>
    void LayoutFilters(Wire& wire) {
        std::vector<FilterBase>& list = Present(filters);
        auto count = static_cast<uint8_t>(std::min<size_t>(list.size(), UINT8_MAX));
        wire(count);
        if constexpr (kReads<Wire>) {
            for (uint8_t index = 0; index < count; ++index) {
                FilterRecord record{.format = peer, .earlier = list};
                record.Layout(wire);
                if (record.filter.type != FilterKind::kNone) list.push_back(std::move(record.filter));
            }
        } else {
            for (uint8_t index = 0; index < count; ++index) FilterRecord{list[index], peer}.Layout(wire);
        }
    }
};

/// The appearance of that id is gone, and a client that asks for it again is to forget it.
struct AppearanceGone {
    static constexpr MessageType kType = MessageType::kLookChanged;
    uint32_t id = kNoId;
    void Layout(auto& wire) {
        auto kind = static_cast<uint8_t>(ValueTag::kAppearance);
        wire(kind);
        if (kind != static_cast<uint8_t>(ValueTag::kAppearance)) wire.Fail();
        wire(id);
    }
};

/// What changed of one thing's look, as a client reads it: an obj's or a mob's new appearance, which older worlds
/// may leave out, or an appearance that is gone (`AppearanceGone`).
struct LookChanged {
    static constexpr MessageType kType = MessageType::kLookChanged;
    ValueTag kind = ValueTag::kAppearance;
    uint32_t id = kNoId;
    uint16_t serial = 0;
    uint32_t appearance = kNoId;
    bool hasAppearance = false;
    void Layout(auto& wire) {
        auto tag = static_cast<uint8_t>(kind);
        wire(tag, id);
        kind = static_cast<ValueTag>(tag);
        if (!wire.WhileMore(serial) || (kind != ValueTag::kObj && kind != ValueTag::kMob)) return;
        hasAppearance = wire.WhileMore(appearance);
    }
};

}  // namespace orvak::to_client
