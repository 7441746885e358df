#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/containers/flags.h"
#include "utils/regex/char_set.h"

namespace orvak {

enum class RegexFlag : uint8_t {
    kIgnoreCase = 0x1,  ///< "i"
    kGlobal = 0x2,      ///< "g": means nothing to the matcher, but its callers go on after a match.
    kMultiLine = 0x4,   ///< "m"
};

inline constexpr uint32_t kMaxRegexGroups = 9;
/// How deep the matcher's calls nest: a match that needs more is no match.
inline constexpr uint32_t kMaxRegexNesting = 100;

/// One step of a match. Nodes name each other by their index in the program.
struct RegexNode {
    static constexpr uint32_t kUnbounded = UINT32_MAX;
    static constexpr uint32_t kNotRemembered = UINT32_MAX;

    enum class Op : uint8_t {
        kEnd,
        kNothing,
        kLiteral,  ///< `text`
        kClass,    ///< One character of `set`.
        kBackReference,
        kOpen,
        kClose,
        kBranch,      ///< The first of `bodies` after which the rest matches. Each leads on to `next`.
        kRepeatChar,  ///< Characters of `set`.
        kRepeat,      ///< Rounds of the one body, which ends in `kEnd`. A round once matched is not tried another way.
        kLookAround,  ///< The one body, which ends in `kEnd`, must match, or must not, `behind` bytes back.
        kTextStart,
        kTextEnd,
        kLineStart,
        kLineEnd,
        kWordBoundary,
    };

    Op op = Op::kEnd;
    bool isNegated = false;
    bool isLazy = false;
    uint32_t next = 0;
    uint32_t group = 0;
    uint32_t min = 0;
    uint32_t max = 0;
    uint32_t behind = 0;
    /// Where the matcher keeps the places at which the chain from here failed: set for the nodes that a choice
    /// tries again and again, unless a back-reference lies ahead, since then the groups matched so far decide.
    uint32_t memoSlot = kNotRemembered;
    /// At least how many levels below its own call any match of the chain from here must go, up to
    /// `kMaxRegexNesting`: a call with less room left fails at once, as the walk would have failed, only later.
    uint32_t levelsBelow = 0;
    std::vector<uint32_t> bodies;
    std::string text;
    CharSet set;
};

/// A compiled pattern. Matching does not change it, so it can be copied and shared freely.
struct RegexProgram {
    std::vector<RegexNode> nodes;
    uint32_t firstNode = 0;
    uint32_t groupCount = 0;
    uint32_t memoSlots = 0;
    Flags<RegexFlag> flags;
    std::string mustText;  ///< Every match contains it.
};

/// Where a match (group 0) and its groups lie in the subject, in bytes.
struct RegexMatch {
    static constexpr size_t kUnset = std::string_view::npos;

    struct Span {
        size_t start = kUnset;
        size_t end = kUnset;

        bool IsSet() const { return start != kUnset && end != kUnset; }
    };

    /// Nothing for a group that took no part.
    std::optional<std::string_view> Group(size_t index, std::string_view subject) const {
        if (index >= groups.size() || !groups[index].IsSet()) return std::nullopt;
        return subject.substr(groups[index].start, groups[index].end - groups[index].start);
    }

    std::array<Span, kMaxRegexGroups + 1> groups;
};

/// Nothing for a faulty pattern; `error`, when given, then says why, as does `RegexLastError`.
std::optional<RegexProgram> regcomp(std::string_view pattern, std::string_view flags, std::string* error = nullptr);

/// Why the last pattern that failed on this thread failed; empty while none has. Each thread has its own.
const std::string& RegexLastError();

struct RegexSearch {
    size_t start = 0;
    /// The last offset at which a match may begin, and there only an empty one. It may run on beyond.
    size_t limit = std::string_view::npos;
    /// The subject is matched by characters rather than by bytes.
    bool isUtf8 = false;
};

/// Steps (one a node tried at a place) that a search may take before it gives up.
inline constexpr size_t kMaxRegexSteps = 1'000'000;

struct RegexOutcome {
    std::optional<RegexMatch> match;
    /// The search gave up after `kMaxRegexSteps` without deciding: no match was found, nor ruled out.
    bool isTooLong = false;
};

/// The first match. One that would need more than 100 nested levels is no match, and ends the search quietly, so no
/// input can exhaust the stack.
/// A node is not tried twice at one place where that cannot change the answer, which keeps the time of most patterns
/// polynomial in the subject's length; what remains is bounded by `kMaxRegexSteps`.
[[nodiscard]] RegexOutcome regexec(const RegexProgram& program, std::string_view subject,
                                   const RegexSearch& search = {});

}  // namespace orvak
