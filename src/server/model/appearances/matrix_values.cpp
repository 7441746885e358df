/*
 * Converts between `Matrix2D` and the forms in which scripts hold a transform. `GetMatrixList`
 * recognises lists and `IsMatrixDatum` recognises datums, and reading and writing both try the
 * list first. The six numbers travel by position, so `kMatrixVars`, the list items and the float
 * arrays of `Matrix2D` must share one order.
 */
#include "server/model/appearances/matrix_values.h"

#include <array>

#include "server/model/objects/creation.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"

namespace orvak::server {
namespace {

// The position here is also the position in a list, so the third number is item 2 or the var `c`.
constexpr std::array<StringId, 6> kMatrixVars{FixedName::kA, FixedName::kB, FixedName::kC,
                                              FixedName::kD, FixedName::kE, FixedName::kF};

// Length alone decides: five or seven items give null, and what the items hold is not looked at.
ListRecord* GetMatrixList(Value value) {
    ListRecord* list = GetList(value);
    return list && list->length == kMatrixVars.size() ? list : nullptr;
}

}  // namespace

bool IsMatrixDatum(Value value) {
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    return datum && datum->flags.Has(TypeFlag::kMatrix);
}

bool IsMatrixLike(Value value) {
    return value.IsNull() || GetMatrixList(value) || IsMatrixDatum(value);
}

std::optional<Matrix2D> MatrixFromValue(Value value) {
    if (value.IsNull()) return kIdentityMatrix;
    const ListRecord* list = GetMatrixList(value);
    if (!list && !IsMatrixDatum(value)) return std::nullopt;

    std::array<float, kMatrixVars.size()> numbers;
    for (size_t i = 0; i < numbers.size(); ++i) {
        numbers[i] = ValueToFloat(list ? list->items[i] : GetVarValueQuiet(value, kMatrixVars[i]));
    }
    return Matrix2D::FromFloats(numbers);
}

bool SetMatrixValue(Value value, const Matrix2D& matrix) {
    const auto numbers = matrix.ToFloats();
    if (ListRecord* list = GetMatrixList(value)) {
        // What the list held is let go only once it is whole again, since that can run `Del` procs.
        const ValueArray replaced = ItemsOf(value);
        BeforeItemsChange(*list);
        for (size_t i = 0; i < numbers.size(); ++i) ValueAssign(list->items[i], MakeNumberValue(numbers[i]));
        ClearListAssociations(*list);
        return true;
    }
    if (!IsMatrixDatum(value)) return false;
    for (size_t i = 0; i < numbers.size(); ++i) SetObjVar(value, kMatrixVars[i], MakeNumberValue(numbers[i]));
    return true;
}

OwnedValue NewMatrixDatum(const Matrix2D& matrix) {
    const TypeId type = GetValueTypeId(TypePathToValue(FixedName::kMatrixPath));
    if (type == kNoId) return {};
    OwnedValue datum = NewDatum(kNullValue, type);
    // Takes the datum branch, which writes all six vars, so none of them keeps the default of the
    // type.
    SetMatrixValue(datum.Get(), matrix);
    return datum;
}

}  // namespace orvak::server
