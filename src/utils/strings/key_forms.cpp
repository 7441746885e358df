/*
 * Reduces names and paths to comparable forms by dropping bytes, with one filter that takes the
 * marks to keep; two of the forms are then put in lower case. "Foo_Bar@2!" becomes "foobar@2" with
 * ToCkey and "Foo_Bar@2" with ToCKey.
 */
#include "utils/strings/key_forms.h"

#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

std::string KeepAlnumAnd(std::string_view marks, std::string_view text) {
    std::string kept(text);
    std::erase_if(kept, [marks](char c) { return !IsAsciiAlnum(c) && marks.find(c) == std::string_view::npos; });
    return kept;
}

}  // namespace

std::string ToCkey(std::string_view name) {
    return AsciiLowered(ToCkeyPreserveCase(name));
}

std::string ToCkeyPreserveCase(std::string_view name) {
    return KeepAlnumAnd("@", name);
}

std::string ToCKey(std::string_view name) {
    return KeepAlnumAnd("_-@", name);
}

std::string ToCDotPath(std::string_view path) {
    return KeepAlnumAnd("._-", path);
}

std::string ToCdotpath(std::string_view path) {
    return AsciiLowered(KeepAlnumAnd(".", path));
}

}  // namespace orvak
