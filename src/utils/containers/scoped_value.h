#pragma once

#include <utility>

namespace orvak {

/// Gives a variable another value until the end of the scope, also when an error unwinds it, and then gives it back
/// the value that it had.
template <typename T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : variable(variable), previous(std::exchange(variable, std::move(value))) {}
    ~ScopedValue() { variable = std::move(previous); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable;
    T previous;
};

/// Sets a flag until the end of the scope.
class ScopedFlag : public ScopedValue<bool> {
public:
    explicit ScopedFlag(bool& flag) : ScopedValue(flag, true) {}
};

}  // namespace orvak
