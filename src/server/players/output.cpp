/*
 * Writes a value's display text to a file, and raises a runtime error for a target of another
 * kind.
 */
#include "server/players/output.h"

#include "server/model/tables/value_text.h"
#include "server/players/file_output.h"
#include "server/procs/builtin_calls.h"

namespace orvak::server {

void Output(Value target, Value value, Value) {
    if (!target.Is(ValueTag::kFile)) return RuntimeError("bad output");
    OutputLineToFile(target.datum, ValueDisplayText(value));
}

}  // namespace orvak::server
