/*
 * Builds the name by which messages refer to a value, from up to three parts in a fixed order: the
 * value's own text, its coordinates if it is a turf, and its type path if it has one. `Naming`
 * picks the form and the quotes of the first part from the words that `ShownText` supplies, and
 * `AppendValueText` adds the other two.
 */
#include "server/procs/value_description.h"

#include "server/model/tables/types.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/model/world/turfs.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr size_t kLongestShortText = 30;

std::string ShownText(Value value, bool isFull) {
    std::string text = TextCodesToSource(WithoutTextCodes(FormatOneValue(value)));
    // The dots come on top of the limit: a text of 31 bytes becomes its first 30 and the dots, 33
    // in all, while one of 30 stays whole.
    if (!isFull && text.size() > kLongestShortText) text.replace(kLongestShortText, std::string::npos, "...");
    return text;
}

std::string Naming(Value value, DescriptionOptions options) {
    if (value.IsNull()) return "null";
    if (value.Is(ValueTag::kPointer)) {
        return options.parenthesisesPointer ? StrCat("(", PointerText(value.datum), ")") : PointerText(value.datum);
    }
    const std::string text = ShownText(value, options.isFull);
    if (value.IsString()) return StrCat("\"", text, "\"");
    if (value.Is(ValueTag::kResource)) return StrCat("'", text, "'");
    return value.Is(ValueTag::kWorld) && text.empty() ? "world" : text;
}

}  // namespace

void AppendValueText(std::string& text, Value value, DescriptionOptions options) {
    text += Naming(value, options);
    if (const std::optional<TurfPoint> point = TurfValueToXYZ(value)) {
        // A point counts from 0 and the message from 1, so the point 0, 0, 0 reads (1,1,1).
        StrAppendFormat(text, " (%d,%d,%d)", point->x + 1, point->y + 1, point->z + 1);
    }
    if (const std::string_view path = StringText(TypePathStringId(value)); !path.empty())
        text += StrCat(" (", path, ")");
}

std::string ShortValueText(Value value) {
    std::string text;
    AppendValueText(text, value);
    return text;
}

}  // namespace orvak::server
