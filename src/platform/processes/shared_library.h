#pragma once

#include <memory>
#include <string>

namespace orvak::platform {

/// A loaded shared library. What `Find` returns is good until the object is freed or destroyed.
class SharedLibrary {
public:
    /// A name without a slash is looked for where the system keeps its libraries. After a failure `ErrorText` says why.
    static SharedLibrary Load(const std::string& name);

    explicit operator bool() const { return handle != nullptr; }
    /// Null when the library exports no such name.
    void* Find(const std::string& symbol) const;
    void Free() { handle.reset(); }

private:
    struct Unloader {
        void operator()(void* library) const;
    };

    std::unique_ptr<void, Unloader> handle;
};

}  // namespace orvak::platform
