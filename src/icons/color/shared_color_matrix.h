#pragma once

#include <memory>

#include "icons/color/color_matrix.h"

namespace orvak {

/// A handle to an immutable colour matrix, or to none. Equal matrices share one block for as long as any handle names
/// it, so handles compare and hash by address. Handles may be made, copied and dropped on any thread.
///
/// Matrices are equal here when their bits are, but for the sign of zero: one that holds a NaN still finds itself.
class SharedColorMatrix {
public:
    SharedColorMatrix() = default;
    SharedColorMatrix(const ColorMatrix& matrix);

    /// Null when there is no matrix.
    const ColorMatrix* Get() const { return block.get(); }
    const ColorMatrix& operator*() const { return *block; }
    const ColorMatrix* operator->() const { return block.get(); }
    explicit operator bool() const { return block != nullptr; }

    const ColorMatrix& OrIdentity() const { return orvak::OrIdentity(Get()); }
    int Compare(const ColorMatrix* other) const { return ColorMatrixCmp(Get(), other); }
    bool operator==(const SharedColorMatrix&) const = default;

private:
    std::shared_ptr<const ColorMatrix> block;
};

}  // namespace orvak
