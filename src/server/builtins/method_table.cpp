/*
 * Finds the built-in method for a call and runs it. The table is filled once, at static
 * initialisation, by including the list of families with a macro that adds the rows of each.
 * `CallBuiltinMethod` takes the receiver from `src`, looks up the name and wraps the call in a
 * `MethodCall`, through which the method reads its arguments. An empty result means that no method
 * served the call.
 */
#include "server/builtins/method_table.h"

#include "server/model/tables/lists.h"

namespace orvak::server {
namespace {

const ReceiverTable<BuiltinMethod> kMethodTable = [] {
    ReceiverTable<BuiltinMethod> table;
#define ORVAK_METHOD_FAMILY(Name) table.Add(Name##Methods());
#include "server/builtins/method_families.def"
#undef ORVAK_METHOD_FAMILY
    return table;
}();

// A row with flags, such as the login of a CGI request, serves only a datum that has one of them.
bool Serves(const BuiltinMethod& method, Value src) {
    if (method.datumFlags.IsEmpty()) return true;
    const Datum* datum = GetDatum(IdIfType(src, ValueTag::kDatum));
    return datum && datum->flags.Has(method.datumFlags);
}

}  // namespace

MethodCall::MethodCall(BuiltinMethodCall& call, bool hasArgumentList)
    : call(call), argumentList(hasArgumentList ? call.args.front() : kNullValue) {}

std::span<const Value> MethodCall::Arguments() const {
    if (!HasArgumentList()) return call.args;
    const ListRecord* list = GetList(call.args.front());
    // A first argument that is not a list leaves the method with no arguments.
    return list ? list->Items() : std::span<Value>();
}

Value MethodCall::operator[](size_t index) const {
    const std::span<const Value> arguments = Arguments();
    return index < arguments.size() ? arguments[index] : kNullValue;
}

Value MethodCall::Named(StringId name) const {
    if (!HasArgumentList()) return kNullValue;
    if (const ListRecord* list = GetList(call.args.front())) return GetListAssociation(*list, MakeStringValue(name));
    RuntimeError("bad list");
    return kNullValue;
}

BuiltinMethodResult CallBuiltinMethod(BuiltinMethodCall& call) {
    // An atom's `filters` has the methods of a list, but vars of its own.
    const Receiver receiver = call.src.Is(ValueTag::kRefRecord) ? Receiver::kList : ReceiverOf(call.src);
    const BuiltinMethod* method = kMethodTable.Find(receiver, call.name);
    if (!method || !Serves(*method, call.src)) return {};

    const bool takesList = method->takes == Takes::kArgumentList;
    // The check for empty args must stay, since the constructor reads the first one when it is
    // told that there is a list.
    MethodCall arguments(call, takesList && call.flags.Has(CallFlag::kNamedArguments) && !call.args.empty());
    return {takesList ? MethodOutcome::kHandledArgumentList : MethodOutcome::kHandled, method->run(arguments)};
}

}  // namespace orvak::server
