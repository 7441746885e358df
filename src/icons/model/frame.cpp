/*
 * Keeps a frame's signature in step with its content: each change of pixels or hotspot drops it,
 * and Signature makes it again on demand.
 */
#include "icons/model/frame.h"

#include <xxhash.h>

namespace orvak {

uint32_t FrameSignatureNoDelay(const PixBits& bits, int hotspot, uint32_t seed) {
    const int32_t word = hotspot;
    return bits.Hash(XXH32(&word, sizeof word, seed));
}

PixBits& QXFrameBase::EditBits() {
    // Writing through the returned reference after a later Signature call would leave that
    // signature out of date.
    hash.reset();
    return bits.Clone();
}

void QXFrameBase::SetBits(PixBitsShared newBits) {
    hash.reset();
    bits = std::move(newBits);
}

void QXFrameBase::SetHotspot(int pixel) {
    hash.reset();
    hotspot = pixel;
}

uint32_t QXFrameBase::Signature(uint32_t seed) const {
    // Only the default seed's result is kept.
    if (seed != kFrameSignatureSeed) return FrameSignatureNoDelay(*bits, hotspot, seed);
    if (!hash) hash = FrameSignatureNoDelay(*bits, hotspot, seed);
    return *hash;
}

bool QXFrameBase::operator==(const QXFrameBase& other) const {
    if (hash && other.hash && hash != other.hash) return false;
    return hotspot == other.hotspot && bits == other.bits;
}

}  // namespace orvak
