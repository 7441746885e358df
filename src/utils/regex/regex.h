#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "utils/regex/regex_program.h"

namespace orvak {

/// A pattern with its last match, for front ends. The subject is borrowed until `SaveSearch`. A copy has no match yet.
class Regex {
public:
    explicit Regex(std::string_view pattern, std::string_view flags = {});
    Regex(const Regex& other) : error(other.error), program(other.program) {}
    Regex& operator=(const Regex& other);

    /// Why the pattern did not compile; empty when it did. A faulty pattern matches nothing.
    const std::string& Error() const { return error; }

    /// The matched text. Without a start, a global pattern goes on after its last match in the same subject.
    std::optional<std::string_view> Match(std::string_view subject, std::optional<size_t> start = std::nullopt,
                                          size_t limit = std::string_view::npos);
    std::optional<std::string_view> Group(size_t index) const;
    std::optional<size_t> MatchPosition() const;

    /// Takes a copy of the subject, and returns it so that a global search can go on in it.
    std::string_view SaveSearch();

private:
    size_t ContinuingStart() const;

    std::string error;
    std::optional<RegexProgram> program;
    std::string_view text;
    std::string savedText;
    std::optional<RegexMatch> match;
};

}  // namespace orvak
