#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/regex/regex_program.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

using Op = RegexNode::Op;

constexpr int kMaxNesting = static_cast<int>(kMaxRegexNesting);
/// In place of a position: no match.
constexpr size_t kFailed = std::string_view::npos;
/// Failures are remembered only once a search has taken this many steps, and as many as the words that hold them.
constexpr size_t kStepsBeforeMemo = 1024;
constexpr size_t kMaxMemoBits = size_t{1} << 27;

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool IsAsciiByte(char c) {
    return static_cast<uint8_t>(c) < 0x80;
}

bool IsWordChar(char c) {
    return IsAsciiAlnum(c) || c == '_';
}

/// The places at or after the search's start where a node's chain is known to fail: one bit for each slot and place.
class FailureMemo {
public:
    /// Enough bits for every slot at every place from `base` to the end of the subject, unless that is too many.
    void Allocate(uint32_t slots, size_t base, size_t end) {
        places = end - base + 1;
        this->base = base;
        if (slots > 0 && places <= kMaxMemoBits / slots) bits.assign((slots * places + kWordBits - 1) / kWordBits, 0);
    }

    static size_t WordsFor(uint32_t slots, size_t base, size_t end) { return slots * (end - base + 1) / kWordBits; }

    bool Has(uint32_t slot, size_t at) const {
        const size_t bit = Bit(slot, at);
        return bit != kNone && (bits[bit / kWordBits] >> (bit % kWordBits) & 1) != 0;
    }

    void Add(uint32_t slot, size_t at) {
        if (const size_t bit = Bit(slot, at); bit != kNone) bits[bit / kWordBits] |= uint64_t{1} << (bit % kWordBits);
    }

private:
    static constexpr size_t kWordBits = 64;
    static constexpr size_t kNone = SIZE_MAX;

    size_t Bit(uint32_t slot, size_t at) const {
        if (bits.empty() || slot == RegexNode::kNotRemembered || at < base) return kNone;
        return slot * places + (at - base);
    }

    std::vector<uint64_t> bits;
    size_t base = 0;
    size_t places = 0;
};

/// The places where a node's chain failed only for want of levels, each with the fewest levels it was tried at: tried
/// there again as deep or deeper, it would fail again, since a deeper call leaves less room. Only such failures are
/// kept, so the table stays small, and a pattern too deep for every way through fails in few steps.
class DepthFailureMemo {
public:
    bool Has(uint32_t slot, size_t at, int depth) const {
        if (slot == RegexNode::kNotRemembered) return false;
        const auto found = shallowest.find(Key(slot, at));
        return found != shallowest.end() && found->second <= depth;
    }

    void Add(uint32_t slot, size_t at, int depth) {
        if (slot == RegexNode::kNotRemembered) return;
        const auto [entry, isNew] = shallowest.try_emplace(Key(slot, at), depth);
        if (!isNew) entry->second = std::min(entry->second, depth);
    }

private:
    static uint64_t Key(uint32_t slot, size_t at) { return uint64_t{slot} << 40 | at; }

    std::unordered_map<uint64_t, int> shallowest;
};

/// A backtracking matcher. Its functions take the position to match from and return the one reached, or `kFailed` with
/// the groups as they found them.
class Matcher {
public:
    Matcher(const RegexProgram& program, std::string_view subject, bool isUtf8)
        : program(program), subject(subject), isUtf8(isUtf8), ignoresCase(program.flags.Has(RegexFlag::kIgnoreCase)) {}

    RegexOutcome Search(size_t start, size_t limit) {
        if (start > subject.size() || FindText(program.mustText, start) == kFailed) return {};
        searchStart = start;
        const RegexNode& lead = LeadingNode();
        const size_t last = std::min(limit, subject.size());
        for (size_t at = FindCandidate(lead, start); at <= last && !isTooLong; at = FindCandidate(lead, NextChar(at))) {
            match = {};
            const size_t end = Match(program.firstNode, at);
            if (end == kFailed || (at == limit && end != at)) continue;
            match.groups[0] = {at, end};
            return {match};
        }
        return {.isTooLong = isTooLong};
    }

private:
    // Characters.

    DecodedChar CharAtOffset(size_t at) const {
        if (at >= subject.size()) return {0, 1};
        const auto byte = static_cast<uint8_t>(subject[at]);
        return isUtf8 && byte >= 0x80 ? Utf8DecodeChar(subject.substr(at)) : DecodedChar{byte, 1};
    }

    size_t NextChar(size_t at) const { return at + CharAtOffset(at).length; }

    size_t PreviousChar(size_t at, size_t floor) const {
        do --at;
        while (isUtf8 && at > floor && IsUtf8Continuation(subject[at]));
        return at;
    }

    size_t MatchClass(const CharSet& set, size_t at) const {
        const DecodedChar c = CharAtOffset(at);
        return set.Contains(c.codePoint) ? at + c.length : kFailed;
    }

