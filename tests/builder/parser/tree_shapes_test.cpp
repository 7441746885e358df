/*
 * Parses short sources and compares the resulting syntax trees with a compact text form. `Show`
 * and `ShowChildren` call each other to write a node and all that is below it. The fixture feeds
 * text straight into the lexer of a project's compilation, so no file is written and no code is
 * generated. The tests cover expressions, statements and declarations in turn, and the last one
 * looks nodes up by path. Each parse uses the same compilation, so a tree must be compared before
 * the next source is parsed.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "builder/diagnostics/diagnostics.h"
#include "builder/driver/compilation.h"
#include "builder/parser/parser.h"
#include "builder/parser/token_stream.h"
#include "builder/syntax/syntax_tree.h"
#include "builder/test_project.h"

namespace orvak::builder {
namespace {

using Case = std::pair<const char*, const char*>;

// Declared ahead because it and `ShowChildren` call each other.
std::string Show(const QXLexer& symbols, const SyntaxNode& node);

// Children before `first` are left out, which lets `ShowBody` skip the parameters of a proc.
std::string ShowChildren(const QXLexer& symbols, const SyntaxNode& node, size_t first = 0) {
    std::string text;
    for (const SyntaxNode* child : node.children.subspan(first)) {
        text += (text.empty() ? "" : " ") + Show(symbols, *child);
    }
    return text;
}

/// `symbol<literal>(children)`. A leaf is its literal alone, and a block or alias has braces.
std::string Show(const QXLexer& symbols, const SyntaxNode& node) {
    // The three kinds of literal need different handling: null has its word, a type path is
    // written from its ids, and the rest goes through `LiteralText`.
    const TypePath* path = node.GetPathLiteral();
    std::string literal = node.literal.Kind() == LiteralKind::kNull ? "null"
                          : path                                    ? PathToText(symbols, path->ids)
                                                                    : LiteralText(symbols, node);
    // A chain that starts from the value of an expression is shortened here, so "<expression>.c.f"
    // is shown as "$.c.f".
    if (literal.starts_with("<expression>")) literal.replace(0, literal.find('>') + 1, "$");
    const std::string children = ShowChildren(symbols, node);
    // An anonymous node with only a literal is shown as that literal. With children they follow in
    // braces, and with neither the result is "{}", which is how an omitted argument appears in the
    // cases below.
    if (node.IsAnonymous())
        return node.children.empty() && node.HasLiteral() ? literal : literal + "{" + children + "}";
    const std::string head = symbols.GetSymbolName(node.symbol) + (node.HasLiteral() ? "<" + literal + ">" : "");
    return node.children.empty() ? head : head + "(" + children + ")";
}

class TreeShapes : public testing::Test {
protected:
    // Expects a parse without any message. The root that it returns belongs to the compilation, so
    // the reference is only good for this source until `Parse` is called again.
    const SyntaxNode& Parse(const std::string& source, ParseMode mode = ParseMode::kEverything) {
        project.output.clear();
        BeginParse(compilation.ParsingState());
        compilation.lexer.PushTextAt(source, 1, kNoFile);
        EXPECT_TRUE(ParseSource(compilation.ParsingState(), mode));
        EXPECT_EQ(project.output, "") << source;
        return compilation.tree.root;
    }

    std::string Shape(const std::string& source, ParseMode mode = ParseMode::kEverything) {
        return ShowChildren(compilation.lexer, Parse(source, mode));
    }

    // The statements become the body of a proc that is the first child of the root. Its own first
    // child holds the parameters, so the output starts at child 1.
    std::string ShowBody(const std::string& statements) {
        return ShowChildren(compilation.lexer, *Parse("f()\n\t" + statements).children[0], 1);
    }

    // The project must stay declared before `compilation`, since members are initialised in this
    // order and the reference is taken from it.
    test::TestProject project;
    Compilation& compilation = project.GetCompilation();
};

TEST_F(TreeShapes, OfExpressions) {
    // Nesting shows how tightly operators bind. In the first case `<` takes `b` and `c` before
    // `<<` does, and `==` comes last. Assignments group to the right and minus to the left. A
    // chain of `+` is kept flat, even past brackets on its left, but `(d + e)` on the right stays
    // a node of its own. In `text()`, empty brackets take the later arguments in turn, so `a`, `x`
    // and `b` end up in the order of their places.
    const Case cases[] = {
        {"a << b < c == d", "==({<<(a {<(b c)})} d)"},
        {"a = b = c - d - e", "=(a {=(b {-({-(c d)} e)})})"},
        {"(a + b) + c + (d + e) + f", "+(a b c {+(d e)} f)"},
        {"f() -1 * 2 + x-0.5", "-({+({-({.call<f>} {*(1 2)})} x)} 0.5)"},
        {"-a ** 2 / b/c", "/({/({**({-(a)} 2)} b)} c)"},
        {"a ? b:c ? (d:e) : f", "?(a b {?(c d:e f)})"},
        {"x in 1 to 5 step 2", "in(x {to(1 5 2)})"},
        {"*p++", ".dereference({.post++(p)})"},
        {"a.b[1].c.f(2)", ". (chain)({.index(a.b 1)} {.call($.c.f 2)})"},
        {"a?.b[1]?[2]", "?:({?.(a {.index($.b 1)})} {.index($ 2)})"},
        {"a?.b += 1", "?.(lhs)(a {+=($.b 1)})"},
        {"a?.b ||= 1", "||=({?.(a $.b)} 1)"},
        {"/obj::name + ::g", "+({::(/obj $::name)} global.g)"},
        {"f(a, , k = 1)", ".call(f {arglist({list(a {} {=(\"k\" 1)})})})"},
        {"list(k = 1, (v) = 2,)", "list({=(\"k\" 1)} {=(v 2)})"},
        {"\"a[x]\\[[]b[f(\"[y]\")]\"", "text(\"a[]\\[[]b[]\" x null {.call(f {text(\"[]\" y)})})"},
        {"text(\"[] [x] []\", a, b)", "text(\"[] [] []\" a x b)"},
        {"pick(prob(20); a, 5; b, c)", "pick({prob(20 a)} {prob(5 b)} c)"},
        {"input(a) as null|anything in L", "input(a {} {} {} 4224 L)"},
        {"locate() in L", "locate({} L)"},
        {"new /obj{name = \"x\"; dir = 1}(a)", "new(/obj{=(name \"x\") =(dir 1)} a)"},
        {"c ? new : new(a)", "?(c {new} {new({} a)})"},
        {"call(o, p)(a)", "call({o p} a)"},
        {"as(mob|obj)", "3"},
    };
    for (const auto& [source, shape] : cases) {
        // The path down the tree is the proc, then its `return` after the parameters, then the
        // returned value. `FollowAlias` is needed because the value may be held behind an alias
        // node.
        const SyntaxNode& root = Parse("f()\n\treturn " + std::string(source));
        EXPECT_EQ(Show(compilation.lexer, root.children[0]->children[1]->children[0]->FollowAlias()), shape) << source;
    }
}

TEST_F(TreeShapes, OfStatements) {
    // Layout decides where an `else` belongs. On a line of its own at the level of the outer `if`
    // it becomes the sibling of that one, while on the same line it goes with the nearest `if(b)`.
    // Loops written with `for` come wrapped in a `_block`, which also holds the var that the loop
    // declares.
    const Case cases[] = {
        {"a()\n\tb()", ".call<a> .call<b>"},
        {"if(a) if(b) x++\n\telse y++", "if(a) {if(b) {.post++(x)}} else(.post++(y))"},
        {"if(a) if(b) return else break", "if(a) {if(b) {return} else(break)}"},
        {"do\n\t\tx++\n\twhile(x)", "do(.post++(x)) while(x)"},
        {"for(; i;) {}", "_block(for({} i {}) {})"},
        {"for(var/obj/o as obj in L) del o", "_block(var(obj(o)) for({in({as(o 2)} L)}) {del(o)})"},
        {"top:\n\t\twhile(1) continue top", "top(while(1) {continue<top>})"},
        {"try throw 1\n\tcatch(var/e)", "try(throw(1)) var(e) catch(e) {}"},
        {"spawn f()", "spawn {.call<f>}"},
        {"set waitfor = 0, src in view()", "set(=(waitfor 0) in(src {view}))"},
        {"var/list/a[2] = b, prob\n\tprob = 1", "var(list(a({.index(2)} {=(b)})) prob) =(prob 1)"},
    };
    for (const auto& [source, shape] : cases) EXPECT_EQ(ShowBody(source), shape) << source;
}

TEST_F(TreeShapes, OfDeclarations) {
    // Types named twice are one node, so `/a/b` appears once with both of its assignments.
    // Repeated vars and procs each keep a node, in the order of the source. The return type
    // `mob|obj` is stored as `/atom/movable`, the closest type above both, and an assignment
    // operator gets its own type and a default result of `src`.
    const Case cases[] = {
        {"/a/b\n/a/b/n = 1\n/a/b/n = X/2", "a(b(=(n 1) =(n {/(X 2)})))"},
        {"/a/var/b\n/a/var/b/c", "a(var(b) var(b(c)))"},
        {"/a/f()\n/a/f()", "a(f(var(.arg)) f(var(.arg)))"},
        {"proc\n\tf(obj/o = 1 as obj in L, var/b[]) as mob|obj",
         "proc(f(var(.arg(obj(o({in(L) as(2) =(1)})) list(b))) .return_type</atom/movable>))"},
        {"/proc/f() as /obj/item {return}", "proc(f(var(.arg) .return_type</obj/item> return))"},
        {"/a/proc/operator+=(b)", "a(proc(operator+=(var(.arg(b)) .return_type</a> =(. src))))"},
    };
    for (const auto& [source, shape] : cases) EXPECT_EQ(Shape(source), shape) << source;
    // In this mode the parameters are kept and the body is dropped, so `b` does not appear.
    EXPECT_EQ(Shape("/proc/f(a)\n\tvar/b = a", ParseMode::kDeclarationsOnly), "proc(f(var(.arg(a))))");
}

TEST_F(TreeShapes, AreReachedByPaths) {
    // The children of `/a` are `b`, `d` and two nodes for `f`, with the indexes 0 to 3. Only the
    // second `f` has the label.
    const SyntaxNode& root = Parse("/a/b/c\n/a/d\n/a/f()\n/a/f()\n\tlabel");
    SyntaxTree& tree = compilation.tree;
    const SyntaxNode& c = *ResolveTypePath(tree, root, ParsePathText(compilation.ParsingState(), "/a/b/c"));
    // All paths are resolved from `/a/b/c`. A leading dot searches upwards and finds `/a/d`, `/:c`
    // searches below the root, and the number in `/a/1` is the index of a child, counted from 0. A
    // bare `d` finds nothing, shown as an empty target.
    const Case cases[] = {
        {".d", "/a/d"}, {"..", "/a/b"}, {"/:c", "/a/b/c"}, {"/a/1", "/a/d"}, {"/a/f/label", "/a/f/label"}, {"d", ""}};
    for (const auto& [path, target] : cases) {
        const SyntaxNode* found = ResolveTypePath(tree, c, ParsePathText(compilation.ParsingState(), path));
        EXPECT_EQ(found ? GetPathString(compilation.lexer, *found) : "", target) << path;
    }
    // The name `f` fits two nodes, so the path made for the second one uses its index, 3, instead.
    // Resolving that path must lead back to the very same node.
    const SyntaxNode& second = *root.children[0]->children.back();
    EXPECT_EQ(PathToText(compilation.lexer, tree.GetPathIds(second).ids), "/a/3");
    EXPECT_EQ(ResolveTypePath(tree, root, tree.GetPathIds(second)), &second);
}

}  // namespace
}  // namespace orvak::builder
