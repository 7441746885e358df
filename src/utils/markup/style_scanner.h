#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "utils/markup/html_tag.h"
#include "utils/markup/style_rule.h"

namespace orvak {

/// Thrown when a style sheet cannot be read on. The scanner has the reason.
struct StyleFailure {};

/// The tokens of a style sheet, one at a time.
class StyleScanner {
public:
    enum class Kind { kError, kEnd, kName, kNumber, kHash, kPunctuation };

    explicit StyleScanner(std::string_view source) : source(source) { NextToken(); }

    bool Is(Kind wanted) const { return kind == wanted; }
    bool Is(char punctuation) const { return kind == Kind::kPunctuation && text.front() == punctuation; }
    bool IsName(std::string_view name) const { return kind == Kind::kName && text == name; }
    /// A name is an identifier, or a string without its quotes. A hash keeps its "#".
    const std::string& Text() const { return text; }
    const StyleValue& Number() const { return number; }

    void NextToken();
    /// Each moves on only when the token is the one asked for.
    bool Skip(char punctuation);
    bool SkipName(std::string_view name);
    std::optional<std::string> TakeName();
    std::optional<StyleValue> TakeNumber();
    /// Moves past a character that made an error token.
    void SkipError();

    /// Where the token begins, with the white space before it.
    size_t TokenStart() const { return tokenStart; }
    std::string_view Source() const { return source; }

    /// Keeps the first report only.
    void ReportError(std::string_view message);
    [[noreturn]] void Fail(std::string_view message);
    const std::optional<MarkupError>& Error() const { return error; }

private:
    char Peek(size_t ahead = 0) const;
    void SkipSpaceAndComments();
    void ScanIdentifier();
    void ScanString();
    void ScanNumber();

    std::string_view source;
    size_t position = 0;
    size_t tokenStart = 0;
    Kind kind = Kind::kError;
    std::string text;
    StyleValue number;
    std::optional<MarkupError> error;
};

}  // namespace orvak