    size_t MatchText(std::string_view text, size_t at) const {
        std::string_view rest = subject.substr(at);
        if (!ignoresCase) return rest.starts_with(text) ? at + text.size() : kFailed;
        if (!isUtf8) return StartsWithNoCase(rest, text) ? at + text.size() : kFailed;
        // A character below 128 only matches one below 128, so that "k" does not match the Kelvin sign.
        while (!text.empty()) {
            if (rest.empty() || IsAsciiByte(text.front()) != IsAsciiByte(rest.front()) ||
                UnicodeToLower(Utf8ReadChar(text)) != UnicodeToLower(Utf8ReadChar(rest)))
                return kFailed;
        }
        return subject.size() - rest.size();
    }

    size_t FindText(std::string_view text, size_t from) const {
        if (!ignoresCase) return subject.find(text, from);
        for (size_t at = from; at <= subject.size(); at = NextChar(at)) {
            if (MatchText(text, at) != kFailed) return at;
        }
        return kFailed;
    }

    // Skipping the places where no match can begin.

    /// The node that decides the first character of every match, or one that does not.
    const RegexNode& LeadingNode() const {
        const RegexNode* node = &program.nodes[program.firstNode];
        for (;;) {
            const bool passesOn = node->op == Op::kOpen || node->op == Op::kWordBoundary;
            if (!passesOn && (node->op != Op::kRepeat || node->min == 0)) return *node;
            node = &program.nodes[passesOn ? node->next : node->bodies.front()];
        }
    }

    size_t FindCandidate(const RegexNode& lead, size_t from) const {
        if (lead.op == Op::kTextStart) return from == 0 ? 0 : kFailed;
        if (lead.op == Op::kLiteral) return FindText(lead.text, from);
        if (lead.op == Op::kLineStart) {
            while (from <= subject.size() && (!IsLineStart(from) || SplitsLineBreak(from))) ++from;
        } else if (lead.op == Op::kClass || (lead.op == Op::kRepeatChar && lead.min > 0)) {
            while (from < subject.size() && MatchClass(lead.set, from) == kFailed) from = NextChar(from);
        }
        return from;
    }

    // Places.

    bool IsLineStart(size_t at) const { return at == 0 || IsLineBreak(subject[at - 1]); }

    /// Whether `at` lies inside a CR LF or an LF CR, which each count as one break.
    bool SplitsLineBreak(size_t at) const {
        const auto pairsAt = [&](size_t i) {
            return i > 0 && IsLineBreak(CharAt(subject, i)) && IsLineBreak(subject[i - 1]) &&
                   subject[i] != subject[i - 1];
        };
        if (!pairsAt(at)) return false;
        // In a longer run, CR LF is the pair.
        return subject[at] == '\n' || !(pairsAt(at - 1) || pairsAt(at + 1));
    }

    bool IsWordBoundary(size_t at) const {
        const char before = at > 0 ? subject[at - 1] : '\0';
        const char after = CharAt(subject, at);
        const bool isInside = at > 0 && at < subject.size();
        if (isInside && program.flags.Has(RegexFlag::kMultiLine) && (IsLineBreak(before) || IsLineBreak(after)))
            return true;
        return IsWordChar(before) != IsWordChar(after);
    }

    bool LooksAround(const RegexNode& node, size_t at) {
        if (at < node.behind) return node.isNegated;
        const RegexMatch before = match;
        const bool found = Match(node.bodies.front(), at - node.behind) != kFailed;
        if (node.isNegated) match = before;
        return found != node.isNegated;
    }

    // Matching.

    /// Each call is a step and a level. The call that would go deeper than the limit fails, as does one from which
    /// every way through would, and the other ways through go on; the step limit bounds how often they meet it. A
    /// failure is remembered only when no limit cut it short, since at another depth the same node at the same place
    /// may match.
    size_t Match(uint32_t index, size_t at) {
        if (!TakeStep()) return kFailed;
        const RegexNode& node = program.nodes[index];
        const uint32_t slot = node.memoSlot;
        if (depth + static_cast<int>(node.levelsBelow) >= kMaxNesting || depthFailures.Has(slot, at, depth)) {
            ++cutShort;
            return kFailed;
        }
        if (failures.Has(slot, at)) return kFailed;
        const size_t cutShortBefore = cutShort;
        ++depth;
        const size_t end = MatchChain(index, at);
        --depth;
        if (end == kFailed) RememberFailure(slot, at, cutShort != cutShortBefore);
        return end;
    }

    /// Past the step limit nothing is worth remembering: the search is over.
    void RememberFailure(uint32_t slot, size_t at, bool wasCutShort) {
        if (!wasCutShort) return failures.Add(slot, at);
        if (!isTooLong) depthFailures.Add(slot, at, depth);
    }

    /// Starts remembering failures once the search has shown that it backtracks, and gives up past the limit.
    bool TakeStep() {
        if (isTooLong) return false;
        if (++steps > kMaxRegexSteps) {
            isTooLong = true;
            ++cutShort;
            return false;
        }
        if (steps >= kStepsBeforeMemo && !isMemoTried &&
            steps >= FailureMemo::WordsFor(program.memoSlots, searchStart, subject.size())) {
            isMemoTried = true;
            failures.Allocate(program.memoSlots, searchStart, subject.size());
        }
        return true;
    }

