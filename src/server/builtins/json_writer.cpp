/*
 * Writes a script value as JSON by walking it depth first into one buffer. WriteJsonValue handles
 * the simple kinds and hands the others to WriteReference, which comes back to it for what a list,
 * pointer or reference holds. `depth` and `open` end that recursion, the one by level, the other
 * at a value that is already being written. Script code may run on the way, so lists and fetched
 * values are rooted while they are written.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "server/builtins/json.h"
#include "server/builtins/lists/list_access.h"
#include "server/builtins/lists/special_lists.h"
#include "server/builtins/receivers.h"
#include "server/builtins/texts/script_text.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/tables/lists.h"
#include "server/model/values/value_text.h"
#include "server/procs/upward_calls.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak::server {
namespace {

class JsonWriter {
public:
    explicit JsonWriter(bool isPretty) : isPretty(isPretty) {}

    std::string_view Text() const { return output; }

    void WriteJsonValue(Value value) {
        // `open` holds only the values on the way down to this one, so a list that occurs twice
        // side by side is written twice. Items at level 20 are still written, and those at 21
        // become null.
        if (value.IsNull() || depth > kMaxJsonDepth || std::ranges::find(open, value) != open.end()) {
            output << "null";
        } else if (value.IsString()) {
            WriteString(StringText(value.datum));
        } else if (value.IsNumber()) {
            WriteNumber(value.AsNumber());
        } else if (IsMatrixDatum(value)) {
            WriteMatrix(MatrixFromValue(value).value_or(Matrix2D()));
        } else {
            open.push_back(value);
            WriteReference(value);
            open.pop_back();
        }
    }

private:
    void WriteString(std::string_view text) { output.AddJsonEncodedUtf8(text, JsonOption::kQuoted); }

    void WriteNumber(float number) {
        // NaN gives `{"__number__":"NaN"}`, or `{"__number__":" NaN"}` in pretty mode; the reader
        // drops that blank.
        if (std::isfinite(number)) {
            output << number;
        } else {
            // The braces and the colon stay tight in pretty mode too; the blank goes inside the text.
            output << "{\"" << kJsonNumberKey << "\":\"" << (isPretty ? " " : "") << JsonNumberText(number) << "\"}";
        }
    }

    void WriteMatrix(const Matrix2D& matrix) {
        const char* separator = "[";
        for (const float number : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f}) {
            // The first exchange yields the bracket and later ones the comma, so 1 to 6 give
            // `[1,2,3,4,5,6]`.
            output << std::exchange(separator, isPretty ? ", " : ",");
            WriteNumber(number);
        }
        output << ']';
    }

    void WriteReference(Value value) {
        if (IsListTag(value.tag)) return WriteList(value);
        // A pointer adds no level, so one that leads back to itself is stopped by `open` alone.
        if (value.Is(ValueTag::kPointer)) return WriteHeld(ReadPointer(value));
        if (value.Is(ValueTag::kRefRecord) || value.Is(ValueTag::kInternalObject))
            return WriteHeld(ExpandRefRecord(value));
        WriteString(FormatOneValue(value));
    }

    // The temporary root lasts to the end of the full expression, and so through the whole write.
    void WriteHeld(OwnedValue value) { WriteJsonValue(RootedValue(std::move(value)).Get()); }

    /// An object's text may come from a proc, which may change the list.
    void WriteList(Value value) {
        const RootedValue list(value);
        const bool isVars = FamilyOf(value) == ListFamily::kVars;
        // A single association makes the whole list an object.
        const bool isObject = isVars || (GetList(value) && !GetList(value)->associations.IsEmpty());
        ValueArray items = ItemsOf(value);
        const RootedSpan root(items);

        output << (isObject ? '{' : '[');
        ++depth;
        bool isFirst = true;
        for (const Value& item : items) {
            if (isVars && item == MakeStringValue(FixedName::kVars)) continue;
            if (!std::exchange(isFirst, false)) output << (isPretty ? ", " : ",");
            BreakLine();
            isObject ? WriteMember(list, item) : WriteJsonValue(item);
            // The text does not shrink, so once it is too long the enclosing lists stop after
            // their current item too. The closing brackets are still written.
            if (!CheckTextLength(output.Length())) break;
        }
        --depth;
        // The level has already gone back, so the closer is indented like the line of its opener.
        // An empty list stays `[]`.
        if (!isFirst) BreakLine();
        output << (isObject ? '}' : ']');
    }

    void WriteMember(const RootedValue& list, const Value& key) {
        WriteString(ValueDisplayText(key));
        output << (isPretty ? ": " : ":");
        // Fetched after the key's text, which may have run a proc that deleted the list; null is
        // then written as the value.
        if (const ListRecord* record = GetList(list.Get()))
            return WriteHeld(OwnedValue(GetListAssociation(*record, key)));
        WriteHeld(list->IsNull() ? OwnedValue() : ReadListIndex(list.Get(), key));
    }

    void BreakLine() {
        if (isPretty) output.Add('\n').AddTabs(depth);
    }

    bool isPretty;
    int depth = 0;
    StringEditor output;
    std::vector<Value> open;  ///< The containers and pointers that are being written.
};

}  // namespace

std::string JsonNumberText(float number) {
    if (std::isfinite(number)) return NumberText(number);
    // The sign bit is tested because a NaN is not less than zero even when it is negative.
    return std::string(std::signbit(number) ? "-" : "") + (std::isinf(number) ? "Infinity" : "NaN");
}

OwnedValue JsonEncode(Value value, Flags<JsonWriteFlag> flags) {
    JsonWriter writer(flags.Has(JsonWriteFlag::kPrettyPrint));
    writer.WriteJsonValue(value);
    return TextResult(writer.Text());
}

}  // namespace orvak::server
