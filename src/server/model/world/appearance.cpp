/*
 * Keeps the fields that state one fact twice in step with each other, and compares and hashes
 * appearances by the raw bytes of their plain fields, with the colour matrix taken apart.
 */
#include "server/model/world/appearance.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "server/model/world/world.h"

namespace orvak::server {
namespace {

// Ends at the last field, since any padding behind it has no fixed content and could make equal
// appearances differ.
constexpr size_t kPlainBytes = offsetof(PlainAppearanceFields, luminosity) + sizeof(int8_t);
static_assert(kPlainBytes == 161, "A gap between the fields would be compared and hashed with them");

const void* PlainBytes(const PlainAppearanceFields& fields) {
    return &fields;
}

}  // namespace

Appearance::Appearance() {
    maptextBox = world.tile.TileBounds();
}

void Appearance::SetFlags(AppearanceFlags mask, uint64_t value) {
    const AppearanceFlags bits = AppearanceFlags::FromBits(value);
    // With a mask of 0x6, a value of 0 clears both bits, 1 sets both and 2 leaves just 0x2.
    flags = value != 0 && !bits.Has(mask) ? flags | mask : flags.Without(mask) | bits;
}

void Appearance::SetInvisibility(int8_t level) {
    invisibility = level;
    flags.Set(AppearanceFlag::kVisible, level < 1);
}

void Appearance::SetLuminosity(int8_t level) {
    constexpr int8_t kBrightestInFlags = 7;
    luminosity = level;
    // Level 9 stays 9 in the field but is 7 in the flags, and -3 is 0 there.
    SetField(flags, AppearanceFlag::kLuminosityField,
             static_cast<uint32_t>(std::clamp<int8_t>(level, 0, kBrightestInFlags)));
}

void Appearance::SetExplicitDir(uint8_t direction) {
    dir = direction;
    flags.Set(AppearanceFlag::kDirWasSet, direction != 0);
}

void Appearance::SetScreenLoc(StringId place, uint8_t direction) {
    if (place == FixedName::kEmpty) place = kNoId;
    if (place == screenLoc) return;
    screenLoc = place;
    dir = direction;
    if (direction != 0) flags.Set(AppearanceFlag::kDirWasSet);
}

bool operator==(const Appearance& a, const Appearance& b) {
    return a.colorMatrix == b.colorMatrix && std::memcmp(PlainBytes(a), PlainBytes(b), kPlainBytes) == 0;
}

uint32_t HashAppearance(const Appearance& appearance) {
    const uint32_t hash = HashBytes(PlainBytes(appearance), kPlainBytes);
    const ColorMatrix* matrix = appearance.colorMatrix.Get();
    // The matrix counts by its address, so equal appearances hash alike only while equal matrices
    // share one address.
    return matrix ? hash ^ HashBytes(&matrix, sizeof matrix) : hash;
}

}  // namespace orvak::server
