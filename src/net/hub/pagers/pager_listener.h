#pragma once

#include <string_view>

#include "net/links/client_socket.h"

namespace orvak {

/// What a link accepted on the pager listener hands on to the hub link that listens.
class PagerListenerOwner {
public:
    /// A message from `peerAddress`. False when the sender may not send it, and the link must close.
    virtual bool TakePagerMessage(NetMsg& message, std::string_view peerAddress) = 0;

protected:
    ~PagerListenerOwner() = default;
};

/// A link accepted on the pager listener. It passes on what other pagers and the hub may send, and closes on anything
/// else.
class WendaxPager : public ClientSocket {
public:
    explicit WendaxPager(PagerListenerOwner* owner) : owner(owner) {}

    void HandleMsg(NetMsg& message) override;
    ClientSocket* CreateLink(LinkIndex index, ServerSocket& server) override;

private:
    PagerListenerOwner* owner;
};

}  // namespace orvak
