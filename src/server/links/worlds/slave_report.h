#pragma once

#include <cstdint>
#include <string_view>

#include "net/protocol/message_codec.h"
#include "net/protocol/message_type.h"

namespace orvak::server {

/// A child world's report to its parent.
struct SlaveReport {
    static constexpr MessageType kType = MessageType::kProbe;
    std::string_view text;
    uint32_t port = 0;  ///< The child's open port.
    uint32_t slaveKey = 0;
    void Layout(auto& wire) { wire(text, port, slaveKey); }
};

/// The parent's answer: the port of its world, which its topics carry.
struct MasterPortAnswer {
    static constexpr MessageType kType = MessageType::kProbe;
    uint32_t port = 0;
    void Layout(auto& wire) { wire(port); }
};

}  // namespace orvak::server
