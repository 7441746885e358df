#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace orvak {

/// The base of a heap object that deletes itself, as a `Derived`, when its last reference goes. It is born with one
/// reference, and so is a copy of it. The count is atomic.
template <typename Derived>
class RefCounted {
public:
    void IncRef() const { count.fetch_add(1, std::memory_order_relaxed); }
    void DecRef() const {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy();
    }
    int32_t RefCount() const { return count.load(std::memory_order_acquire); }

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    ~RefCounted() = default;

private:
    [[gnu::noinline]] void Destroy() const { delete static_cast<const Derived*>(this); }

    mutable std::atomic<int32_t> count = 1;
};

/// The same for a family of classes with virtual operations.
class QXRefBase : public RefCounted<QXRefBase> {
public:
    virtual ~QXRefBase() = default;
};

/// Holds one reference to an object that has `IncRef` and `DecRef`, or is null.
template <typename Object>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    /// Takes a reference of its own; `Adopt` takes over the caller's.
    explicit RefPtr(Object* object) : object(object) {
        if (object) object->IncRef();
    }
    static RefPtr Adopt(Object* object) {
        RefPtr holder;
        holder.object = object;
        return holder;
    }

    RefPtr(const RefPtr& other) : RefPtr(other.object) {}
    RefPtr(RefPtr&& other) noexcept : object(other.Release()) {}
    template <typename Derived>
    requires std::is_convertible_v<Derived*, Object*> RefPtr(RefPtr<Derived> other) : object(other.Release()) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~RefPtr() {
        if (object) object->DecRef();
    }

    Object* Get() const { return object; }
    Object* operator->() const { return object; }
    Object& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }
    bool operator==(const RefPtr&) const = default;

    /// Hands the reference to the caller.
    [[nodiscard]] Object* Release() { return std::exchange(object, nullptr); }

private:
    Object* object = nullptr;
};

template <typename Object, typename... Arguments>
RefPtr<Object> MakeRef(Arguments&&... arguments) {
    return RefPtr<Object>::Adopt(new Object(std::forward<Arguments>(arguments)...));
}

}  // namespace orvak
