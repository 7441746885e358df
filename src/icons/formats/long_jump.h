#pragma once

#include <csetjmp>

namespace orvak {

/// Makes calls into a C library that reports errors by jumping to `target`; false when it did. The jump runs no
/// destructors, so `calls` must hold nothing that has one: keep such things outside, and capture them.
template <typename Calls>
[[nodiscard, gnu::noinline]] bool CatchLongJump(std::jmp_buf& target, const Calls& calls) {
    if (setjmp(target) != 0) return false;
    calls();
    return true;
}

}  // namespace orvak
