/*
 * Checks QXSValue by itself, without a kernel: arithmetic across types, null and equality,
 * printing, and paths. Handles may share one value, so the operations must build new results
 * instead of changing their operands, and several tests look at the operands again afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "script/kernel/script_value.h"

namespace orvak::test {
namespace {

// Joins paths of one component each; a '\0' separator prints as nothing, so "a" can begin a path
// without a slash.
QXSValue Path(std::initializer_list<std::pair<char, const char*>> components) {
    QXSValue path;
    for (const auto& [separator, name] : components) path.Append(QXSValue(new QXSPathData(separator, name)));
    return path;
}

TEST(ScriptValue, ArithmeticNeverChangesASharedValue) {
    const QXSValue one = QXSValue::Number(1);
    // Both handles now stand for the same value, so a sum written in place would show through this
    // one.
    const QXSValue other = one;
    const QXSValue three = QXSValue::Add(one, QXSValue::Number(2));
    EXPECT_EQ(three.ToNumber(), 3);
    EXPECT_EQ(other.ToNumber(), 1);

    // The left operand decides: a number takes the number that the text begins with, 1 + 2.5,
    // while a text has the number appended. Subtracting from a text leaves it as it was.
    EXPECT_EQ(QXSValue::Add(QXSValue::Number(1), QXSValue::String("2.5x")).ToNumber(), 3.5);
    EXPECT_EQ(QXSValue::Add(QXSValue::String("n="), QXSValue::Number(0.1)).CStr(), "n=0.1");
    EXPECT_EQ(QXSValue::Add(QXSValue(), QXSValue::Number(4)).ToNumber(), 4);
    // Nothing less a number is its negative.
    EXPECT_EQ(QXSValue::Subtract(QXSValue(), QXSValue::Number(4)).ToNumber(), -4);
    // Unlike in a sum, a null operand makes a product or quotient null.
    EXPECT_TRUE(QXSValue::Multiply(QXSValue::Number(2), QXSValue()).IsEmpty());
    EXPECT_TRUE(QXSValue::Divide(QXSValue(), QXSValue::Number(2)).IsEmpty());
    EXPECT_TRUE(std::isinf(QXSValue::Divide(QXSValue::Number(1), QXSValue::Number(0)).ToNumber()));
    EXPECT_EQ(QXSValue::Negated(QXSValue::Number(5)).ToNumber(), -5);
    EXPECT_EQ(QXSValue::Subtract(QXSValue::String("ab"), QXSValue::Number(1)).CStr(), "ab");
}

TEST(ScriptValue, TellsNullFalseAndEqual) {
    EXPECT_TRUE(QXSValue::NullString().IsNull());
    EXPECT_TRUE(QXSValue::NullString().IsFalse());
    EXPECT_FALSE(QXSValue::String("").IsNull());
    EXPECT_TRUE(QXSValue::String("").IsFalse());
    EXPECT_TRUE(QXSValue::Number(0).IsFalse());
    EXPECT_FALSE(Path({{'/', "a"}}).IsFalse());

    EXPECT_FALSE(QXSValue::Number(1).Equals(QXSValue::String("1")));
    EXPECT_TRUE(QXSValue().Equals(QXSValue()));
    EXPECT_TRUE(QXSValue().Equals(QXSValue::NullString()));
    EXPECT_TRUE(QXSValue::String("x").Equals(QXSValue::String("x")));
    EXPECT_TRUE(Path({{'/', "a"}, {'/', "b"}}).Equals(Path({{'/', "a"}, {'/', "b"}})));
    // The separators count for equality here, but ComparePaths below ignores them and finds /a and
    // .a equal in order.
    EXPECT_FALSE(Path({{'/', "a"}, {'/', "b"}}).Equals(Path({{'/', "a"}, {'.', "b"}})));
    EXPECT_FALSE(Path({{'/', "a"}}).Equals(Path({{'/', "a"}, {'/', "b"}})));
}

TEST(ScriptValue, PrintsAsTheDefinitionTextWritesIt) {
    const std::pair<QXSValue, const char*> cases[] = {
        {QXSValue(), "null"},
        {QXSValue::Number(2.5), "2.5"},
        {QXSValue::Number(1234567), "1.23457e+06"},
        {QXSValue::Number(0.0001), "0.0001"},
        {QXSValue::Number(100), "100"},
        {QXSValue::String("say \"hi\""), R"("say \"hi\"")"},
        {QXSValue::NullString(), R"("")"},
        {Path({{'/', "a"}, {'/', "b"}}), "/a/b"},
        {Path({{'\0', "a"}, {'.', "b c"}, {':', "1st"}, {'/', "x\ny"}}), "a.b\\ c:\\1st/x\\ny"},
    };
    // Numbers keep six significant digits, so 1234567 loses its last one. In path names a space or
    // a leading digit gets a backslash, so that the text can be read back as one name.
    for (const auto& [value, printed] : cases) EXPECT_EQ(value.Printed(), printed);
    EXPECT_EQ(Path({{'/', "a"}, {'/', "b"}}).ToString().CStr(), "/a/b");
}

TEST(ScriptValue, PathsShareNoComponents) {
    const QXSValue a = Path({{'/', "a"}});
    const QXSValue ab = QXSValue::Add(a, Path({{'/', "b"}}));
    QXSValue abc = QXSValue::Add(ab, Path({{'/', "c"}}));
    EXPECT_EQ(a.Printed(), "/a");
    EXPECT_EQ(ab.Printed(), "/a/b");
    EXPECT_EQ(abc.Printed(), "/a/b/c");

    // A path added to itself gains a copy, not a circle.
    QXSValue twice = a;
    twice.Append(a);
    // Appending a path to itself doubles it: two components become four. Following the live chain
    // while adding to it would never reach an end.
    twice.Append(twice);
    EXPECT_EQ(twice.Printed(), "/a/a/a/a");
    EXPECT_EQ(a.Printed(), "/a");

    // A value that is no path sorts before any path, and a path before its own extensions.
    EXPECT_LT(QXSPathData::ComparePaths(QXSValue::Number(1), a), 0);
    EXPECT_LT(QXSPathData::ComparePaths(a, ab), 0);
    EXPECT_GT(QXSPathData::ComparePaths(Path({{'/', "b"}}), ab), 0);
    EXPECT_EQ(QXSPathData::ComparePaths(Path({{'.', "a"}}), a), 0);
}

TEST(ScriptValue, AVeryLongPathIsLetGoWithoutRecursion) {
    QXSValue path = Path({{'/', "a"}});
    // Seventeen doublings give 131072 components of two characters each, hence 2 << 17. Freeing
    // them one inside the other would take a stack frame for each.
    for (int i = 0; i < 17; ++i) path = QXSValue::Add(path, path);
    EXPECT_EQ(path.ToString().CStr().size(), 2u << 17);
}

}  // namespace
}  // namespace orvak::test
