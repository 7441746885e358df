/*
 * Turns a pattern into a graph of nodes that refer to each other by index, in one pass of
 * recursive descent that emits nodes as it reads. Each parsing method takes its piece off the
 * front of the pattern and returns a fragment, whose open end the caller joins to what follows.
 * Once an end node closes the whole, three passes over the graph work out what lets the matcher
 * give up early: a text that must occur, memo slots and nesting levels. A fault in the pattern is
 * thrown as a `RegexError`, which `regcomp` turns into a message.
 */
#include <algorithm>
#include <utility>

#include "utils/regex/regex_escapes.h"
#include "utils/regex/regex_program.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

using Op = RegexNode::Op;

constexpr std::string_view kSpecialChars = "^$.[()|?+*{\\";
constexpr std::string_view kQuantifierChars = "?+*{";

// A program's size is reckoned in the bytes that a packed form of it would take.
constexpr size_t kNodeSize = 3;
constexpr size_t kMaxProgramSize = 32767;
constexpr size_t kLargestListedClass = 127;
constexpr int kMaxGroupDepth = 250;

/// A stretch of the program with one way in and one way out.
struct Fragment {
    uint32_t first;
    uint32_t last;  ///< Its `next` is yet to be set.
    // The defaults fit a node that takes no text, such as an anchor; `EmitConsuming` overrides
    // both.
    bool canBeEmpty = true;
    std::optional<uint32_t> fixedLength = 0;  ///< As look-behind counts it: a class takes one byte.
};

struct Quantifier {
    uint32_t min = 0;
    uint32_t max = RegexNode::kUnbounded;
};

Flags<RegexFlag> ParseFlags(std::string_view text) {
    Flags<RegexFlag> flags;
    // Letters are taken in order and unknown ones are skipped, so the later of "m" and "s" wins:
    // "ms" leaves multi-line off, "sm" turns it on.
    for (const char letter : AsciiLowered(text)) {
        if (letter == 'i') flags.Set(RegexFlag::kIgnoreCase);
        if (letter == 'g') flags.Set(RegexFlag::kGlobal);
        if (letter == 'm' || letter == 's') flags.Set(RegexFlag::kMultiLine, letter == 'm');
    }
    return flags;
}

size_t PackedSize(const RegexNode& node) {
    // The class or its complement is listed, whichever is smaller; past 127 members, two bytes for
    // each range are counted instead. "\d" has 10 members and comes to 3 + 10 = 13, and "." lacks
    // only the two line breaks and comes to 3 + 2 = 5. NUL is in no set, so `kHighest` is the
    // number of possible members.
    const size_t members = std::min(node.set.Count(), CharSet::kHighest - node.set.Count());
    const size_t setSize = members <= kLargestListedClass ? members : node.set.Ranges().size() * 2;
    return kNodeSize * std::max<size_t>(node.bodies.size(), 1) + node.text.size() + setSize;
}

class RegexCompiler {
public:
    RegexCompiler(std::string_view pattern, Flags<RegexFlag> flags) : pattern(pattern) { program.flags = flags; }

    RegexProgram Compile() && {
        const Fragment whole = ParseAlternatives();
        // Parsing stops early only at a ")" that closes no group.
        if (!pattern.empty()) throw RegexError{"unmatched ()"};
        program.firstNode = Closed(whole);
        ChooseMustText();
        AssignMemoSlots();
        CountLevelsBelow();
        return std::move(program);
    }

private:
    bool NextIsOneOf(std::string_view chars) const {
        return !pattern.empty() && chars.find(pattern.front()) != chars.npos;
    }
    bool Skip(std::string_view text) { return ConsumePrefix(pattern, text); }

    Fragment Emit(RegexNode node) {
        size += PackedSize(node);
        if (size >= kMaxProgramSize) throw RegexError{"regexp too big"};
        const auto index = static_cast<uint32_t>(program.nodes.size());
        program.nodes.push_back(std::move(node));
        return {index, index};
    }

    Fragment EmitConsuming(RegexNode node, std::optional<uint32_t> length) {
        const uint32_t index = Emit(std::move(node)).first;
        return {index, index, false, length};
    }

