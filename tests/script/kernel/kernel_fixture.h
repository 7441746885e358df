#pragma once

#include <string>
#include <string_view>

#include "script/kernel/script_object.h"
#include "script/kernel/script_parser_data.h"
#include "script/kernel/script_proc.h"

namespace orvak::test {

/// A kernel, held as a world would hold it, with the steps that the built-in procs take.
struct KernelFixture {
    QXSValue held{new QXSKernelData()};
    QXSKernelData& kernel = *held.As<QXSKernelData>();

    /// The parser's messages; empty when all was read.
    std::string Parse(std::string_view text) {
        QXSParserData parser(&kernel);
        parser.Begin(text);
        const bool parsed = parser.ParseAll();
        const std::string errors(parser.ErrorText().CStr());
        return parsed || !errors.empty() ? errors : "(failed without a message)";
    }

    std::string Export() const { return std::string(kernel.ExportText().CStr()); }

    /// A proc whose last statement gives the result, compiled.
    QXSValue Prepare(std::string_view code, std::string* errors = nullptr, bool keepResult = true) {
        QXSValue proc(new QXSProcData(&kernel));
        proc.As<QXSProcData>()->SetSource(QXSValue::String(code), keepResult);
        QXSValue error;
        const bool prepared = proc.As<QXSProcData>()->Prepare(&error);
        if (errors) *errors = error.CStr();
        return prepared ? proc : QXSValue();
    }

    QXSValue Eval(std::string_view code) {
        std::string errors;
        QXSValue proc = Prepare(code, &errors);
        return proc.IsEmpty() ? QXSValue::String("error: " + errors) : proc.As<QXSProcData>()->Run();
    }

    std::string EvalText(std::string_view code) { return Eval(code).Printed(); }

    std::string CompileErrors(std::string_view code) {
        std::string errors;
        Prepare(code, &errors);
        return errors;
    }
};

}  // namespace orvak::test
