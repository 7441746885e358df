#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "icons/model/pix_bits.h"

namespace orvak {

/// The seed of the signatures by which frames are compared and shared.
inline constexpr uint32_t kFrameSignatureSeed = 0xFFFFFFFF;
inline constexpr int kNoHotspot = -1;

/// A hash of the hotspot and the pixels.
uint32_t FrameSignatureNoDelay(const PixBits& bits, int hotspot, uint32_t seed);

/// A picture with its hotspot. It keeps its signature until either of them changes.
class QXFrameBase {
public:
    QXFrameBase() = default;
    explicit QXFrameBase(PixBitsShared bits, int hotspot = kNoHotspot) : bits(std::move(bits)), hotspot(hotspot) {}

    const PixBits& Bits() const { return *bits; }
    const PixBitsShared& SharedBits() const { return bits; }
    PixBits& EditBits();
    void SetBits(PixBitsShared newBits);

    /// As y * width + x.
    int Hotspot() const { return hotspot; }
    void SetHotspot(int pixel);

    uint32_t Signature(uint32_t seed = kFrameSignatureSeed) const;
    bool IsHashed() const { return hash.has_value(); }

    bool operator==(const QXFrameBase& other) const;

    int block = 0;  ///< The same for frames with the same pixels, after `QXIcon::SaveMemory`.

private:
    PixBitsShared bits;
    int hotspot = kNoHotspot;
    mutable std::optional<uint32_t> hash;
};

/// One frame of a state, in one direction.
struct QXFrame : QXFrameBase {
    /// A delay of 0 becomes 1.
    explicit QXFrame(int dir = 0, int frame = 0, float delay = 1, PixBitsShared bits = {})
        : QXFrameBase(std::move(bits)), dir(dir), frame(frame), delay(delay == 0 ? 1 : delay) {}

    bool operator==(const QXFrame&) const = default;

    int dir;
    int frame;
    float delay;  ///< In tenths of a second.
};

}  // namespace orvak
