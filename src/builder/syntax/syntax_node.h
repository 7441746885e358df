#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <ranges>
#include <span>
#include <string>
#include <string_view>

#include "builder/syntax/source_position.h"
#include "builder/syntax/type_path.h"
#include "builder/syntax/value_kind.h"
#include "lexer/symbol.h"
#include "platform/memory/handle_space.h"
#include "utils/containers/flags.h"

// The shapes of the tree. Types, vars, procs and the statements of proc bodies are all nodes of one tree. Below,
// `name(a, b)` is a node with that symbol and those children, `_` a node without symbol, and `<x>` a literal.
//
// An operand is one of:
//   leaf       _<literal>            A number, text, file or path. A var and a type are both path literals.
//   alias      _(operator)           The only child is always an operator: never a leaf or another alias.
//   empty      _                     An omitted argument: no literal and no children.
//   group      _(a, b, ...)          `(a, b)`, as in `call(a, b)(...)`. Parentheses around one operand leave no trace.
//   modified   _<path>(=(name, value), ...)   `/obj{name = value}`.
//
// Every child of an operator is an operand. Only calls without arguments, `break`, `continue`, `goto` and
// `.return_type` have both a symbol and a literal.
//   a + b + c          +(a, b, c)            Only + * & | ^ && || are flattened, and only on their left.
//   a - b - c, -a      -(_(-(a, b)), c), -(a)
//   a = b = c          =(a, _(=(b, c)))      Assignments have exactly two operands.
//   a ? b : c          ?(a, b, c)
//   a to b step c      to(a, b, c)
//   a as mob|obj       as(a, _<3>)           The filter has become the number of its `InputType` flags.
//   a[i]               .index(a, i)
//   f(), a.b.f()       .call<f>, .call<a.b.f>
//   f(a, b)            .call(_<f>, a, b)     `..(a)` calls the path `..`, and `.(a)` the path `.`.
//   f(a, k = b)        .call(_<f>, _(arglist(_(list(a, _(=(_<"k">, b)))))))    The same for built-ins but `list`.
//   abs(a)             abs(a)                So too `initial(a)`, `issaved(a)` and every other built-in.
//   "x[a]y[b]"         text(_<"x[]y[]">, a, b)      So too `text("x[]y[]", a, b)`.
//   pick(w; a, b)      pick(_(prob(w, a)), b)
//   input(a) as t in l input(a, _, _, _, _<t>, l)
//   locate(t) in l     locate(t, l)
//   new T(a), new(a)   new(T, a), new(_, a)  A bare `new` has no children.
//   call(o, p)(a)      call(_(o, p), a)      `call(p)(a)` is call(p, a). The same for `call_ext`.
//   f().b.c            . (chain)(_(.call<f>), _<$loc.b.c>)      `a.b.c` alone is one path, and `a:b` too.
//   a?.b[i]            ?.(a, _(.index(_<$loc.b>, i)))
//   a?[i]              ?:(a, _(.index(_<$loc>, i)))
//   a?.b += c          ?.(lhs)(a, _(+=(_<$loc.b>, c)))          Also for ++ -- & *, but not for := ||= &&=.
//   T::b, ::b          ::(T, _<$loc::b>), _<global.b>
//   return a, del a    return(a), del(a), throw(a)
//   break label        break<label>
//   __TYPE__           __TYPE__
//
// The statements of a block are its children, and an operator stands there without an alias. A block is `_(...)`.
//   if(c) s else t     if(c), _(s), else(t)  As siblings. A case of a switch is if(a, _(to(b, c)), ...).
//   while(c) s         while(c), _(s)        So too `switch`, `prob`, `spawn` and `rand`.
//   do s while(c)      do(s), while(c)
//   for(var/i in l) s  _block(var(i), for(_(in(i, l))), _(s))   `for` has one operand or, padded, three and more.
//   try s catch(var/e) t    try(s), var(e), catch(e), _(t)
//   set a = b          set(=(a, b))
//   label: s           label(s)
//
// Declarations:
//   var/obj/a[n] = v as t in l    var(obj(a(_(.index(n)), _(=(v)), _(as(_<t>)), _(in(l)))))
//   proc/f(obj/a = v as t in l, b[]) as r
//                      proc(f(var(.arg(obj(a(_(in(l), as(_<t>), =(v)))), list(b))), .return_type<r>, statements...))
//   name = v           =(name, v)            In a type, whose other children are `var`, `proc` and `verb` blocks,
//                                            overrides (a proc without `proc`), subtypes and the parent links.
// A type may have any number of `var` blocks, and the nodes between `var` and a name are never shared by two lines.

