/*
 * Unpacks the one list of a call with named arguments into argument slots, by position first and
 * then by name. Both entry points take the list's elements and let `Bind` place them, either in a
 * new frame or in the caller's span. `Bind` adds no references and reports a misfit as text, so
 * its callers decide who owns the values and when the error is raised.
 */
#include "server/procs/named_arguments.h"

#include <algorithm>

#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/procs/call_stack.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr uint32_t kNamedArgumentsVersion = 306;

ValueArray ElementsOf(Value list) {
    if (list.Is(ValueTag::kArgs)) return ValueArray(ProcArgsOfInstance(list.datum).value_or(std::span<Value>()));
    return IsListTag(list.tag) ? ItemsOf(list) : ValueArray();
}

struct Binding {
    size_t firstNamed;
    std::string fault;
};

/// Stops at the first element that does not fit.
Binding Bind(Value list, std::span<const Value> elements, std::span<Value> values, std::span<const StringId> names) {
    const ListRecord* record = WorldVersion() >= kNamedArgumentsVersion ? GetList(list) : nullptr;
    size_t firstNamed = names.size();
    size_t positional = 0;
    for (const Value element : elements) {
        // A string is a name only if the list associates a value with it; otherwise it is
        // positional. Below version 306 there is no record, so every element is positional.
        const Value* named = record && element.IsString() ? record->associations.Find(element) : nullptr;
        if (named) {
            const auto index = static_cast<size_t>(std::ranges::find(names, element.datum) - names.begin());
            if (index == names.size()) return {firstNamed, StrCat("bad arg name '", StringText(element.datum), "'")};
            values[index] = *named;
            // With the names a, b, c and the list (1, c=3, b=2), this goes from 3 to 2 to 1. Once
            // it is below the number of names, a positional element is a fault.
            firstNamed = std::min(firstNamed, index);
        } else if (firstNamed < names.size()) {
            return {firstNamed, "positional parameters must precede all named args"};
        } else if (positional == values.size()) {
            return {firstNamed, "too many args"};
        } else {
            values[positional++] = element;
        }
    }
    return {firstNamed};
}

}  // namespace

BoundFrame BindNamedArguments(FrameLayout& layout, Value list) {
    const ValueArray elements = ElementsOf(list);
    ProcFrame& frame = NewFrame(layout, static_cast<uint32_t>(elements.size()));
    Binding binding = Bind(list, elements, frame.Arguments(), layout.parameterNames);
    // `Bind` only copied the values, so the frame takes its references here, also for what was
    // placed before a fault.
    ValueArrayIncRef(frame.Arguments());
    return {frame, std::move(binding.fault)};
}

size_t ResolveNamedArgs(Value list, std::span<Value> values, std::span<const StringId> names) {
    std::ranges::fill(values, kNullValue);
    const Binding binding = Bind(list, ElementsOf(list), values, names);
    if (!binding.fault.empty()) RuntimeError(binding.fault);
    return binding.firstNamed;
}

}  // namespace orvak::server
