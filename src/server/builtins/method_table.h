#pragma once

#include <span>
#include <string_view>

#include "server/builtins/receivers.h"
#include "server/procs/upward_calls.h"
#include "utils/numbers/conversions.h"

// A built-in method is a row in the table of its family, and a family is a file and a line in method_families.def.

namespace orvak::server {

/// A call, with its arguments by position whether they came one by one or in an argument list. A missing one is null.
class MethodCall {
public:
    MethodCall(BuiltinMethodCall& call, bool hasArgumentList);

    Value Usr() const { return call.usr; }
    Value Src() const { return call.src; }
    StringId Name() const { return call.name; }
    CallFlags Flags() const { return call.flags; }

    /// They last until script code runs that can change the argument list, if there is one.
    std::span<const Value> Arguments() const;
    Value operator[](size_t index) const;
    /// Null without an argument list.
    Value Named(StringId name) const;
    bool HasArgumentList() const { return !argumentList.IsNull(); }

    // Arguments of the wrong kind count as 0, no string and the empty text.
    float Number(size_t index) const { return ValueToFloat((*this)[index]); }
    int32_t Int(size_t index) const { return FloatToInt32Clamped(Number(index)); }
    StringId String(size_t index) const { return IdIfType((*this)[index], ValueTag::kString); }
    std::string_view Text(size_t index) const { return StringText(String(index)); }

    /// For a method whose result is that of a proc which may sleep: hand it to that call.
    ProcCallback TakeCallback() { return std::exchange(call.callback, nullptr); }
    ProcCallback& Callback() { return call.callback; }

private:
    BuiltinMethodCall& call;
    Value argumentList;
};

/// Whether a method may be called with `arglist()` or named arguments.
enum class Takes : bool { kPlainArguments, kArgumentList };

struct BuiltinMethod {
    StringId name;
    Receivers receivers;
    OwnedValue (*run)(MethodCall&);
    Takes takes = Takes::kPlainArguments;
    uint32_t sinceVersion = 0;
    /// When not empty, only a datum with one of these has the method.
    TypeFlags datumFlags;
};

using MethodRows = std::span<const BuiltinMethod>;

#define ORVAK_METHOD_FAMILY(Name) MethodRows Name##Methods();
#include "server/builtins/method_families.def"
#undef ORVAK_METHOD_FAMILY

// The bodies of procs that exist only to be overridden.

inline OwnedValue ReturnNull(MethodCall&) {
    return {};
}

inline OwnedValue ReturnTrue(MethodCall&) {
    return NumberResult(1);
}

}  // namespace orvak::server