namespace orvak::builder {

/// A text that the tree keeps: its length, then its characters and a NUL. Aligned to 8, so that a `Literal` can hold
/// its address beside the kind.
struct alignas(8) KeptText {
    uint32_t length = 0;

    const char* Characters() const { return reinterpret_cast<const char*>(this + 1); }
    std::string_view View() const { return {Characters(), length}; }
};

/// A 32-bit word that may lie on any byte, so that a record of a word and a kind takes five bytes. It is read and
/// written only by value: no reference ever binds to a word out of line.
class LooseWord {
public:
    LooseWord() = default;
    LooseWord(uint32_t value) { std::memcpy(bytes, &value, sizeof value); }
    operator uint32_t() const {
        uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

private:
    unsigned char bytes[4] = {};
};

enum class LiteralKind : uint8_t {
    kNone,
    kNumber,
    kText,  ///< From double quotes; its escapes are still to be converted.
    kFile,
    kPath,
    kRawText,
    kNull,  ///< Fills a gap among the arguments of a text; stands for `null`.
};

/// What the source wrote at a node, in five bytes: the kind, and the bits of a number or the handle of a text or path.
/// Texts and paths belong to the tree, and so lie in the space of handles.
class Literal {
public:
    LiteralKind Kind() const { return kind; }

    /// 0 unless the kind is `kNumber`.
    float Number() const { return kind == LiteralKind::kNumber ? std::bit_cast<float>(uint32_t{word}) : 0; }

    /// Null unless the kind is `kPath`.
    const TypePath* Path() const { return kind == LiteralKind::kPath ? Address<TypePath>() : nullptr; }

    /// Empty unless the literal is a text or a file.
    std::string_view Text() const { return HasText() ? Address<KeptText>()->View() : std::string_view(); }

    void SetNumber(float number) { Set(LiteralKind::kNumber, std::bit_cast<uint32_t>(number)); }
    /// `path` comes from the tree's `PathTable`.
    void SetPath(const TypePath& path) { Set(LiteralKind::kPath, platform::HandleSpace::ToHandle(&path)); }
    /// `kept` comes from `SyntaxTree::KeepText`.
    void SetText(LiteralKind textKind, const KeptText& kept) { Set(textKind, platform::HandleSpace::ToHandle(&kept)); }
    void SetNull() { Set(LiteralKind::kNull, 0); }

private:
    bool HasText() const {
        return kind == LiteralKind::kText || kind == LiteralKind::kFile || kind == LiteralKind::kRawText;
    }

    template <typename Pointee>
    const Pointee* Address() const {
        return static_cast<const Pointee*>(platform::HandleSpace::FromNonNullHandle(word));
    }
    void Set(LiteralKind newKind, uint32_t newWord) {
        kind = newKind;
        word = newWord;
    }

    LooseWord word;
    LiteralKind kind = LiteralKind::kNone;
};

static_assert(sizeof(Literal) == 5);

/// What the definitions pass has made of a node.
struct ValueCell {
    LooseWord word;
    ValueKind kind = ValueKind::kNone;
};

enum class NodeFlag : uint16_t {
    kResolved = 0x1,         ///< The cell is final, and other nodes may use it.
    kFinished = 0x2,         ///< The node's own step of the definitions pass is done.
    kSubtreeResolved = 0x4,  ///< For the definitions pass, which skips what it knows to be done.
    kSubtreeFinished = 0x8,
    kReportedError = 0x10,
    kReportedWarning = 0x20,
    kHasVarBlock = 0x40,  ///< Among its children; kept by `SyntaxTree::Append`, as are the next two.
    kHasProcBlock = 0x80,
    kHasParentLink = 0x100,
};

struct SyntaxNode;

/// A pointer to a node of a tree, held in the 32 bits of a handle into the space that trees take their memory from.
/// Reads like a `SyntaxNode*`.
class NodeLink {
public:
    NodeLink() = default;
    NodeLink(SyntaxNode* node) : handle(platform::HandleSpace::ToHandle(node)) {}

