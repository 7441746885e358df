// The encoders of `StringEditor` for the QX language's literals, and for quoting in general.

#include "utils/strings/encoders/encode_runs.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {

StringEditor& StringEditor::AddQXEscaped(std::string_view source, Flags<QXEscapeOption> options) {
    return EncodeBytes(*this, source, [options](char c) -> const char* {
        switch (c) {
            case '"': return "\\\"";
            case '\\': return "\\\\";
            case '[': return "\\[";
            case ']': return "\\]";
            case '\n': return options.Has(QXEscapeOption::kLeaveNewlines) ? nullptr : "\\n";
            case '\r': return options.Has(QXEscapeOption::kStripCr) ? "" : nullptr;
            default: return nullptr;
        }
    });
}

StringEditor& StringEditor::AddQXPathEscaped(std::string_view source) {
    const auto isPlain = [](char c) { return IsAsciiAlnum(c) || c == '_' || c == '.' || c == '/'; };
    return EncodeRuns(*this, source, isPlain, [this](std::string_view& rest) {
        const char byte = ConsumeByte(rest);
        Add('\\').Add(byte == '\n' ? 'n' : byte);
    });
}

void StringEditor::QXStrEscape(size_t from, size_t to, Flags<QXEscapeOption> options) {
    ReplaceRange(from, to, StringEditor().AddQXEscaped(Range(from, to), options));
}

void StringEditor::QXPathEscape(size_t from, size_t to) {
    ReplaceRange(from, to, StringEditor().AddQXPathEscaped(Range(from, to)));
}

StringEditor& StringEditor::AddEscaped(std::string_view source, std::string_view set, std::string_view prefix) {
    const auto isPlain = [set](char c) { return set.find(c) == std::string_view::npos; };
    return EncodeRuns(*this, source, isPlain, [&](std::string_view& rest) { Add(prefix).Add(ConsumeByte(rest)); });
}

std::string_view StringEditor::AddDequoted(std::string_view source) {
    if (!source.starts_with('"') && !source.starts_with('\'')) return source;
    const char quote = ConsumeByte(source);
    while (!source.empty() && source.front() != quote) {
        ConsumePrefix(source, "\\");
        if (!source.empty()) Add(ConsumeByte(source));
    }
    return source;
}

}  // namespace orvak
