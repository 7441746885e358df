#pragma once

#include <utility>

namespace orvak {

/// Sets a flag until the end of the scope, and then gives it back the value that it had.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag(flag), previous(std::exchange(flag, true)) {}
    ~ScopedFlag() { flag = previous; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag;
    bool previous;
};

}  // namespace orvak