    operator SyntaxNode*() const { return Get(); }
    SyntaxNode* operator->() const { return Get(); }
    SyntaxNode& operator*() const { return *Get(); }
    SyntaxNode* Get() const { return static_cast<SyntaxNode*>(platform::HandleSpace::FromHandle(handle)); }
    /// For a link that is known to be set, as every link of a child array is.
    SyntaxNode* GetSet() const { return static_cast<SyntaxNode*>(platform::HandleSpace::FromNonNullHandle(handle)); }

private:
    uint32_t handle = 0;
};

/// Walks an array of links and yields the nodes themselves.
class ChildIterator {
public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = SyntaxNode*;
    using difference_type = std::ptrdiff_t;
    using reference = SyntaxNode*;
    using pointer = void;

    ChildIterator() = default;
    explicit ChildIterator(const NodeLink* at) : link(at) {}

    SyntaxNode* operator*() const { return link->GetSet(); }
    SyntaxNode* operator[](difference_type offset) const { return link[offset].GetSet(); }
    ChildIterator& operator++() { return ++link, *this; }
    ChildIterator operator++(int) { return ChildIterator(link++); }
    ChildIterator& operator--() { return --link, *this; }
    ChildIterator operator--(int) { return ChildIterator(link--); }
    ChildIterator& operator+=(difference_type offset) { return link += offset, *this; }
    ChildIterator& operator-=(difference_type offset) { return link -= offset, *this; }
    friend ChildIterator operator+(ChildIterator at, difference_type offset) { return at += offset; }
    friend ChildIterator operator+(difference_type offset, ChildIterator at) { return at += offset; }
    friend ChildIterator operator-(ChildIterator at, difference_type offset) { return at -= offset; }
    friend difference_type operator-(ChildIterator end, ChildIterator start) { return end.link - start.link; }
    friend bool operator==(ChildIterator, ChildIterator) = default;
    friend auto operator<=>(ChildIterator, ChildIterator) = default;

private:
    const NodeLink* link = nullptr;
};

/// The children of a node, in an array that the tree owns and that has room for `Capacity()`, a power of two. Each
/// child is held as a `NodeLink` in 4 bytes. Reads like a span of node pointers; only the tree changes it.
class ChildList {
public:
    using value_type = SyntaxNode*;
    using iterator = ChildIterator;
    using const_iterator = iterator;
    using Range = std::ranges::subrange<ChildIterator>;

    /// No node has more children than this, which a child's `index` can count.
    static constexpr size_t kMostChildren = (size_t{1} << 22) - 1;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    size_t Capacity() const { return items ? size_t{1} << capacityShift : 0; }
    SyntaxNode* operator[](size_t at) const { return data()[at].GetSet(); }
    SyntaxNode* front() const { return data()[0].GetSet(); }
    SyntaxNode* back() const { return data()[count - 1].GetSet(); }
    /// Only to be read when the list is not empty.
    NodeLink* data() const { return static_cast<NodeLink*>(platform::HandleSpace::FromNonNullHandle(items)); }
    iterator begin() const { return ChildIterator(data()); }
    iterator end() const { return ChildIterator(data() + count); }
    std::reverse_iterator<iterator> rbegin() const { return std::reverse_iterator(end()); }
    std::reverse_iterator<iterator> rend() const { return std::reverse_iterator(begin()); }

    Range first(size_t length) const { return {begin(), begin() + static_cast<std::ptrdiff_t>(length)}; }
    Range subspan(size_t offset) const { return {begin() + static_cast<std::ptrdiff_t>(offset), end()}; }

private:
    friend class SyntaxTree;

