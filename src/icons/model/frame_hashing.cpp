/*
 * Fills in the missing frame signatures of an icon, on worker threads when there is enough to do.
 * Later calls to Signature then find the stored value.
 */
#include <algorithm>
#include <vector>

#include "icons/model/icon.h"
#include "utils/scheduling/global_timer.h"
#include "utils/scheduling/threaded_load.h"

namespace orvak {
namespace {

constexpr int64_t kFewestPixelsForThreads = 0x10000;
constexpr int kWorkers = 8;
constexpr int kBatchesPerJob = 16;
constexpr int kSecondsToKeepWorkers = 5;

class IconHashingThreads final : public ZalkThreadedLoad {
public:
    // The workers must stop before the members that they use are gone.
    ~IconHashingThreads() override { Shutdown(); }

    void Hash(std::vector<const QXFrameBase*> unhashed) {
        frames = std::move(unhashed);
        next = 0;
        // 400 frames go out in batches of 25, and fewer than 16 one by one.
        Run(0, 0, std::min(kWorkers, Count()), std::max(Count() / kBatchesPerJob, 1));
    }

private:
    int Count() const { return static_cast<int>(frames.size()); }

    Batch TakeWork() override { return TakeFromRange(next, Count()); }
    // Each item stores a signature in its own frame, so no two workers write to the same one.
    void RunItem(int item) override { frames[static_cast<size_t>(item)]->Signature(); }

    void OnFinish() override {
        frames.clear();
        releaseTimer.Start(TimeValue(kSecondsToKeepWorkers, 0), TimerMode::kOneShot, [this] { Cleanup(); });
    }

    std::vector<const QXFrameBase*> frames;
    int next = 0;
    GlobalTimer releaseTimer;
};

}  // namespace

void QXIcon::HashFrames() {
    std::vector<const QXFrameBase*> unhashed;
    for (const QXGraphic& state : states) {
        for (const QXFrame& frame : state.cells) {
            if (!frame.IsHashed()) unhashed.push_back(&frame);
        }
    }
    // 64 frames of 32 by 32 pixels just reach the limit.
    if (unhashed.size() > 1 && std::ssize(unhashed) * tileWidth() * tileHeight() >= kFewestPixelsForThreads) {
        static IconHashingThreads threads;
        return threads.Hash(std::move(unhashed));
    }
    for (const QXFrameBase* frame : unhashed) frame->Signature();
}

}  // namespace orvak