    Fragment EmitClass(CharSet set) { return EmitConsuming({.op = Op::kClass, .set = std::move(set)}, 1); }

    Fragment EmitLiteral(std::string_view text) {
        return EmitConsuming({.op = Op::kLiteral, .text = std::string(text)}, static_cast<uint32_t>(text.size()));
    }

    Fragment Join(const Fragment& a, const Fragment& b) {
        program.nodes[a.last].next = b.first;
        Fragment joined{a.first, b.last, a.canBeEmpty && b.canBeEmpty, std::nullopt};
        if (a.fixedLength && b.fixedLength) joined.fixedLength = *a.fixedLength + *b.fixedLength;
        return joined;
    }

    /// Makes the fragment a program of its own, and returns where that starts.
    uint32_t Closed(const Fragment& fragment) { return Join(fragment, Emit({.op = Op::kEnd})).first; }

    Fragment EmitChoice(const std::vector<Fragment>& alternatives) {
        // The alternatives share one exit, whose own `next` is set when the choice is joined to
        // what follows, so each alternative runs on into the rest of the pattern. "a|bc" emits "a"
        // as node 0, "bc" as 1, the exit as 2 and the branch as 3 with the bodies 0 and 1. The
        // fragment then starts at 3 and ends at 2. The branch's `next` also points to the exit,
        // which lets a walk along the chain pass the alternatives by.
        const Fragment exit = Emit({.op = Op::kNothing});
        RegexNode branch{.op = Op::kBranch, .next = exit.first};
        for (const Fragment& alternative : alternatives) branch.bodies.push_back(Join(alternative, exit).first);
        const bool canBeEmpty = std::ranges::any_of(alternatives, &Fragment::canBeEmpty);
        return {Emit(std::move(branch)).first, exit.last, canBeEmpty, std::nullopt};
    }

    Fragment ParseAlternatives() {
        std::vector<Fragment> alternatives{ParseSequence()};
        while (Skip("|")) alternatives.push_back(ParseSequence());
        return alternatives.size() == 1 ? alternatives.front() : EmitChoice(alternatives);
    }

    Fragment ParseSequence() {
        std::optional<Fragment> sequence;
        while (!pattern.empty() && !NextIsOneOf("|)")) {
            const Fragment piece = ParsePiece();
            sequence = sequence ? Join(*sequence, piece) : piece;
        }
        // An empty group or alternative still needs a node for others to lead to.
        return sequence ? *sequence : Emit({.op = Op::kNothing});
    }

    Fragment ParsePiece() {
        const Fragment atom = ParseAtom();
        if (!NextIsOneOf(kQuantifierChars)) return atom;
        const Quantifier quantifier = ParseQuantifier();
        const bool isLazy = Skip("?");
        const bool isOptional = quantifier.min == 0 && quantifier.max == 1;
        // Rounds that take nothing could go on without end. A "?" tries its atom once at most, so
        // there it may be empty.
        if (atom.canBeEmpty && !isOptional) throw RegexError{"* + {} operand could be empty"};
        if (NextIsOneOf(kQuantifierChars)) throw RegexError{"nested *?+"};
        if (!isOptional) return EmitRepeat(atom, quantifier, isLazy);

        // The matcher tries the bodies in order, so their order alone makes the option greedy or
        // lazy.
        const Fragment nothing = Emit({.op = Op::kNothing});
        return isLazy ? EmitChoice({nothing, atom}) : EmitChoice({atom, nothing});
    }

    std::optional<uint32_t> ParseCount() {
        const std::string_view digits = ConsumeWhile(pattern, IsAsciiDigit);
        return digits.empty() ? std::nullopt : std::optional(ParseU32(digits).value);
    }