    uint32_t items = 0;  ///< A handle.
    uint32_t count : 27 = 0;
    uint32_t capacityShift : 5 = 0;
};

/// A node of the object tree. It lives as long as the `SyntaxTree` that made it, and is never moved or removed. A node
/// on the stack serves as a temporary operand, as long as it is given no children: only a node that lies in the tree's
/// memory can be a parent. What needs the tree's indexes or memory, as adding and finding children and following
/// paths, is the tree's to do. Aligned as a handle needs.
struct alignas(platform::HandleSpace::kUnit) SyntaxNode {
    Symbol symbol = Symbol::kNone;  ///< Its name, or the operator or keyword that it is.
    mutable Flags<NodeFlag> flags;
    Literal literal;
    ValueCell cell;
    NodeLink parent;
    ChildList children;
    uint32_t index : 22 = 0;  ///< Among its parent's children.
    uint32_t depth : 10 = 0;  ///< The number of its ancestors, up to `kDeepest`.
    NodePosition position;

    /// Deeper nodes count as this deep; the parser stops long before.
    static constexpr uint32_t kDeepest = (uint32_t{1} << 10) - 1;

    bool Is(Symbol wanted) const { return symbol == wanted; }
    bool IsAnonymous() const { return symbol == Symbol::kNone; }
    bool IsRoot() const { return parent == nullptr; }
    bool HasLiteral() const { return literal.Kind() != LiteralKind::kNone; }
    bool IsEmpty() const { return IsAnonymous() && !HasLiteral() && children.empty(); }
    bool IsAlias() const { return IsAnonymous() && !HasLiteral() && children.size() == 1; }
    bool IsProcBlock() const { return symbol == Symbol::kProc || symbol == Symbol::kVerb; }
    bool IsResolved() const { return flags.Has(NodeFlag::kResolved); }
    bool IsFinished() const { return flags.Has(NodeFlag::kFinished); }

    /// Whether an error at this node would be dropped.
    bool IsSilenced() const { return position.line == 0 || flags.Has(NodeFlag::kReportedError); }

    /// Null unless the literal is a path.
    const TypePath* GetPathLiteral() const { return literal.Path(); }

    /// What an alias stands for; any other node itself.
    SyntaxNode& FollowAlias() const {
        const SyntaxNode* node = this;
        while (node->IsAlias()) node = node->children[0];
        return const_cast<SyntaxNode&>(*node);
    }

    bool IsProcDefinition() const {
        if (children.empty() || !children[0]->Is(Symbol::kVar)) return false;
        return !children[0]->children.empty() && children[0]->children[0]->Is(Symbol::kArg);
    }

    /// These make the node unresolved again. A text literal is set by the tree, which keeps the text.
    void SetPathLiteral(const TypePath& path);
    void SetNumberLiteral(float number);
    void ClearDefined();

    /// The node itself or its nearest ancestor with the symbol; null when there is none.
    SyntaxNode* FindAncestorWithSymbol(Symbol wanted) const;

    /// Whether `other` lies anywhere below this node.
    bool IsInSubtree(const SyntaxNode& other) const;

    /// The type in whose body the node stands; the root when there is none.
    SyntaxNode& GetEnclosingType() const;
};

// A large project has millions of nodes, so each byte here counts.
static_assert(sizeof(SyntaxNode) <= 40 && alignof(SyntaxNode) == platform::HandleSpace::kUnit);

/// For a node whose path starts with `$loc`: the member operator to whose right it stands.
const SyntaxNode* FindMemberOperator(const SyntaxNode& member);

/// For such a node: the leaf, call or other operator that yields the value to its left.
const SyntaxNode* FindLeftValue(const SyntaxNode& member);

/// Moves the node and all below it to the position.
void SetLocationTree(SyntaxNode& node, SourcePosition position);

/// "/mob/proc/Attack", in the names of the lexer's symbols; "/" for the root. A node that has no name of its own stands
/// by its index.
std::string GetPathString(const QXLexer& symbols, const SyntaxNode& node);

/// The literal as an error message shows it; empty when there is none.
std::string LiteralText(const QXLexer& symbols, const SyntaxNode& node);

}  // namespace orvak::builder
