#pragma once

#include <utility>

#include "server/model/tables/ref_counts.h"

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

/// An `OwnedValue` that the walk over the world's values finds: it turns null when its object is deleted, and follows
/// its turf through a resize. Only for local variables.
class RootedValue {
public:
    explicit RootedValue(Value value) : RootedValue(OwnedValue(value)) {}
    explicit RootedValue(OwnedValue value) : held(std::move(value)), older(std::exchange(world.newestRoot, this)) {}
    RootedValue(const RootedValue&) = delete;
    RootedValue& operator=(const RootedValue&) = delete;
    ~RootedValue() { world.newestRoot = older; }

    Value Get() const { return held.Get(); }
    const Value* operator->() const { return held.operator->(); }
    Value& Slot() { return held.Slot(); }
    RootedValue* Older() const { return older; }

    /// Moves the reference out, and leaves null.
    OwnedValue Take() { return std::move(held); }

private:
    OwnedValue held;
    RootedValue* older;
};

}  // namespace orvak::server
