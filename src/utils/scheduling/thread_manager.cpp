#include "utils/scheduling/thread_manager.h"

namespace orvak {
namespace {

class ScopedCount {
public:
    explicit ScopedCount(int& count) : count(++count) {}
    ~ScopedCount() { --count; }

private:
    int& count;
};

struct WorldQueues {
    ZalkThreadManager links;
    ZalkThreadManager world;
    ZalkThreadManager maps;
};

WorldQueues& Queues() {
    static WorldQueues* const queues = new WorldQueues;
    return *queues;
}

}  // namespace

void ZalkThreadManager::Init() {
    std::thread::id nobody;
    owner.compare_exchange_strong(nobody, std::this_thread::get_id());
}

void ZalkThreadManager::AddTask(std::unique_ptr<ZalkThreadTask> task) {
    const std::lock_guard lock(mutex);
    Append(std::move(task));
}

void ZalkThreadManager::AddTask(TaskChain chain) {
    const std::lock_guard lock(mutex);
    for (std::unique_ptr<ZalkThreadTask>& task : chain) Append(std::move(task));
}

void ZalkThreadManager::Append(std::unique_ptr<ZalkThreadTask> task) {
    if (!task) return;
    tasks.push_back(std::move(task));
    if (wakeOwner && tasks.size() == 1) wakeOwner();
}

void ZalkThreadManager::SetWakeCall(void (*wake)()) {
    const std::lock_guard lock(mutex);
    wakeOwner = wake;
}

void ZalkThreadManager::ProcessCallbacks() {
    const ScopedCount processing(processingDepth);
    while (const std::unique_ptr<ZalkThreadTask> task = TakeNext()) task->Run();
}

std::unique_ptr<ZalkThreadTask> ZalkThreadManager::TakeNext() {
    const std::lock_guard lock(mutex);
    if (tasks.empty()) return nullptr;
    std::unique_ptr<ZalkThreadTask> task = std::move(tasks.front());
    tasks.pop_front();
    return task;
}

ZalkThreadManager& LinkTasks() {
    return Queues().links;
}

ZalkThreadManager& WorldTasks() {
    return Queues().world;
}

ZalkThreadManager& MapTasks() {
    return Queues().maps;
}

}  // namespace orvak