    Quantifier ParseQuantifier() {
        if (Skip("*")) return {};
        if (Skip("+")) return {.min = 1};
        if (Skip("?")) return {.max = 1};
        Skip("{");
        // A missing lower bound is 0 and a missing upper one unbounded: "{3}" gives 3 to 3, "{,5}"
        // 0 to 5 and "{2,}" 2 or more.
        const uint32_t min = ParseCount().value_or(0);
        if (Skip("}")) return {min, min};
        if (!Skip(",")) throw RegexError{"expected comma or closing brace"};
        const uint32_t max = ParseCount().value_or(RegexNode::kUnbounded);
        if (!Skip("}")) throw RegexError{"expected closing brace"};
        if (max < min) throw RegexError{"invalid repeat {n,m}"};
        return {min, max};
    }

    /// The characters of an atom that always takes exactly one.
    std::optional<CharSet> SingleCharSet(const Fragment& atom) const {
        // A capturing group is more than one node, so it is not reduced to a set and its span is
        // still recorded.
        if (atom.first != atom.last) return std::nullopt;
        const RegexNode& node = program.nodes[atom.first];
        if (node.op == Op::kClass) return node.set;
        if (node.op != Op::kLiteral || node.text.size() != 1) return std::nullopt;
        return SetOfChar(static_cast<uint8_t>(node.text.front()), program.flags);
    }

    Fragment EmitRepeat(const Fragment& atom, Quantifier quantifier, bool isLazy) {
        RegexNode node{.op = Op::kRepeat, .isLazy = isLazy, .min = quantifier.min, .max = quantifier.max};
        if (auto set = SingleCharSet(atom)) {
            node.op = Op::kRepeatChar;
            node.set = std::move(*set);
        } else {
            node.bodies = {Closed(atom)};
        }
        Fragment repeat = EmitConsuming(std::move(node), std::nullopt);
        repeat.canBeEmpty = quantifier.min == 0;
        return repeat;
    }

    Fragment ParseAtom() {
        const bool byLines = program.flags.Has(RegexFlag::kMultiLine);
        if (NextIsOneOf(kQuantifierChars)) throw RegexError{"? + * or { follows nothing"};
        if (Skip("^")) return Emit({.op = byLines ? Op::kLineStart : Op::kTextStart});
        if (Skip("$")) return Emit({.op = byLines ? Op::kLineEnd : Op::kTextEnd});
        if (Skip(".")) return EmitClass(SetOfAny());
        if (Skip("[")) return EmitClass(ReadClass(pattern, program.flags));
        if (Skip("(")) return ParseGroup();
        if (Skip("\\")) return ParseEscape();
        return ParseLiteral();
    }

    /// A quantifier after it takes only the last character.
    Fragment ParseLiteral() {
        // In "abc*" the "*" is found at 3 and the last character starts at 2, so "ab" is taken now
        // and "c" on the next call. There the last character starts at 0 and is taken whole, ready
        // for the "*".
        size_t length = std::min(pattern.find_first_of(kSpecialChars), pattern.size());
        if (length < pattern.size() && kQuantifierChars.find(pattern[length]) != kQuantifierChars.npos) {
            const size_t lastChar = Utf8AdvanceBack(pattern.substr(0, length), 1).value_or(0);
            if (lastChar > 0) length = lastChar;
        }
        const std::string_view text = pattern.substr(0, length);
        pattern.remove_prefix(length);
        return EmitLiteral(text);
    }

    Fragment ParseEscape() {
        if (Skip("A")) return Emit({.op = Op::kTextStart});
        if (Skip("Z")) return Emit({.op = Op::kTextEnd});
        if (Skip("b")) return Emit({.op = Op::kWordBoundary});
        if (Skip("B")) return Emit({.op = Op::kWordBoundary, .isNegated = true});
        if (NextIsOneOf("123456789")) {
            const uint32_t group = Utf8ReadChar(pattern) - '0';
            // Groups count from their opening, so a reference inside its own group is accepted and
            // one to a later group is not.
            if (group > program.groupCount) throw RegexError{"illegal backreference"};
            // It is marked as taking text although its group may have matched nothing; the
            // matcher's repeat loop deals with a round that takes nothing.
            return EmitConsuming({.op = Op::kBackReference, .group = group}, std::nullopt);
        }
        if (auto set = ReadClassEscape(pattern)) return EmitClass(std::move(*set));
        const char32_t c = ReadCharEscape(pattern, false);
        return c > kMaxCodePoint ? EmitClass(SetOfChar(c, {})) : EmitLiteral(Utf8ToChar(c));
    }

