/*
 * Cuts URL-encoded text into names and values, keeps them in one vector in the order they came,
 * and writes them back encoded. ParseStr lets ForEachEncodedParam split the text while it is still
 * encoded and decodes each half afterwards, so an encoded "&" or "=" cannot split a pair. Look-ups
 * by name go through a linear, case-blind comparison, and the numeric getters parse the stored
 * text anew on each call.
 */
#include "utils/addresses/query_params.h"

#include <algorithm>
#include <iterator>

#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

enum class Quotes : bool { kKeep, kDrop };

// Only a quote that stands bare in the text is dropped. With kDrop, "a%22" inside double quotes
// gives a and one quote, because the escaped quote is decoded and kept.
std::string Decode(std::string_view encoded, Quotes quotes) {
    std::string decoded;
    while (!encoded.empty()) {
        if (quotes == Quotes::kKeep || !ConsumePrefix(encoded, "\"")) UrlDecodeChar(encoded, decoded);
    }
    // Texts go on to places that take a NUL for their end, so what is checked must end there too.
    decoded.resize(ViewOf(decoded.c_str()).size());
    return decoded;
}

int BaseOf(std::string_view number) {
    // The prefix must be lower case and come first, so "0X1F" and "-0x1F" are passed on with base
    // 10.
    return number.starts_with("0x") ? 16 : 10;
}

}  // namespace

// Going through SetParam is what merges repeated names: a=1, b=2, A=3 is copied as a=3, b=2.
QueryParams::QueryParams(const QueryParams& other) {
    for (const QueryParam& param : other) SetParam(param.name, param.value);
}

QueryParams& QueryParams::operator=(const QueryParams& other) {
    // The copy is built apart and then moved in. Assigning a list to itself skips this, so its
    // repeated names stay unmerged.
    return &other == this ? *this : *this = QueryParams(other);
}

size_t QueryParams::ParseStr(std::string_view text, ParamSyntax syntax) {
    // Pairs are gathered apart from the list because the text may be a view of one of its own
    // values, which growing the vector could invalidate. It also makes the returned count that of
    // the new pairs alone.
    std::vector<QueryParam> parsed;
    const Quotes quotes = syntax == ParamSyntax::kHttpHeader ? Quotes::kDrop : Quotes::kKeep;
    ForEachEncodedParam(text, syntax, [&](std::string_view name, std::string_view value) {
        parsed.push_back({Decode(name, Quotes::kKeep), Decode(value, quotes)});
    });
    std::ranges::move(parsed, std::back_inserter(params));
    return parsed.size();
}

std::string QueryParams::GetUrlParamStr() const {
    return orvak::GetUrlParamStr(params);
}

size_t QueryParams::IndexOf(std::string_view name) const {
    const auto isNamed = [name](const QueryParam& param) { return EqualsNoCase(param.name, name); };
    // When nothing matches, the search ends at end(), whose distance from begin() is Count().
    // Callers test for that value.
    return static_cast<size_t>(std::ranges::find_if(params, isNamed) - begin());
}

std::optional<std::string_view> QueryParams::FindParam(std::string_view name) const {
    const size_t index = IndexOf(name);
    if (index == Count()) return std::nullopt;
    return params[index].value;
}

std::string_view QueryParams::GetParam(std::string_view name, std::string_view fallback) const {
    return FindParam(name).value_or(fallback);
}

int32_t QueryParams::GetIntParam(std::string_view name, int32_t fallback) const {
    const std::string_view value = GetParam(name);
    return ParseInt32(value, BaseOf(value)).ValueOr(fallback);
}

uint32_t QueryParams::GetULongParam(std::string_view name, uint32_t fallback) const {
    const std::string_view value = GetParam(name);
    return ParseU32(value, BaseOf(value)).ValueOr(fallback);
}

uint32_t QueryParams::GetFlagsParam(std::string_view name, uint32_t flags) const {
    // With flags 1 and the values "0x10" and "010", the result is 1 | 16 | 8 = 25.
    for (const std::string_view value : GetAllParams(name)) flags |= ParseU32(value, kBaseFromPrefix).value;
    return flags;
}

