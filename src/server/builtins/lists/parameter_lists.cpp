#include "server/builtins/lists/parameter_lists.h"

#include "server/builtins/lists/list_operations.h"
#include "server/model/script_calls.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/values/strings.h"
#include "server/model/tables/values/value_text.h"
#include "server/procs/proc_lookup.h"
#include "utils/addresses/query_params.h"

namespace orvak::server {
namespace {

std::string EncodedValue(Value value) {
    if (value.IsNull()) return "";
    const bool isObject = CanHaveProcs(value) || value.Is(ValueTag::kResource) || value.Is(ValueTag::kSavefile);
    return "=" + GetUrlEncodedStr(isObject ? ValueRefText(value) : FormatOneValue(value));
}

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
        if (&item != items.begin()) text += "&" + name;
        if (!item.IsNull()) text += "=" + GetUrlEncodedStr(FormatOneValue(item));
    }
}

}  // namespace

OwnedValue ParamsToList(std::string_view text) {
    QueryParams params;
    params.ParseParamStr(text);
    OwnedValue list = NewList();
    for (const QueryParam& param : params) {
        if (param.name.empty()) continue;
        const OwnedValue name(InternStringValue(param.name));
        const OwnedValue value(param.value.empty() ? kNullValue : InternStringValue(param.value));
        ListAddAssoc(list.Get(), name.Get(), value.Get());
    }
    return list;
}

std::string ListToParams(Value list) {
    const RootedValue copy(ListCopyRange(list));
    std::string text;
    for (uint32_t index = 0; GetList(copy.Get()) && index < GetList(copy.Get())->length; ++index) {
        const ListRecord& record = *GetList(copy.Get());
        if (index > 0) text += '&';
        AppendParameter(text, record.items[index], GetListAssociation(record, record.items[index]));
    }
    return text;
}

void ListAddAssoc(Value list, Value key, Value value) {
    ListRecord* record = GetList(list);
    if (!record) return RuntimeError("bad list");
    const Value* earlier = record->associations.Find(key);
    if (earlier && IsListTag(earlier->tag)) return ListAppendOne(*earlier, value);
    const Value both[] = {earlier ? *earlier : kNullValue, value};
    SetListAssociation(*record, key, earlier ? NewList(both).Get() : value);
}

}  // namespace orvak::server
