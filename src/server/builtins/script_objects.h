#pragma once

#include "script/kernel/script_value.h"
#include "server/model/world/held_records.h"
#include "world_format/values/value.h"

// The embedded script language as a world sees it: kernels and procs held by internal objects, and what becomes of
// their results. World thread only. Each routine gives a value without a reference, null where its arguments are not
// what it needs.

namespace orvak::server {

/// The native side of an internal object that holds a script value.
class ScriptValueData final : public InternalData {
public:
    explicit ScriptValueData(QXSValue value) : value(std::move(value)) {}

    QXSValue value;
};

/// A new kernel, whose texts read files only as far as the world's safety allows.
Value NewScriptKernel();

/// `_qxs_parse`: null when the whole text was read into the kernel, else the messages.
Value ScriptKernelParse(Value kernel, Value text);

/// `_qxs_export_text`: the kernel's definitions as text.
Value ScriptKernelExportText(Value kernel);

/// `_qxs_prepare`: the compiled proc, or the messages of the compiler.
Value PrepareScript(Value kernel, Value code);

/// `eval`: runs a prepared proc, or compiles and runs a code text on the world's own kernel. A text that does not
/// compile is a runtime error with the compiler's messages.
Value EvalScript(Value code);

/// A number, a text, the type or proc that a path names, or an internal object for anything else that is not null.
Value ScriptValueToValue(const QXSValue& value);

}  // namespace orvak::server
