/*
 * Runs a compiled pattern over a borrowed subject and keeps the last match, from which groups,
 * positions and the start of the next global search are read. A subject counts as the same one by
 * address and length, not by content.
 */
#include "utils/regex/regex.h"

#include "utils/strings/unicode/utf8.h"

namespace orvak {

// `regcomp` writes to `error` while `program` is being made, so `error` must stay declared before
// `program`.
Regex::Regex(std::string_view pattern, std::string_view flags) : program(regcomp(pattern, flags, &error)) {}

Regex& Regex::operator=(const Regex& other) {
    if (this == &other) return *this;
    error = other.error;
    program = other.program;
    text = {};
    match.reset();
    return *this;
}

std::optional<std::string_view> Regex::Match(std::string_view subject, std::optional<size_t> start, size_t limit) {
    if (!program) return std::nullopt;
    if (subject.data() != text.data() || subject.size() != text.size()) match.reset();
    text = subject;
    match = regexec(*program, text, {start.value_or(ContinuingStart()), limit, true}).match;
    return Group(0);
}

size_t Regex::ContinuingStart() const {
    if (!match || !program->flags.Has(RegexFlag::kGlobal)) return 0;
    const auto [start, end] = match->groups[0];
    // An empty match would be found again for ever, so the next search starts one character on.
    return end > start ? end : end + Utf8Advance(text.substr(end), 1).value_or(1);
}

std::optional<std::string_view> Regex::Group(size_t index) const {
    return match ? match->Group(index, text) : std::nullopt;
}

std::optional<size_t> Regex::MatchPosition() const {
    return match ? std::optional(match->groups[0].start) : std::nullopt;
}

std::string_view Regex::SaveSearch() {
    if (text.data() != savedText.data()) savedText = std::string(text);
    return text = savedText;
}

}  // namespace orvak
