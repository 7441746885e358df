#pragma once

#include <functional>

namespace orvak::test {

/// Runs `work` in `count` child processes at once, each given its number from 0. Whether every one returned true.
[[nodiscard]] bool RunInProcessesAtOnce(int count, const std::function<bool(int number)>& work);

}  // namespace orvak::test
