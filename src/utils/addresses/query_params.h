#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvak {

struct QueryParam {
    std::string name;
    std::string value;

    bool operator==(const QueryParam&) const = default;
};

enum class ParamSyntax : uint8_t {
    kQuery = 0,       ///< "a=1&b=2" or "a=1;b=2".
    kCookie = 1,      ///< "a=1; b=2".
    kHttpHeader = 2,  ///< As a cookie, with double quotes dropped from the values.
};

/// Names and values in the order in which they were added. A name may occur more than once; names are compared without
/// regard to case, and a look-up takes the first. Views last until the list changes.
class QueryParams {
public:
    QueryParams() = default;
    /// A copy has each name once: in its first place and spelling, with its last value.
    QueryParams(const QueryParams& other);
    QueryParams& operator=(const QueryParams& other);
    QueryParams(QueryParams&&) = default;
    QueryParams& operator=(QueryParams&&) = default;

    size_t Count() const { return params.size(); }
    bool IsEmpty() const { return params.empty(); }
    const QueryParam& operator[](size_t index) const { return params[index]; }
    auto begin() const { return params.begin(); }
    auto end() const { return params.end(); }

    /// Append the pairs of a URL-encoded text, and return their number.
    size_t ParseStr(std::string_view text, ParamSyntax syntax);
    size_t ParseParamStr(std::string_view text) { return ParseStr(text, ParamSyntax::kQuery); }
    size_t ParseCookieStr(std::string_view text) { return ParseStr(text, ParamSyntax::kCookie); }
    size_t ParseHttpHeaderStr(std::string_view text) { return ParseStr(text, ParamSyntax::kHttpHeader); }

    /// "a=x+y&b".
    std::string GetUrlParamStr() const;

    std::optional<std::string_view> FindParam(std::string_view name) const;
    std::string_view GetParam(std::string_view name, std::string_view fallback = {}) const;
    /// Decimal, or hexadecimal after "0x".
    int32_t GetIntParam(std::string_view name, int32_t fallback = 0) const;
    uint32_t GetULongParam(std::string_view name, uint32_t fallback = 0) const;
    /// `flags` with the bits of every value of that name, which may also be octal.
    uint32_t GetFlagsParam(std::string_view name, uint32_t flags = 0) const;
    std::vector<std::string_view> GetAllParams(std::string_view name) const;
    /// A value that is no number gives 0.
    std::vector<uint32_t> GetAllULongParams(std::string_view name) const;

    /// Replaces the value of the first pair with the name, or appends a pair.
    void SetParam(std::string_view name, std::string_view value);
    /// A null value deletes the name.
    void SetParam(std::string_view name, const char* value);
    void SetParam(std::string_view name, uint32_t number) { SetParam(name, std::to_string(number)); }
    /// Removes every pair with the name.
    void DelParam(std::string_view name);
    /// An index outside the list changes nothing.
    void SetParamAt(size_t index, std::string_view value);
    void DelParamAt(size_t index);
    void Clear() { params.clear(); }

private:
    /// The count, when there is none.
    size_t IndexOf(std::string_view name) const;

    std::vector<QueryParam> params;
};

std::string GetUrlParamStr(std::span<const QueryParam> params);

/// Calls `visit(name, value)` with each pair of the text as it stands there, still encoded, in order: the pairs that
/// `QueryParams::ParseStr` decodes.
void ForEachEncodedParam(std::string_view text, ParamSyntax syntax,
                         const std::function<void(std::string_view name, std::string_view value)>& visit);

/// A name, or a value of a query or a cookie, as `QueryParams::ParseStr` decodes it.
std::string UrlDecodeParam(std::string_view encoded);

/// Gives what `UrlDecodeParam` does, before its cut at the first zero byte, a piece at a time, so that a long text
/// need not be decoded whole beside the place it goes to.
void UrlDecodeParamInPieces(std::string_view encoded, const std::function<void(std::string_view piece)>& take);

/// True when `UrlDecodeParam` gives the text as it stands: it holds no escape, plus sign or zero byte.
bool DecodesToItself(std::string_view encoded);

/// One name or value, encoded.
std::string GetUrlEncodedStr(std::string_view text);

}  // namespace orvak