    Fragment ParseGroup() {
        if (Skip("?:")) return Join(ParseGroupBody(), Emit({.op = Op::kNothing}));
        if (Skip("?=")) return ParseLookAround(false, false);
        if (Skip("?!")) return ParseLookAround(false, true);
        if (Skip("?<=")) return ParseLookAround(true, false);
        if (Skip("?<!")) return ParseLookAround(true, true);

        if (program.groupCount == kMaxRegexGroups) throw RegexError{"too many ()"};
        const uint32_t group = ++program.groupCount;
        const Fragment open = Emit({.op = Op::kOpen, .group = group});
        const Fragment body = ParseGroupBody();
        return Join(Join(open, body), Emit({.op = Op::kClose, .group = group}));
    }

    Fragment ParseGroupBody() {
        // Each nested group recurses through the parser, so this bounds the stack: 250 levels pass
        // and the next throws.
        if (++depth > kMaxGroupDepth) throw RegexError{"regexp too big"};
        const Fragment body = ParseAlternatives();
        --depth;
        if (!Skip(")")) throw RegexError{"unterminated ()"};
        return body;
    }

    Fragment ParseLookAround(bool isBehind, bool isNegated) {
        const Fragment body = ParseGroupBody();
        // The matcher goes back by this many bytes and runs the body forwards from there, so the
        // distance must be known: 2 for "(?<=ab)".
        if (isBehind && !body.fixedLength) throw RegexError{"illegal lookbehind (non-constant length)"};
        return Emit({.op = Op::kLookAround,
                     .isNegated = isNegated,
                     .behind = isBehind ? *body.fixedLength : 0,
                     .bodies = {Closed(body)}});
    }

    /// The longest literal that no match can avoid.
    void ChooseMustText() {
        // Only the outer chain is walked. Alternatives and repeated bodies hang off `bodies` and
        // are left out, as a match may not need them. Of equal lengths the later wins:
        // "ab(c|d)efg*" gives "ef".
        for (uint32_t at = program.firstNode; program.nodes[at].op != Op::kEnd; at = program.nodes[at].next) {
            const std::string& text = program.nodes[at].text;
            if (text.size() >= program.mustText.size()) program.mustText = text;
        }
    }

    /// The nodes from which a back-reference can be reached, found by one walk that never recurses.
    std::vector<bool> FindWhatReachesBackReferences() const {
        const std::vector<RegexNode>& nodes = program.nodes;
        std::vector<bool> reaches(nodes.size());
        std::vector<bool> isVisited(nodes.size());
        const auto successors = [&](const RegexNode& node) {
            std::vector<uint32_t> next = node.bodies;
            if (node.op != Op::kEnd) next.push_back(node.next);
            return next;
        };
        // Each entry is a node whose successors are being walked, and how many of them have been.
        std::vector<std::pair<uint32_t, size_t>> path;
        for (uint32_t root = 0; root < nodes.size(); ++root) {
            if (isVisited[root]) continue;
            isVisited[root] = true;
            path.emplace_back(root, 0);
            while (!path.empty()) {
                // These refer into `path`, so neither may be used once `emplace_back` has been
                // called, as that can move the entries; the count goes up before it.
                auto& [index, walked] = path.back();
                const std::vector<uint32_t> next = successors(nodes[index]);
                if (walked < next.size()) {
                    const uint32_t successor = next[walked++];
                    if (!isVisited[successor]) {
                        isVisited[successor] = true;
                        path.emplace_back(successor, 0);
                    }
                    continue;
                }
                // A repeat's body ends in its own end node and does not lead back, so a node is
                // settled after those it leads to. In "(a)\1b" the reference and what comes before
                // it are marked, and "b" is not.
                reaches[index] = nodes[index].op == Op::kBackReference ||
                                 std::ranges::any_of(next, [&](uint32_t successor) { return reaches[successor]; });
                path.pop_back();
            }
        }
        return reaches;
    }