std::vector<std::string_view> QueryParams::GetAllParams(std::string_view name) const {
    std::vector<std::string_view> values;
    for (const QueryParam& param : params) {
        if (EqualsNoCase(param.name, name)) values.push_back(param.value);
    }
    return values;
}

std::vector<uint32_t> QueryParams::GetAllULongParams(std::string_view name) const {
    std::vector<uint32_t> numbers;
    for (const std::string_view value : GetAllParams(name)) numbers.push_back(ParseU32(value, BaseOf(value)).value);
    return numbers;
}

void QueryParams::SetParam(std::string_view name, std::string_view value) {
    const size_t index = IndexOf(name);
    // Later pairs with the same name stay as they are: setting a to 3 in a=1, a=2 gives a=3, a=2.
    if (index < Count()) return SetParamAt(index, value);
    params.push_back({std::string(name), std::string(value)});
}

void QueryParams::SetParam(std::string_view name, const char* value) {
    if (!value) return DelParam(name);
    SetParam(name, std::string_view(value));
}

void QueryParams::DelParam(std::string_view name) {
    // The name is copied because it may be a view of a name in this very list, which is moved or
    // destroyed while the erasing goes on.
    std::erase_if(params,
                  [doomed = std::string(name)](const QueryParam& param) { return EqualsNoCase(param.name, doomed); });
}

void QueryParams::SetParamAt(size_t index, std::string_view value) {
    if (index < Count()) params[index].value = value;
}

void QueryParams::DelParamAt(size_t index) {
    if (index < Count()) params.erase(begin() + static_cast<std::ptrdiff_t>(index));
}

void ForEachEncodedParam(std::string_view text, ParamSyntax syntax,
                         const std::function<void(std::string_view name, std::string_view value)>& visit) {
    const bool isQuery = syntax == ParamSyntax::kQuery;
    // An empty stretch between separators still counts as a pair: "a=1&&b" visits (a, 1), two
    // empty texts, then (b, empty). A separator at the very end adds none.
    while (!text.empty()) {
        std::string_view pair = ConsumeUntil(text, isQuery ? ";&" : ";");
        // The cut is at the first "=", so "a=b=c" has the value "b=c".
        const std::string_view name = ConsumeUntil(pair, "=");
        ConsumePrefix(pair, "=");
        visit(name, pair);
        if (!text.empty()) text.remove_prefix(1);
        // This is the space after ";" in a cookie or header. Without the trim it would become part
        // of the next name.
        if (!isQuery) text = TrimLeadingSpace(text);
    }
}

std::string UrlDecodeParam(std::string_view encoded) {
    return Decode(encoded, Quotes::kKeep);
}

void UrlDecodeParamInPieces(std::string_view encoded, const std::function<void(std::string_view piece)>& take) {
    constexpr size_t kPieceBytes = 64 * 1024;
    std::string piece;
    while (!encoded.empty()) {
        UrlDecodeChar(encoded, piece);
        if (piece.size() < kPieceBytes) continue;
        // The escape of a line feed takes away the carriage return before it, so that waits for the next piece.
        const size_t kept = piece.ends_with('\r') ? 1 : 0;
        // The piece is lent for the length of the call, since its buffer is reused straight after.
        take(std::string_view(piece).substr(0, piece.size() - kept));
        piece.erase(0, piece.size() - kept);
    }
    // This call is made even when nothing is left, so an empty text still gives one empty piece.
    take(piece);
}

bool DecodesToItself(std::string_view encoded) {
    // The length 3 is given because a plain literal would end at its zero byte and leave that out
    // of the set.
    return encoded.find_first_of(std::string_view("%+\0", 3)) == std::string_view::npos;
}

std::string GetUrlParamStr(std::span<const QueryParam> params) {
    StringEditor text;
    for (const QueryParam& param : params) {
        if (&param != params.data()) text.Add('&');
        text.AddUrlEncoded(param.name);
        // An empty value loses its "=", so "b=" comes back as "b"; both parse to the same pair.
        if (!param.value.empty()) text.Add('=').AddUrlEncoded(param.value);
    }
    return text.DetachStr();
}

std::string GetUrlEncodedStr(std::string_view text) {
    return StringEditor().AddUrlEncoded(text).DetachStr();
}

}  // namespace orvak
