#pragma once

#include <cstdint>
#include <span>

#include "server/model/values/owned_value.h"

namespace orvak::server {

/// The last argument of `matrix()`.
enum class MatrixOp : uint32_t {
    kCopy = 0,
    kMultiply = 1,
    kAdd = 2,
    kSubtract = 3,
    kInvert = 4,
    kRotate = 5,
    kScale = 6,
    kTranslate = 7,
    kInterpolate = 8,
};

/// Added to one of those, it has the first matrix changed in place.
inline constexpr uint32_t kMatrixModify = 128;

constexpr Value MatrixOpValue(MatrixOp code, bool modifies = false) {
    return MakeNumberValue(static_cast<float>(static_cast<uint32_t>(code) | (modifies ? kMatrixModify : 0)));
}

/// `matrix()`: a new `/matrix`, or the first argument when that has been changed.
OwnedValue MatrixBuiltin(std::span<const Value> args);

}  // namespace orvak::server
