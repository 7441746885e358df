#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "world_format/values/value.h"

namespace orvak::server {

class ValueVisitor;

/// State that a higher folder keeps for as long as one world runs: the walkers, the icon cache, the script kernel.
/// Destroyed first when the world is torn down, while all that it refers to still exists.
class WorldExtension {
public:
    virtual ~WorldExtension() = default;

    /// An obj, mob or image is being deleted and is still whole.
    virtual void OnDeleting(Value) {}

    /// Hands over every value that it holds, so that deleted objects can be erased and turfs renumbered.
    virtual void VisitValues(ValueVisitor&) {}
};

class WorldExtensions {
public:
    /// This world's one `Extension`, made on first use.
    template <typename Extension>
    Extension& Get() {
        static const size_t index = kindCount++;
        if (index >= extensions.size()) extensions.resize(index + 1);
        if (!extensions[index]) {
            auto made = std::make_unique<Extension>();
            extensions[index] = std::move(made);
        }
        return static_cast<Extension&>(*extensions[index]);
    }

    template <typename Visit>
    void ForEach(Visit visit) const {
        for (size_t index = 0; index < extensions.size(); ++index) {
            if (extensions[index]) visit(*extensions[index]);
        }
    }

    void Clear() {
        for (size_t index = extensions.size(); index-- > 0;) extensions[index].reset();
    }

private:
    static inline size_t kindCount = 0;

    std::vector<std::unique_ptr<WorldExtension>> extensions;
};

}  // namespace orvak::server
