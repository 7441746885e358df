#pragma once

#include <bit>
#include <cstdint>

#include "world_format/values/ids.h"
#include "world_format/values/value_tag.h"

namespace orvak {

/// Anything a script can hold: a tag and a table id or the bits of a float. Passed by value, in one register. A value
/// owns nothing; whoever stores one takes the reference.
struct Value {
    ValueTag tag = ValueTag::kNull;
    uint32_t datum = 0;

    constexpr bool Is(ValueTag wanted) const { return tag == wanted; }
    constexpr bool IsNull() const { return tag == ValueTag::kNull; }
    constexpr bool IsNumber() const { return tag == ValueTag::kNumber; }
    constexpr bool IsString() const { return tag == ValueTag::kString; }

    /// For a value known to be a number; `ValueToFloat` takes any.
    constexpr float AsNumber() const { return std::bit_cast<float>(datum); }

    /// Tag and datum in one word, for hashing.
    constexpr uint64_t Bits() const { return std::bit_cast<uint64_t>(*this); }

    /// The same tag and the same bits: NaN equals itself, and 0 differs from -0.
    friend constexpr bool operator==(Value a, Value b) { return a.Bits() == b.Bits(); }
};

static_assert(sizeof(Value) == 8);

// Hidden, so that code in the library reads them where they lie rather than through its table of exported symbols,
// which costs a load more each time one is copied into a slot.
[[gnu::visibility("hidden")]] inline constexpr Value kNullValue{};
[[gnu::visibility("hidden")]] inline constexpr Value kWorldValue{ValueTag::kWorld, 0};
[[gnu::visibility("hidden")]] inline constexpr Value kDeletedValue{ValueTag::kDeleted, 0};
[[gnu::visibility("hidden")]] inline constexpr Value kEmptyTextValue{ValueTag::kString, 0};

constexpr Value MakeRawValue(uint32_t id, ValueTag tag) {
    return {tag, id};
}

/// Null for `kNoId`.
constexpr Value MakeRefValue(uint32_t id, ValueTag tag) {
    return id == kNoId ? kNullValue : Value{tag, id};
}

/// Null for `kNoId`, unless the tag is a turf's or one of its lists', for which that id is as good as any.
constexpr Value MakeTypedValue(uint32_t id, ValueTag tag) {
    return ValueBaseKind(tag) == ValueTag::kTurf ? Value{tag, id} : MakeRefValue(id, tag);
}

constexpr Value MakeNumberValue(float number) {
    return {ValueTag::kNumber, std::bit_cast<uint32_t>(number)};
}

/// The number 1 or 0.
constexpr Value MakeTruthValue(bool truth) {
    return MakeNumberValue(truth ? 1.0f : 0.0f);
}

/// 0 for anything but a number.
constexpr float ValueToFloat(Value value) {
    return value.IsNumber() ? value.AsNumber() : 0.0f;
}

/// The datum when the value has this tag, else `kNoId`.
constexpr uint32_t IdIfType(Value value, ValueTag tag) {
    return value.tag == tag ? value.datum : kNoId;
}

/// -1 for anything but a turf.
constexpr int32_t TurfIdOf(Value value) {
    return value.Is(ValueTag::kTurf) ? static_cast<int32_t>(value.datum) : -1;
}

/// False for null, a deleted reference, zero and the empty text.
constexpr bool ValueIsTrue(Value value) {
    if (value.IsNumber()) return value.AsNumber() != 0.0f;
    return !value.IsNull() && !value.Is(ValueTag::kDeleted) && value != kEmptyTextValue;
}

constexpr bool ValueIsFalse(Value value) {
    return !ValueIsTrue(value);
}

constexpr bool ValuesEqual(Value a, Value b) {
    return a == b;
}

constexpr bool ValuesEqualNullAsZero(Value a, Value b) {
    constexpr Value kZero = MakeNumberValue(0.0f);
    return (a.IsNull() ? kZero : a) == (b.IsNull() ? kZero : b);
}

/// -1, 0 or 1, by tag and then by datum. A total order.
constexpr int CompareValuesRaw(Value a, Value b) {
    if (a.tag != b.tag) return a.tag < b.tag ? -1 : 1;
    return (a.datum > b.datum) - (a.datum < b.datum);
}

/// As `CompareValuesRaw`, but numbers go by size. NaN equals every number, so this order is not one for `std::sort`.
constexpr int CompareValues(Value a, Value b) {
    if (!a.IsNumber() || !b.IsNumber()) return CompareValuesRaw(a, b);
    return (a.AsNumber() > b.AsNumber()) - (a.AsNumber() < b.AsNumber());
}

/// For hashed containers keyed by `Value`.
struct ValueHash {
    constexpr uint64_t operator()(Value value) const {
        constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
        const uint64_t mixed = (value.Bits() ^ (value.Bits() >> 32)) * kGoldenRatio;
        return mixed ^ (mixed >> 32);
    }
};

}  // namespace orvak
