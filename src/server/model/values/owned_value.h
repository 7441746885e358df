#pragma once

#include <span>
#include <utility>

#include "server/model/values/ref_counts.h"

namespace orvak::server {

/// One reference, released at the end of the scope. Deletion cannot find it, so an object that script code may `del`
/// meanwhile belongs in a `RootedValue`.
class OwnedValue {
public:
    OwnedValue() = default;

    /// Adds a reference.
    explicit OwnedValue(Value value) : held(value) { ValueIncRef(value); }

    /// Takes over a reference that the caller has.
    static OwnedValue Adopt(Value value) {
        OwnedValue owned;
        owned.held = value;
        return owned;
    }

    OwnedValue(const OwnedValue& other) : OwnedValue(other.held) {}
    OwnedValue(OwnedValue&& other) noexcept : held(other.Release()) {}
    OwnedValue& operator=(OwnedValue other) noexcept {
        std::swap(held, other.held);
        return *this;
    }
    ~OwnedValue() { ValueDecRef(held); }

    Value Get() const { return held; }
    const Value* operator->() const { return &held; }

    /// For a walk over values, which may null or renumber it.
    Value& Slot() { return held; }

    /// Hands the reference to the caller.
    [[nodiscard]] Value Release() { return std::exchange(held, kNullValue); }

private:
    Value held;
};

/// Shows some values to the walk over the world's values until the end of the scope, so that they turn null when their
/// object is deleted and follow their turf through a resize. Each must hold a reference. Only for local variables.
class RootedSpan {
public:
    explicit RootedSpan(std::span<Value> values) : values(values), older(std::exchange(world.newestRoot, this)) {}
    RootedSpan(const RootedSpan&) = delete;
    RootedSpan& operator=(const RootedSpan&) = delete;
    ~RootedSpan() { world.newestRoot = older; }

    std::span<Value> Values() const { return values; }

    /// For values whose storage has moved or grown.
    void Reseat(std::span<Value> moved) { values = moved; }

    const RootedSpan* Older() const { return older; }

private:
    std::span<Value> values;
    const RootedSpan* older;
};

/// An `OwnedValue` that is rooted. Only for local variables.
class RootedValue {
public:
    explicit RootedValue(Value value) : RootedValue(OwnedValue(value)) {}
    explicit RootedValue(OwnedValue value) : held(std::move(value)), root({&held.Slot(), 1}) {}

    Value Get() const { return held.Get(); }
    const Value* operator->() const { return held.operator->(); }
    Value& Slot() { return held.Slot(); }

    /// Moves the reference out, and leaves null.
    OwnedValue Take() { return std::move(held); }

private:
    OwnedValue held;
    RootedSpan root;
};

/// Releases values that are no longer part of anything, from the last to the first. The `Del` of one may delete
/// another.
inline void ReleaseDetachedValues(std::span<Value> values) noexcept {
    const RootedSpan root(values);
    ValueArrayClear(values);
}

}  // namespace orvak::server
