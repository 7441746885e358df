/*
 * Checks script objects and the code tree directly, without running scripts. Objects made with a
 * kernel register with it, and clearing the kernel clears them, which is what frees objects that
 * hold each other. QXSValue handles share ownership, so the registered count falls only when the
 * last handle to an object goes.
 */
#include <gtest/gtest.h>

#include "script/kernel/kernel_fixture.h"

namespace orvak::test {
namespace {

TEST(ScriptObject, SetsMembersAndClonesThem) {
    KernelFixture fixture;
    QXSValue object(new QXSObjectData(&fixture.kernel));
    auto& data = *object.As<QXSObjectData>();
    data.SetMember("x", QXSValue::Number(1));
    // Setting a name again replaces its value, so the object ends with two members, not three.
    data.SetMember("x", QXSValue::Number(2));
    data.SetMember("y", QXSValue::String("why"));
    EXPECT_EQ(data.GetVariables().size(), 2u);
    bool found = false;
    EXPECT_EQ(object.GetMember("x", &found).ToNumber(), 2);
    EXPECT_TRUE(found);
    EXPECT_TRUE(object.GetMember("z", &found).IsEmpty());
    EXPECT_FALSE(found);

    // The clone has members of its own but stays with the same kernel: setting x to 3 in it leaves
    // 2 in the original.
    const QXSValue copy = data.Clone();
    copy.As<QXSObjectData>()->SetMember("x", QXSValue::Number(3));
    EXPECT_EQ(object.GetMember("x").ToNumber(), 2);
    EXPECT_EQ(copy.GetMember("y").CStr(), "why");
    EXPECT_EQ(copy.As<QXSObjectData>()->GetKernel(), &fixture.kernel);
    EXPECT_FALSE(object.Equals(copy));
    EXPECT_TRUE(object.Equals(object));
}

TEST(ScriptObject, ClearingTheKernelBreaksCycles) {
    auto* kernel = new QXSKernelData();
    // This handle owns the kernel. The raw pointer beside it is good only until held is reset.
    QXSValue held(kernel);
    QXSValue a(new QXSObjectData(kernel));
    QXSValue b(new QXSObjectData(kernel));
    a.As<QXSObjectData>()->SetMember("other", b);
    b.As<QXSObjectData>()->SetMember("other", a);
    EXPECT_EQ(kernel->RegisteredCount(), 2u);

    b.Reset();
    kernel->Clear();
    // a let go of b, which nothing held any more.
    EXPECT_EQ(kernel->RegisteredCount(), 1u);
    EXPECT_TRUE(a.IsNull());

    QXSValue c(new QXSObjectData(kernel));
    held.Reset();
    // An object outlives its kernel, cleared and on its own.
    EXPECT_EQ(c.As<QXSObjectData>()->GetKernel(), nullptr);
    EXPECT_TRUE(c.IsNull());
    // An object made from one without a kernel has none either.
    EXPECT_TRUE(c.As<QXSObjectData>()->NewObject().As<QXSObjectData>()->GetKernel() == nullptr);
}

TEST(ScriptObject, AWalkGoesOnPastAnObjectDestroyedOnTheWay) {
    KernelFixture fixture;
    QXSValue first(new QXSObjectData(&fixture.kernel));
    QXSValue a(new QXSObjectData(&fixture.kernel));
    QXSValue b(new QXSObjectData(&fixture.kernel));
    QXSValue last(new QXSObjectData(&fixture.kernel));
    // A circle that nothing else holds: clearing b destroys both, b while the walk stands on it.
    a.As<QXSObjectData>()->SetMember("other", b);
    b.As<QXSObjectData>()->SetMember("other", a);
    a.Reset();
    b.Reset();
    // The two handles are gone, yet all four objects are registered, since a and b still hold each
    // other. After the clear only first and last remain; they were made before and after the pair,
    // so finding both cleared shows that the walk reached its end.
    EXPECT_EQ(fixture.kernel.RegisteredCount(), 4u);
    fixture.kernel.Clear();
    EXPECT_EQ(fixture.kernel.RegisteredCount(), 2u);
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(last.IsNull());
}

TEST(ScriptObject, DropsReferencesToClearedObjects) {
    KernelFixture fixture;
    QXSValue holder(new QXSObjectData());
    QXSValue cleared(new QXSObjectData(&fixture.kernel));
    holder.As<QXSObjectData>()->SetMember("gone", cleared);
    holder.As<QXSObjectData>()->SetMember("kept", QXSValue::Number(1));
    // The object is still held by two handles, so it lives on in a cleared state. It is that
    // state, not its destruction, that makes DropClearedRefs let go of it.
    cleared.Data()->Clear();
    holder.As<QXSObjectData>()->DropClearedRefs();
    EXPECT_TRUE(holder.GetMember("gone").IsEmpty());
    EXPECT_EQ(holder.GetMember("kept").ToNumber(), 1);
}

TEST(ScriptCodeTree, FindsAndMakesPaths) {
    QXSCodeTree root;
    QXSValue path;
    path.Append(QXSValue(new QXSPathData('/', "obj")));
    path.Append(QXSValue(new QXSPathData('.', "thing")));
    // With false, FindPath only looks; with true, it makes the nodes that are missing. The
    // repeated search must give the same node, not a second "thing".
    EXPECT_EQ(root.FindPath(path, false), nullptr);
    QXSCodeTree* thing = root.FindPath(path, true);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->Name(), "thing");
    EXPECT_EQ(root.FindPath(path, false), thing);
    // An empty path leads to the node the search starts from.
    EXPECT_EQ(root.FindPath(QXSValue(), false), &root);
    root.AddChild("b");
    root.AddChild("a");
    // ChildAt follows the order of adding (obj, b, a), while ChildrenByName is sorted.
    EXPECT_EQ(root.ChildAt(0)->Name(), "obj");
    EXPECT_EQ(root.ChildAt(2)->Name(), "a");
    EXPECT_EQ(root.ChildAt(3), nullptr);
    EXPECT_EQ(root.ChildrenByName().begin()->first, "a");
}

}  // namespace
}  // namespace orvak::test
