#pragma once

#include <functional>
#include <utility>

#include "net/links/client_socket.h"
#include "utils/scheduling/thread_manager.h"

/// Work on a link that another thread leaves for the link's own, on `LinkTasks()`. Each task keeps its link alive.
namespace orvak {

class ZalkThreadTaskHandleNetMsg final : public ZalkThreadTask {
public:
    ZalkThreadTaskHandleNetMsg(ClientSocket& link, NetMsg message) : link(&link), message(std::move(message)) {}
    void Run() override { link->HandleMsg(message); }

private:
    RefPtr<ClientSocket> link;
    NetMsg message;
};

class ZalkThreadTaskWriteNetMsg final : public ZalkThreadTask {
public:
    ZalkThreadTaskWriteNetMsg(ClientSocket& link, NetMsg message) : link(&link), message(std::move(message)) {}
    void Run() override { link->SendMsg(message); }

private:
    RefPtr<ClientSocket> link;
    NetMsg message;
};

class ZalkThreadTaskNetFile final : public ZalkThreadTask {
public:
    using Function = std::function<void(ClientSocket&, NetFile&)>;

    ZalkThreadTaskNetFile(ClientSocket& link, NetFile& file, Function function)
        : link(&link), file(&file), function(std::move(function)) {}
    void Run() override { function(*link, *file); }

private:
    RefPtr<ClientSocket> link;
    RefPtr<NetFile> file;
    Function function;
};

}  // namespace orvak
