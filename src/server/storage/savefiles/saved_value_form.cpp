/*
 * Judges lists by whether they have items and matrices by their elements, so that two separate
 * matrix datums with equal elements count as the same value.
 */
#include "server/storage/savefiles/saved_value_form.h"

#include "server/model/appearances/matrix_values.h"
#include "server/model/values/script_calls.h"

namespace orvak::server {
namespace {

/// Contents, overlays, underlays, visual contents and locations, and filters.
bool IsNullWhenEmpty(ValueTag tag) {
    using enum ValueTag;
    const auto isWithin = [tag](ValueTag first, ValueTag last) { return tag >= first && tag <= last; };
    return isWithin(kMobContents, kAreaContents) || tag == kObjContents || tag == kImageContents ||
           isWithin(kMobOverlays, kAreaUnderlays) || isWithin(kImageOverlays, kImageUnderlays) ||
           isWithin(kTurfVisContents, kMobVisLocs) || tag == kImageVisContents || tag == kRefRecord;
}

}  // namespace

Value SavedValueForm(Value value, Value initial) {
    if (IsNullWhenEmpty(value.tag)) return SpecialListItems(value).empty() ? kNullValue : value;
    if (!IsMatrixDatum(value)) return value;
    const std::optional<Matrix2D> matrix = MatrixFromValue(value);
    // The initial value is tried before null: when it and the value are both the identity, the
    // result is the initial datum itself, which compares equal where null would not.
    if (matrix == MatrixFromValue(initial)) return initial;
    return matrix == MatrixFromValue(kNullValue) ? kNullValue : value;
}

}  // namespace orvak::server
