/*
 * Carries values between the world and the embedded script language. Kernels, procs and other
 * script objects are wrapped in internal objects; HeldScriptValue looks inside them, and
 * ScriptValueToValue turns results into world values or new wrappers. Code goes from
 * NewStatementProc through Prepare to Run. PrepareScript stops before the run and hands out the
 * proc, while EvalScript runs such a proc or takes a text through all the steps on the world's own
 * kernel.
 */
#include "server/builtins/script_objects.h"

#include <memory>
#include <string>

#include "script/kernel/script_object.h"
#include "script/kernel/script_parser_data.h"
#include "script/kernel/script_proc.h"
#include "server/model/hosting/safety.h"
#include "server/model/tables/small_records.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/world_extension.h"
#include "server/procs/runtime_errors.h"

namespace orvak::server {
namespace {

/// The kernel on which `eval` compiles texts, made on first use.
struct WorldScriptKernel final : WorldExtension {
    QXSValue kernel;
};

/// `#include` and `fexists` in a script text reach only the files that the world itself may read.
bool MayScriptReadFile(const std::string& path) {
    return CheckFileAccess(path, FileUse::kRead).has_value();
}

QXSValue MakeKernel() {
    auto* kernel = new QXSKernelData();
    // Set before the kernel is handed out, so no text is read into it without the check.
    kernel->SetFileCheck(MayScriptReadFile);
    return QXSValue(kernel);
}

QXSKernelData& GetWorldKernel() {
    QXSValue& kernel = world.extensions.Get<WorldScriptKernel>().kernel;
    if (kernel.IsEmpty()) kernel = MakeKernel();
    return *kernel.As<QXSKernelData>();
}

// The result points into the internal object and lasts no longer than that does. Copy the value
// before running or parsing anything, as HeldKernel and EvalScript do.
const QXSValue* HeldScriptValue(Value value) {
    const auto* data = GetInternalData<ScriptValueData>(value, InternalKind::kScriptValue);
    return data ? &data->value : nullptr;
}

/// A handle of its own on the kernel, or an empty one.
QXSValue HeldKernel(Value value) {
    const QXSValue* held = HeldScriptValue(value);
    // A held value of another kind, such as a proc, gives an empty handle, which the callers
    // answer with null.
    return held && held->As<QXSKernelData>() ? *held : QXSValue();
}

Value WrapScriptValue(QXSValue value) {
    return NewInternalObject(InternalKind::kScriptValue, std::make_unique<ScriptValueData>(std::move(value)));
}

/// A proc that gives the value of its last statement.
QXSValue NewStatementProc(QXSKernelData& kernel, std::string_view code) {
    QXSValue proc(new QXSProcData(&kernel));
    proc.As<QXSProcData>()->SetSource(QXSValue::String(code), true);
    return proc;
}

}  // namespace

Value NewScriptKernel() {
    return WrapScriptValue(MakeKernel());
}

Value ScriptKernelParse(Value kernelValue, Value text) {
    const QXSValue kernel = HeldKernel(kernelValue);
    if (kernel.IsEmpty()) return kNullValue;
    // Both are held apart from the world: reading the text may ask the front end about a file.
    const std::string source(StringText(IdIfType(text, ValueTag::kString)));
    QXSParserData parser(kernel.As<QXSKernelData>());
    parser.Begin(source);
    if (parser.ParseAll()) return kNullValue;
    return InternStringValue(parser.ErrorText().CStr());
}

Value ScriptKernelExportText(Value kernelValue) {
    const QXSValue kernel = HeldKernel(kernelValue);
    return kernel.IsEmpty() ? kNullValue : InternStringValue(kernel.As<QXSKernelData>()->ExportText().CStr());
}

Value PrepareScript(Value kernelValue, Value code) {
    const QXSValue kernel = HeldKernel(kernelValue);
    if (kernel.IsEmpty()) return kNullValue;
    const QXSValue proc = NewStatementProc(*kernel.As<QXSKernelData>(), StringText(IdIfType(code, ValueTag::kString)));
    QXSValue error;
    // Messages come back as a text and a proc as an internal object, so the caller has to look at
    // the kind of value. EvalScript raises a runtime error instead.
    if (!proc.As<QXSProcData>()->Prepare(&error)) return InternStringValue(error.CStr());
    return ScriptValueToValue(proc);
}

Value EvalScript(Value code) {
    if (code.IsString()) {
        const QXSValue proc = NewStatementProc(GetWorldKernel(), StringText(code.datum));
        QXSValue error;
        if (!proc.As<QXSProcData>()->Prepare(&error)) {
            RuntimeError(error.CStr());
            // Needed because RuntimeError can return when no proc is running; the proc that failed
            // to compile must not be run.
            return kNullValue;
        }
        return ScriptValueToValue(proc.As<QXSProcData>()->Run());
    }
    const QXSValue* held = HeldScriptValue(code);
    if (!held || !held->As<QXSProcData>()) return kNullValue;
    // A handle of its own keeps the proc alive while it runs, even if the script lets go of the
    // object that held it.
    const QXSValue proc = *held;
    return ScriptValueToValue(proc.As<QXSProcData>()->Run());
}

Value ScriptValueToValue(const QXSValue& value) {
    switch (value.TypeOf()) {
        // World numbers are floats, so whole numbers beyond 16777216 may be rounded.
        case ScriptType::kNumber: return MakeNumberValue(static_cast<float>(value.ToNumber()));
        case ScriptType::kString: return InternStringValue(value.CStr());
        case ScriptType::kPath: {
            // The path is only looked up: one that the world has no string for can't name a type
            // of it and gives null.
            const StringId path = FindStringId(value.ToString().CStr());
            return path == kNoId ? kNullValue : TypePathToValue(path);
        }
        case ScriptType::kObject:
        // Each conversion makes a new internal object, so converting one script object twice gives
        // two separate wrappers around it.
        case ScriptType::kExpression: return WrapScriptValue(value);
        case ScriptType::kNull: return kNullValue;
    }
    return kNullValue;
}

}  // namespace orvak::server
