/*
 * Turns parameter texts into lists with associations and back. Both readers share one loop over
 * the encoded pairs and differ only in how the text of a value becomes a string, either decoded
 * afresh or sharing the bytes of the text it came from. Each pair then goes through
 * `ListAddAssoc`, which gathers the values of a repeated name in a list. Writing reverses this by
 * repeating the name for each item, so "a=1&a=2" survives the way there and back.
 */
#include "server/builtins/lists/parameter_lists.h"

#include <algorithm>
#include <functional>

#include "server/builtins/lists/list_operations.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/procs/proc_lookup.h"
#include "utils/addresses/query_params.h"

namespace orvak::server {
namespace {

// Brings its own "=", so that null can leave it out and the parameter is the bare name. Values
// with procs, resources and savefiles are written as reference texts.
std::string EncodedValue(Value value) {
    if (value.IsNull()) return "";
    const bool isObject = CanHaveProcs(value) || value.Is(ValueTag::kResource) || value.Is(ValueTag::kSavefile);
    return "=" + GetUrlEncodedStr(isObject ? ValueRefText(value) : FormatOneValue(value));
}

// A list is spread over repeated names: `a` with `[1, null, 2]` gives "a=1&a&a=2". An empty list
// leaves the bare name. A list inside the list is not spread again but formatted as one value.
void AppendParameter(std::string& text, Value key, Value value) {
    const RootedValue held(value);
    const std::string name = GetUrlEncodedStr(FormatOneValue(key));
    text += name;
    if (!IsListTag(held->tag)) {
        text += EncodedValue(held.Get());
        return;
    }
    ValueArray items = ItemsOf(held.Get());
    const RootedSpan heldItems(items);
    for (const Value& item : items) {
        // Compares addresses, not values, so an item equal to the first still gets its separator.
        if (&item != items.begin()) text += "&" + name;
        if (!item.IsNull()) text += "=" + GetUrlEncodedStr(FormatOneValue(item));
    }
}

/// The pairs as a list, each value made by `valueOf` from its text as it stands there.
OwnedValue ListOfPairs(std::string_view text, const std::function<Value(std::string_view encoded)>& valueOf) {
    OwnedValue list = NewList();
    ForEachEncodedParam(text, ParamSyntax::kQuery, [&](std::string_view encodedName, std::string_view encodedValue) {
        const OwnedValue name(InternDecodedParam(encodedName));
        // A pair with an empty name is dropped before its value is made: "=5&a=1" gives only `a`.
        if (name->IsNull()) return;
        const OwnedValue value(valueOf(encodedValue));
        ListAddAssoc(list.Get(), name.Get(), value.Get());
    });
    return list;
}

}  // namespace

Value InternDecodedParam(std::string_view encoded) {
    StringBuffer decoded;
    bool ended = false;
    UrlDecodeParamInPieces(encoded, [&](std::string_view piece) {
        // Like every text of the world the value ends at its first zero byte, so nothing beyond it is kept.
        if (ended) return;
        const size_t zero = piece.find('\0');
        ended = zero != std::string_view::npos;
        // Without a zero byte `zero` is `npos` and the whole piece is taken. Pieces "ab", "c\0d"
        // and "e" give "abc", as `ended` carries over to later pieces.
        decoded.Append(piece.substr(0, zero));
    });
    const StringId id = InternGivenString(std::move(decoded));
    return id == kEmptyTextValue.datum ? kNullValue : MakeStringValue(id);
}

// `encoded` must be a view into the text of `whole`, because its offset comes from the difference
// of the pointers. In "a=1&b=xyz" the value "xyz" starts at 6 and reaches the end at 9, so it can
// be a tail; "1" ends at 3 and is decoded into a string of its own.
Value InternDecodedParamOf(StringId whole, std::string_view encoded) {
    const std::string_view text = StringText(whole);
    const bool endsText = encoded.data() + encoded.size() == text.data() + text.size();
    if (encoded.empty() || !endsText || !DecodesToItself(encoded)) return InternDecodedParam(encoded);
    return MakeStringValue(InternStringTail(whole, static_cast<size_t>(encoded.data() - text.data())));
}

OwnedValue ParamsToList(std::string_view text) {
    return ListOfPairs(text, InternDecodedParam);
}

OwnedValue ParamsToList(StringId whole, size_t offset) {
    const std::string_view text = StringText(whole);
    // `substr` throws for a start beyond the end, so the offset is capped and a larger one gives
    // an empty list. The views passed on still point into `whole`, as sharing needs.
    return ListOfPairs(text.substr(std::min(offset, text.size())),
                       [whole](std::string_view encoded) { return InternDecodedParamOf(whole, encoded); });
}

std::string ListToParams(Value list) {
    const RootedValue copy(ListCopyRange(list));
    std::string text;
    // The record and its length are looked up anew in each round, so the loop ends if the copy is
    // gone or has become shorter.
    for (uint32_t index = 0; GetList(copy.Get()) && index < GetList(copy.Get())->length; ++index) {
        const ListRecord& record = *GetList(copy.Get());
        if (index > 0) text += '&';
        AppendParameter(text, record.items[index], GetListAssociation(record, record.items[index]));
    }
    return text;
}

// Values for one key 1, 2 and 3 are stored as `1`, then as a new list `[1, 2]`, then appended to
// that list in place.
void ListAddAssoc(Value list, Value key, Value value) {
    ListRecord* record = GetList(list);
    if (!record) return RuntimeError("bad list");
    const Value* earlier = record->associations.Find(key);
    if (earlier && IsListTag(earlier->tag)) return ListAppendOne(*earlier, value);
    // The earlier value is copied out before its association is overwritten. The new list is a
    // temporary that lives until the end of the next statement, long enough to be stored.
    const Value both[] = {earlier ? *earlier : kNullValue, value};
    SetListAssociation(*record, key, earlier ? NewList(both).Get() : value);
}

}  // namespace orvak::server