    /// Gives a slot to each node that a choice tries at many places, unless a back-reference lies ahead of it.
    void AssignMemoSlots() {
        const std::vector<bool> reachesBackReference = FindWhatReachesBackReferences();
        const auto remember = [&](uint32_t index) {
            RegexNode& node = program.nodes[index];
            // A remembered failure holds for a node and a place alone, while one that depends on a
            // back-reference also changes with what the group took. A node reached by several
            // choices keeps its first slot.
            if (!reachesBackReference[index] && node.memoSlot == RegexNode::kNotRemembered)
                node.memoSlot = program.memoSlots++;
        };
        for (uint32_t index = 0; index < program.nodes.size(); ++index) {
            const RegexNode& node = program.nodes[index];
            const bool isChoice = node.op == Op::kBranch || node.op == Op::kRepeat || node.op == Op::kRepeatChar ||
                                  node.op == Op::kLookAround;
            if (!isChoice) continue;
            const std::vector<uint32_t> targets = node.bodies;
            for (const uint32_t body : targets) remember(body);
            // The matcher does not call a branch's `next`: each body runs on through the exit
            // itself.
            if (node.op != Op::kBranch) remember(program.nodes[index].next);
        }
    }

    /// Each round can only raise the figures, from 0, and those of every round hold, so the rounds stop when one
    /// changes nothing.
    void CountLevelsBelow() {
        std::vector<RegexNode>& nodes = program.nodes;
        for (bool isChanged = true; isChanged;) {
            isChanged = false;
            // Backwards, a chain of nodes emitted in turn is settled in one round. A branch is
            // emitted after its alternatives and may need another: in "(a)|(b)" it gets 1 at
            // first, and 3 once both groups have come to 2.
            for (size_t index = nodes.size(); index-- > 0;) {
                const uint32_t levels = LevelsBelow(nodes[index]);
                if (levels <= nodes[index].levelsBelow) continue;
                nodes[index].levelsBelow = levels;
                isChanged = true;
            }
        }
    }

    /// From the figures of the nodes that it leads to. A node that leaves no choice goes on in its caller's call;
    /// the others call again for what follows them, and for their bodies.
    uint32_t LevelsBelow(const RegexNode& node) const {
        const auto below = [&](uint32_t index) { return program.nodes[index].levelsBelow; };
        uint32_t levels = 0;
        switch (node.op) {
            case Op::kEnd: return 0;
            case Op::kOpen:
            case Op::kClose:
            case Op::kRepeatChar: levels = 1 + below(node.next); break;
            case Op::kBranch: {
                uint32_t fewest = kMaxRegexNesting;
                for (const uint32_t body : node.bodies) fewest = std::min(fewest, below(body));
                levels = 1 + fewest;
                break;
            }
            // What must match as well as what follows: a body that looks around without being negated, or one
            // that repeats at least once.
            case Op::kLookAround:
            case Op::kRepeat: {
                const bool needsBody = node.op == Op::kLookAround ? !node.isNegated : node.min > 0;
                // The matcher calls the body and what follows in turn from the same level, so the
                // deeper of the two counts, not their sum.
                levels = 1 + std::max(below(node.next), needsBody ? below(node.bodies.front()) : 0);
                break;
            }
            default: levels = below(node.next);
        }
        // At the cap the matcher fails on the node even from level 0.
        return std::min(levels, kMaxRegexNesting);
    }

    std::string_view pattern;  ///< What is left of it.
    RegexProgram program;
    size_t size = 0;
    int depth = 0;
};

// Kept apart for each thread, and left as it is by a pattern that compiles.
thread_local std::string lastError;

}  // namespace

std::optional<RegexProgram> regcomp(std::string_view pattern, std::string_view flags, std::string* error) {
    try {
        return RegexCompiler(pattern, ParseFlags(flags)).Compile();
    } catch (RegexError& failure) {
        lastError = failure.message;
        if (error) *error = std::move(failure.message);
        return std::nullopt;
    }
}

const std::string& RegexLastError() {
    return lastError;
}

}  // namespace orvak
