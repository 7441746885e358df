/*
 * Covers callbacks that are created with new and then answered, cancelled or left without their
 * owner. The tests never delete them: Callback returns true only where the object stays for
 * another call. After false the pointer is not used again.
 */
#include "utils/scheduling/classy_callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvak {
namespace {

struct Link : ClassyCallbackCleanup {
    int port = 0;
};
// Its member gives this base a size, so converting an Owner pointer to the cleanup base has to
// shift the address.
struct Named {
    std::string name;
};
/// Its cleanup base does not lie at its start.
struct Owner : Named, Link {};

TEST(ClassyCallback, ADeadOwnersCallbacksAreDeliveredButDoNothing) {
    std::string log;
    const auto record = [&log](ClassyCallback& cb) { log += std::to_string(cb.Result()) + cb.text.CStr(); };
    auto doomed = std::make_unique<Owner>();
    const Owner survivor;
    auto* once = new ClassyCallback(record, doomed.get());
    auto* kept = new ClassyCallback(record, doomed.get());
    auto* others = new ClassyCallback(record, &survivor);
    kept->keep = true;

    EXPECT_TRUE(kept->Callback(1, "a"));
    doomed.reset();
    EXPECT_FALSE(once->Callback(2));
    // The owner's death outweighs keep: the function is not run and the callback does not stay.
    EXPECT_FALSE(kept->Callback(3));
    EXPECT_FALSE(others->Callback(4, "d"));
    EXPECT_EQ(log, "1a4d");
}

TEST(ClassyCallback, ItsFunctionMayDestroyTheOwner) {
    auto owner = std::make_unique<Owner>();
    std::string seen;
    // The captured string is read after the owner has died, so the function and its captures must
    // last until it returns.
    auto* callback = new ClassyCallback(
        [&, captured = std::string(100, 'x')](ClassyCallback&) {
            owner.reset();
            seen = captured;
        },
        owner.get());
    callback->keep = true;
    EXPECT_FALSE(callback->Callback());
    EXPECT_EQ(seen, std::string(100, 'x'));
}

TEST(ServerQueryCallback, AnswersExactlyOnce) {
    std::vector<int> results;
    const auto record = [&results](int result, void*) { results.push_back(result); };
    (new ServerQueryCallback(record))->Callback(3);
    ServerQueryCallback::Cancel(new ServerQueryCallback(record));
    ServerQueryCallback::Cancel(nullptr);
    EXPECT_EQ(results, (std::vector{3, -1}));
}

}  // namespace
}  // namespace orvak
