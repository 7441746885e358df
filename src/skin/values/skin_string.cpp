#include "skin/values/skin_string.h"

#include <algorithm>
#include <iterator>

#include "skin/values/skin_bool.h"
#include "skin/values/skin_color.h"
#include "skin/values/skin_number.h"
#include "skin/values/skin_position.h"

namespace orvak {
namespace {

/// Tab, line feed and carriage return are the only characters below a space that an XML 1.0 document may hold.
bool IsXmlTextByte(char c) {
    return static_cast<unsigned char>(c) >= ' ' || c == '\t' || c == '\n' || c == '\r';
}

char QuoteOf(Quoting quoting) {
    return quoting == Quoting::kFile ? '\'' : '"';
}

void AddQuoted(std::string& out, std::string_view text, char quote) {
    out += quote;
    for (const char c : text) {
        if (c == quote || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    out += quote;
}

}  // namespace

IString::IString(const IBool& value) : IString(value.Format().View()) {}
IString::IString(const IColor& value) : IString(value.Format().View()) {}
IString::IString(const IValue& value) : IString(value.Format().View()) {}
IString::IString(const IPositionBase& value) : IString(value.Format().View()) {}

IString& IString::operator=(const IString& other) {
    if (this != &other) chars = other.chars;
    quoting = other.quoting == Quoting::kFile ? Quoting::kFile : Quoting::kDouble;
    return *this;
}

IString& IString::operator=(std::string_view text) {
    chars.assign(text);
    quoting = Quoting::kDouble;
    return *this;
}

QXString IString::Format() const {
    if (quoting != Quoting::kDouble && quoting != Quoting::kFile) return QXString(chars);
    if (chars.empty()) return "\"\"";
    std::string out;
    AddQuoted(out, chars, QuoteOf(quoting));
    return QXString(out);
}

void IString::FormatXML(StringEditor& out) const {
    const char* tag = nullptr;
    if (quoting == Quoting::kDouble) tag = "value-string";
    if (quoting == Quoting::kFile) tag = "value-file";
    if (!tag) {
        AddSkinXmlText(out, chars);
        return;
    }
    if (chars.empty()) {
        out << '<' << tag << "/>";
        return;
    }
    out << '<' << tag << '>';
    AddSkinXmlText(out, chars);
    out << "</" << tag << '>';
}

std::string IString::Unescape(std::string_view text) {
    if (text.empty() || (text[0] != '"' && text[0] != '\'')) return std::string(text);
    const char quote = text[0];
    std::string out;
    for (size_t i = 1; i < text.size() && text[i] != quote; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) break;
        out += text[i] == 'n' ? '\n' : text[i] == 't' ? '\t' : text[i];
    }
    return out;
}

void AddSkinXmlText(StringEditor& out, std::string_view text) {
    // XML 1.0 cannot hold the other control characters, not even as references, so they are left out here; the text
    // form keeps them.
    std::string kept;
    std::ranges::copy_if(text, std::back_inserter(kept), IsXmlTextByte);
    // Addresses are not passed through raw: an "&" in a query would leave the document malformed.
    out.AddHtmlEncoded(kept, HtmlOption::kEncodeQuotes);
}

}  // namespace orvak
