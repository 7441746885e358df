#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "icons/model/icon.h"
#include "utils/scheduling/classy_callback.h"

namespace orvak {

/// All of an icon or picture file.
using IconFileBytes = std::vector<uint8_t>;

/// Leaves the delays of an old world's icons as they are.
inline constexpr uint32_t kUnchangedDelayPercent = 100;

/// Finds the icons that an operation stream names by resource id. This base finds none.
class IconContext {
public:
    /// Is given the file if that happens to be at hand; otherwise it asks `File`.
    using LoadHandler = std::function<void(std::optional<IconFileBytes> file)>;

    explicit IconContext(uint32_t version = 0, uint32_t delayPercent = kUnchangedDelayPercent)
        : version(version), delayPercent(delayPercent) {}
    IconContext(const IconContext&) = default;
    IconContext& operator=(const IconContext&) = default;
    virtual ~IconContext() = default;

    virtual std::unique_ptr<IconContext> Clone() const { return std::make_unique<IconContext>(*this); }

    /// Calls the handler, now or later, once the resource is there or known to be missing. Dropping the handler instead
    /// abandons the read that waits for it.
    virtual void Load(uint32_t /*id*/, LoadHandler /*handler*/) {}

    /// The icon, if it is in memory already.
    virtual RefPtr<QXIcon> Check(uint32_t /*id*/) { return nullptr; }

    virtual std::optional<IconFileBytes> File(uint32_t /*id*/) { return std::nullopt; }

    /// Offers an icon that has just been read, for later `Check`s. Whether it was kept.
    virtual bool Save(uint32_t /*id*/, RefPtr<QXIcon> /*icon*/) { return false; }

    /// Hears of a file that is there but could not be read, and so stands in as an icon without states.
    virtual void NoteUnreadable(uint32_t /*id*/) {}

    uint32_t version;  ///< Of the world that owns the icons; 0 turns the rules for old worlds off.
    uint32_t delayPercent;
};

/// A copy of a context, of whatever class.
class IconContextStub {
public:
    IconContextStub(const IconContext& source = IconContext()) : context(source.Clone()) {}
    IconContextStub(const IconContextStub& other) : IconContextStub(*other) {}
    IconContextStub& operator=(const IconContextStub& other) {
        context = other->Clone();
        return *this;
    }

    IconContext& operator*() const { return *context; }
    IconContext* operator->() const { return context.get(); }

private:
    std::unique_ptr<IconContext> context;
};

/// Waits for an icon that is being read, and carries the context for reading it.
class IconContextCallback : public ClassyCallback {
public:
    IconContextCallback(const IconContext& context, Function function, CallbackOwner owner = nullptr,
                        void* data = nullptr)
        : ClassyCallback(std::move(function), owner, data), context(context) {}

    IconContextStub context;
};

}  // namespace orvak
