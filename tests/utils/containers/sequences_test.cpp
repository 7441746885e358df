/*
 * Exercises the array-like containers, the arena and the packed id set at the points where their
 * storage moves, fills up or runs out. Some tests hand a container its own elements, others
 * compare it with a standard container or with pointers noted earlier. The last test makes
 * allocations fail and checks what each family does then: some end up empty, others refuse the
 * change and keep their contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/allocation_faults.h"
#include "support/debug_recorder.h"
#include "utils/containers/hash_table.h"
#include "utils/containers/qx_array.h"
#include "utils/containers/small_array.h"
#include "utils/containers/stores/arena.h"
#include "utils/containers/stores/packed_ids.h"
#include "utils/containers/stores/stable_array.h"
#include "utils/strings/small_text_array.h"

namespace orvak {
namespace {

TEST(SmallArray, KeepsItsOwnElementsAcrossGrowthAndCopies) {
    SmallTextArray texts;
    texts.AddTextUnique("a text too long to be stored inside a string");
    // This differs from the first text only in case, so it is not added and the count stays 1.
    texts.AddTextUnique("A TEXT too long to be stored inside a string");
    while (texts.Count() < 40) texts.Push(texts[0]);
    texts.InsertAt(1, "x");
    // The array is its own source here, so growing must not lose the elements still to be copied:
    // 41 become 82.
    EXPECT_TRUE(texts.AppendAll(texts));

    SmallTextArray copy = texts;
    copy.RemoveText("x");
    // The two "x" stood at 1 and 42. RemoveText took only the first, which moved the other down to
    // 41.
    EXPECT_EQ(copy.FindLast([](const std::string& text) { return text == "x"; }), 41);
    // The comparison uses the element in texts, because those in copy shift while matches are
    // being removed.
    copy.RemoveMatching([&](const std::string& text) { return text == texts[0]; });
    EXPECT_EQ(copy.Count(), 1u);
    EXPECT_EQ(texts.Count(), 82u);
}

TEST(SmallArray, RefusesToOutgrowASixteenBitCount) {
    SmallArray<uint8_t> bytes;
    while (bytes.Push(1)) {
    }
    EXPECT_EQ(bytes.Count(), kSmallArrayLimit);
    // A refused insert must not have shifted anything, so the first element is still 1.
    EXPECT_FALSE(bytes.InsertAt(0, 2));
    EXPECT_EQ(bytes[0], 1);
}

TEST(SmallArray, MovesARangeAndClosesTheGap) {
    // The target is the index where the range starts in the result: moving "ab" to 3 gives "cde",
    // "ab", "f". The count is cut to what fits behind the target, so 9 becomes 5 in the third case
    // and 1 becomes 0 in the last.
    const struct {
        size_t to, from, count;
        std::string_view result;
    } cases[] = {{0, 3, 2, "deabcf"}, {3, 0, 2, "cdeabf"}, {1, 0, 9, "fabcde"}, {6, 0, 1, "abcdef"}};
    for (const auto& [to, from, count, result] : cases) {
        PtrArray<char> letters;
        letters.Assign(std::string_view("abcdef"));
        letters.MoveRange(to, from, count);
        EXPECT_EQ(std::string_view(letters.begin(), letters.end()), result);
    }
}

TEST(StableArray, KeepsEachElementInPlaceAsItGrowsAndShrinks) {
    constexpr size_t kBlock = 4;
    StableArray<std::string, 2> array;
    std::vector<const std::string*> places;
    // Notes each address while the array is still growing, so the loop below can show that later
    // additions did not move earlier elements.
    for (size_t n = 0; n < 3 * kBlock + 1; ++n) places.push_back(&array.emplace_back(std::to_string(n)));
    ASSERT_EQ(array.size(), 3 * kBlock + 1);
    for (size_t n = 0; n < array.size(); ++n) {
        EXPECT_EQ(&array[n], places[n]) << n;
        EXPECT_EQ(array[n], std::to_string(n));
    }
    EXPECT_TRUE(std::ranges::equal(array, places, {}, {}, [](const std::string* place) { return *place; }));

    // What a shrink drops comes back as a default element, in block and beyond it.
    array.resize(kBlock - 1);
    // The array has gone from 13 elements to 3 and now to 10. Elements 3 to 9 held their own
    // numbers before and must come back empty, while element 2 keeps its value and its address.
    array.resize(2 * kBlock + 2);
    EXPECT_EQ(array[kBlock - 2], std::to_string(kBlock - 2));
    EXPECT_EQ(&array[kBlock - 2], places[kBlock - 2]);
    for (size_t n = kBlock - 1; n < array.size(); ++n) EXPECT_EQ(array[n], "") << n;
    array.resize(5 * kBlock);
    EXPECT_EQ(array[5 * kBlock - 1], "");

    array.clear();
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.push_back("again"), "again");
    EXPECT_EQ(array.size(), 1u);
}

TEST(QXArray, RefusesAnIndexBeyondItsEnd) {
    QXArray<int> numbers = {1, 2, 1};
    // Index 3 is the end and still allowed, even with an element of the array as the value: {1, 2,
    // 1, 2}. RemoveValue then takes out only the first 1.
    EXPECT_TRUE(numbers.InsertAt(3, numbers[1]) && numbers.RemoveValue(1));
    EXPECT_FALSE(numbers.InsertAt(4, 0));
    // A capacity below the count drops elements from the end, so {2, 1, 2} becomes {2, 1}.
    numbers.SetCapacity(2);
    EXPECT_TRUE(std::ranges::equal(numbers, std::array{2, 1}));
}

TEST(Arena, ReleasesOnlyTheNewestAllocation) {
    Arena arena;
    char* older = arena.StrDup("older");
    void* newer = arena.Alloc(3);
    EXPECT_EQ(newer, older + Arena::kAlignment);
    // This is not the newest allocation, so its space is not given back, and the text is still
    // whole at the end.
    arena.Free(older, 6);
    test::DebugRecorder bugs;
    // This range ends where the newest allocation does but starts before the first one, so it is
    // reported and nothing is released.
    arena.Free(older - Arena::kAlignment, 3 * Arena::kAlignment);
    EXPECT_EQ(bugs.Take(), "BUG: Failed to deallocate heap block.\n");

    void* large = arena.Alloc(100'000);
    std::memset(large, 1, 100'000);
    // Freeing runs from newest to oldest; only then can the next allocation get the address of
    // newer again.
    arena.Free(large, 100'000);
    arena.Free(newer, 3);
    EXPECT_EQ(arena.Alloc(8), newer);
    EXPECT_STREQ(older, "older");
}

TEST(PackedIDs, RandomOperationsAgreeWithTheStandardSet) {
    // The second base makes the highest id exactly UINT32_MAX, where the id after it would wrap to
    // 0.
    for (const uint32_t base : {0u, UINT32_MAX - 199}) {
        std::mt19937 random(3);
        PackedIDs ids;
        std::set<uint32_t> reference;
        for (int step = 0; step < 20'000; ++step) {
            const uint32_t id = base + random() % 200;
            // Phases of 2,500 steps alternate between adding almost all the time and only
            // removing, so the set of 200 ids is driven towards full and towards empty.
            const bool filling = step / 2500 % 2 == 0;
            ASSERT_EQ(ids.Contains(id), reference.contains(id));
            if (filling && random() % 100 != 0) {
                ASSERT_EQ(ids.Add(id), reference.insert(id).second);
            } else {
                ASSERT_EQ(ids.Remove(id), reference.erase(id) == 1);
            }
        }
    }
}

TEST(PackedIDs, ADenseRangeIsOneBlock) {
    PackedIDs ids;
    // The test comes before the decrement, so the body sees 95 down to 0 and the unsigned counter
    // still stops. Each id lands just below the one before, and the result must still be one
    // block.
    for (uint32_t id = 96; id-- > 0;) ids.Add(id);
    ASSERT_EQ(ids.Blocks().size(), 1u);
    EXPECT_EQ(ids.Blocks()[0].Size(), 96u);
    ids.Remove(40);
    EXPECT_EQ(ids.Blocks().size(), 3u);
}

TEST(Containers, AnswerALackOfMemoryAsTheirFamilyDoes) {
    if (!test::FailingAllocation::kAvailable) GTEST_SKIP() << "allocations cannot be made to fail in this build";
    test::DebugRecorder bugs;
    // The inline arrays report it and are left empty.
    SmallArray<int> small;
    // These fill the capacity, so the next push has to allocate.
    for (int i = 0; i < 32; ++i) small.Push(i);
    {
        // The inner scope ends the fault before the checks that follow, which may allocate
        // themselves.
        const test::FailingAllocation failing;
        EXPECT_EQ(small.Push(32), nullptr);
        EXPECT_TRUE(failing.Happened());
    }
    EXPECT_EQ(bugs.Take(), "BUG: Out of memory!\n");
    EXPECT_TRUE(small.IsEmpty());
    ASSERT_NE(small.Push(7), nullptr);
    EXPECT_EQ(small[0], 7);

    // The others say no and keep what they hold.
    QXArray<int> array{1, 2, 3, 4};
    {
        const test::FailingAllocation failing;
        EXPECT_FALSE(array.Add(5));
    }
    {
        const test::FailingAllocation failing;
        EXPECT_FALSE(array.SetCapacity(100));
    }
    EXPECT_EQ(std::vector(array.begin(), array.end()), (std::vector{1, 2, 3, 4}));
    EXPECT_TRUE(array.Add(5) && array.InsertAt(0, 0));

    // Sooner or later a bucket has to grow.
    HashTable<uint32_t, int> table(2, 0);
    uint32_t stored = 0;
    for (; stored < 6; ++stored) table.Set(stored, 1);
    // Each attempt gets its own fault, which matters only when that Set allocates. The first
    // refusal ends the loop, with stored as the key that did not get in.
    while (stored < 64) {
        const test::FailingAllocation failing;
        if (!table.Set(stored, 1)) break;
        ++stored;
    }
    EXPECT_LT(stored, 64u);
    EXPECT_EQ(table.Count(), stored);
    EXPECT_EQ(table.Find(stored), nullptr);
    {
        const test::FailingAllocation failing(2);
        table.Rehash(64);
    }
    // A rehash that fails midway must leave the old buckets and every entry in place.
    EXPECT_EQ(table.BucketCount(), 2u);
    for (uint32_t key = 0; key < stored; ++key) EXPECT_EQ(table.FindOr(key), 1);
    EXPECT_TRUE(table.Set(stored, 1));

    // A set of ids is left empty.
    PackedIDs ids;
    ids.Add(1);
    {
        const test::FailingAllocation failing;
        EXPECT_FALSE(ids.Add(100));
    }
    EXPECT_TRUE(ids.Blocks().empty());
    // Take empties the recorder, so this shows that nothing after the small array reported its
    // lack of memory.
    EXPECT_EQ(bugs.Take(), "");
}

}  // namespace
}  // namespace orvak