    /// Steps through the nodes that leave no choice. One that does matches the rest of the chain itself.
    size_t MatchChain(uint32_t index, size_t at) {
        const auto require = [&](bool holds) { return holds ? at : kFailed; };
        for (; at != kFailed; index = program.nodes[index].next) {
            const RegexNode& node = program.nodes[index];
            switch (node.op) {
                case Op::kEnd: return at;
                case Op::kNothing: break;
                case Op::kLiteral: at = MatchText(node.text, at); break;
                case Op::kClass: at = MatchClass(node.set, at); break;
                case Op::kBackReference: at = MatchText(match.Group(node.group, subject).value_or(""), at); break;
                case Op::kTextStart: at = require(at == 0); break;
                case Op::kTextEnd: at = require(at == subject.size()); break;
                case Op::kLineStart: at = require(IsLineStart(at)); break;
                case Op::kLineEnd: at = require(at == subject.size() || IsLineBreak(subject[at])); break;
                case Op::kWordBoundary: at = require(IsWordBoundary(at) != node.isNegated); break;
                case Op::kOpen: return MatchWithGroup(node, {.start = at}, at);
                case Op::kClose: return MatchWithGroup(node, {match.groups[node.group].start, at}, at);
                case Op::kBranch: return MatchBranch(node, at);
                case Op::kLookAround: return MatchLookAround(node, at);
                case Op::kRepeatChar: return MatchRepeatedChar(node, at);
                case Op::kRepeat: return MatchRepeat(node, at);
            }
        }
        return kFailed;
    }

    size_t MatchWithGroup(const RegexNode& node, RegexMatch::Span span, size_t at) {
        const RegexMatch::Span before = std::exchange(match.groups[node.group], span);
        const size_t end = Match(node.next, at);
        if (end == kFailed) match.groups[node.group] = before;
        return end;
    }

    size_t MatchBranch(const RegexNode& node, size_t at) {
        for (const uint32_t body : node.bodies) {
            if (const size_t end = Match(body, at); end != kFailed) return end;
        }
        return kFailed;
    }

    size_t MatchLookAround(const RegexNode& node, size_t at) {
        const RegexMatch before = match;
        const size_t end = LooksAround(node, at) ? Match(node.next, at) : kFailed;
        if (end == kFailed) match = before;
        return end;
    }

    size_t MatchRepeatedChar(const RegexNode& node, size_t at) {
        uint32_t count = 0;
        const auto takeOne = [&] {
            const size_t next = count < node.max ? MatchClass(node.set, at) : kFailed;
            if (next == kFailed) return false;
            at = next;
            ++count;
            return true;
        };
        while (count < node.min) {
            if (!takeOne()) return kFailed;
        }

        const size_t shortest = at;
        while (!node.isLazy && takeOne()) {
        }
        for (;;) {
            if (const size_t end = Match(node.next, at); end != kFailed) return end;
            if (node.isLazy ? !takeOne() : at == shortest) return kFailed;
            if (!node.isLazy) at = PreviousChar(at, shortest);
        }
    }

    size_t MatchRepeat(const RegexNode& node, size_t at) {
        const RegexMatch before = match;
        std::vector<std::pair<size_t, RegexMatch>> shorterRuns;
        for (uint32_t count = 0; at != kFailed; ++count) {
            const bool isEnough = count >= node.min;
            if (isEnough && !node.isLazy) shorterRuns.emplace_back(at, match);
            if (isEnough && node.isLazy) {
                if (const size_t end = Match(node.next, at); end != kFailed) return end;
            }
            const size_t next = count < node.max ? Match(node.bodies.front(), at) : kFailed;
            // Only a reference to an empty group takes nothing, and it would do so for ever.
            if (next == at && isEnough) break;
            if (next == at) count = node.min - 1;
            at = next;
        }
        for (; !shorterRuns.empty(); shorterRuns.pop_back()) {
            match = shorterRuns.back().second;
            if (const size_t end = Match(node.next, shorterRuns.back().first); end != kFailed) return end;
        }
        match = before;
        return kFailed;
    }

    const RegexProgram& program;
    const std::string_view subject;
    const bool isUtf8;
    const bool ignoresCase;
    RegexMatch match;
    int depth = 0;
    size_t searchStart = 0;
    size_t steps = 0;
    size_t cutShort = 0;  ///< Failures owed to a limit rather than to the subject.
    bool isTooLong = false;
    bool isMemoTried = false;
    FailureMemo failures;
    DepthFailureMemo depthFailures;
};

}  // namespace

RegexOutcome regexec(const RegexProgram& program, std::string_view subject, const RegexSearch& search) {
    return Matcher(program, subject, search.isUtf8).Search(search.start, search.limit);
}

}  // namespace orvak
