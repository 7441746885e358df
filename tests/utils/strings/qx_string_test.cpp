/*
 * Checks a string class whose copies share one block of text until one of them changes, along with
 * its builder and the block functions. Sharing is seen by comparing the pointers that ToString
 * gives, and separation by comparing the texts after a change. The rest covers null, negative
 * offsets, arguments that lie in the string itself, and use from several threads.
 */
#include "utils/strings/qx_string.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvak {
namespace {

TEST(QXString, NullIsEmptyButSortsBeforeTheEmptyText) {
    const QXString null;
    const QXString empty("");
    EXPECT_TRUE(null.IsEmpty() && empty.IsEmpty());
    EXPECT_TRUE(null != empty && null < empty && null == QXString());
    EXPECT_TRUE(null == '\0' && empty == '\0' && QXString("a") == 'a' && QXString("ab") != 'a');
    EXPECT_TRUE((null + null).IsNull() && null.SpanIncluding("a").IsNull());
    EXPECT_FALSE(null.Left(3).IsNull() || ("" + null).IsNull());
    EXPECT_EQ(null.Find('\0'), QXString::kNotFound);
    // Letters compare as small ones: "_" is 5F, below "a" at 61. Compared as capitals it would
    // come after "A" at 41.
    EXPECT_EQ(QXString("_").CompareNoCase("A"), -1);
}

TEST(QXString, CopiesShareUntilOneChanges) {
    const QXString original("abc");
    // A result equal to the whole text shares its block instead of copying it.
    EXPECT_EQ(original.Left(10).ToString(), original.ToString());
    EXPECT_EQ((original + "").ToString(), original.ToString());

    for (const auto change : std::initializer_list<void (*)(QXString&)>{
             [](QXString& s) { s.GetBuffer()[0] = 'x'; },
             [](QXString& s) { s.SetAt(1, 'x'); },
             [](QXString& s) { s.Replace('a', 'x'); },
             [](QXString& s) { s += "x"; },
             [](QXString& s) { s.MakeUpper(); },
         }) {
        QXString copy = original;
        EXPECT_EQ(copy.ToString(), original.ToString());
        change(copy);
        EXPECT_NE(copy.View(), "abc");
        EXPECT_EQ(original.View(), "abc");
    }
}

TEST(QXString, AcceptsItsOwnTextAsAnArgument) {
    QXString text("abcd");
    // The text becomes "abcdabcd", then "cdabcd". Splicing that over its own second character
    // gives "ccdabcdabcd", and the format adds "<cc>". The old text must stay readable until the
    // new one is complete.
    text += text;
    text = text.ToString() + 2;
    text.Splice(1, 1, text.ToString());
    text.AppendFormat("<%.2s>", text.CStr());
    EXPECT_EQ(text.View(), "ccdabcdabcd<cc>");
}

TEST(QXString, NegativeOffsetsCountFromTheEnd) {
    const QXString text("abcb");
    EXPECT_EQ(text.Mid(-2).View(), "cb");
    EXPECT_EQ(text.Mid(-9).View(), "abcb");
    EXPECT_EQ(text.Mid(1, 100).View(), "bcb");
    EXPECT_EQ(text.Right(3).View(), "bcb");
    EXPECT_EQ(text.Find('b', -1), 3);
    // The zero at the end can be found, at 4, but not when the search starts there.
    EXPECT_EQ(text.Find('\0'), 4);
    EXPECT_EQ(text.Find('\0', 4), QXString::kNotFound);
    // Offsets are in bytes: é takes 0 and 1, C takes 2, so É is found at 3.
    EXPECT_EQ(QXString("éCÉ").FindNoCaseUtf8("é", 2), 3);
    EXPECT_EQ(text.GetAt(-1), '\0');
}

TEST(QXString, ReplacesAndTrims) {
    QXString text("aaaa");
    // Matches do not overlap and replaced text is not searched again, so four letters give two
    // matches here, and two in the next line.
    EXPECT_EQ(text.Replace("aa", "a"), 2);
    EXPECT_EQ(text.Replace("a", "aa"), 2);
    EXPECT_EQ(text.View(), "aaaa");

    text = " \t\1a b\xA0\n";
    text.Trim();
    EXPECT_EQ(text.View(), "a b\xA0");

    text = "é!";
    text.SetAtUtf8(1, 'x');
    EXPECT_EQ(text.View(), "\uFFFDx\uFFFD!");
    text.SetAtUtf8(0, 'y');
    EXPECT_EQ(text.View(), "yx\uFFFD!");
}

TEST(QXString, CopiesMayLiveAndChangeOnOtherThreads) {
    const QXString shared("shared");
    {
        // The threads are joined when this vector goes out of scope, so the check below comes
        // after their last change.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([shared] {
                for (int round = 0; round < 2000; ++round) ASSERT_EQ((QXString(shared) += '!').View(), "shared!");
            });
        }
    }
    EXPECT_EQ(shared.View(), "shared");
}

TEST(QXStringBuilder, GoesOnWithoutTouchingWhatItHandedOut) {
    QXStringBuilder builder;
    for (int i = 0; i < 100; ++i) builder << "ab";
    const QXString first = builder;
    builder.Clear();
    builder.Add('z');
    EXPECT_EQ(first.GetLength(), 200);
    EXPECT_EQ(QXString(builder).View(), "z");
}

TEST(SharedBlock, ResizingLeavesOtherHoldersAloneAndFailsCleanly) {
    auto* first = static_cast<char*>(AllocShared(2));
    first[0] = 'a';
    // The copy is a second hold on the first block, so growing must give a different block and
    // leave the first at 2 bytes.
    void* second = ReallocShared(CopyShared(first), 100);
    EXPECT_EQ(SharedSize(first), 2u);
    EXPECT_EQ(*static_cast<char*>(second), 'a');
    // A refused size leaves the pointer and its block of 100 bytes as they were.
    EXPECT_FALSE(ReallocShared_Safe(&second, size_t{1} << 32));
    EXPECT_EQ(SharedSize(second), 100u);
    EXPECT_TRUE(FreeShared(first) && FreeShared(second));
}

}  // namespace
}  // namespace orvak
