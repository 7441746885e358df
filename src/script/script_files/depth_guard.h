#pragma once

#include <cstdint>

namespace orvak {

/// Counts one more level of nesting until the end of the scope, so that the readers of script texts can refuse input
/// that nests too deeply for their recursion.
class DepthGuard {
public:
    explicit DepthGuard(uint32_t& depth) : depth(++depth) {}
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    uint32_t& depth;
};

}  // namespace orvak
