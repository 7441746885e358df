/*
 * Plays the world's end of a client's connection over loopback, so that a test can say what the
 * client hears and look at what it sent. The listener makes links from one prototype; a link
 * answers the first hello itself and puts what follows in the queue that the waiting and counting
 * methods search by type. Sending and closing go to one open link, and do nothing when there is
 * none.
 */
#include "scripted_world.h"

#include "support/sockets.h"

namespace orvak::test {

class ScriptedWorld::Link : public ClientSocket {
public:
    explicit Link(ScriptedWorld& world) : world(world) {}

    ClientSocket* CreateLink(LinkIndex, ServerSocket&) override { return new Link(world); }

    void HandleMsg(NetMsg& message) override {
        // A second hello on the same link is recorded like other messages. The flag belongs to the
        // link, so a client that connects anew is answered again.
        if (message.type == MessageType::kHello && !greeted) return AnswerHello(message);
        world.received.push_back(message);
    }

private:
    void AnswerHello(const NetMsg& message) {
        greeted = true;
        world.hello = DecodeHello(message.Body(), true);
        if (!world.hello) return CloseNow();
        scrambleKey = world.hello->LinkKey();
        if (world.hello->firstSequence) {
            sequenceNumber = *world.hello->firstSequence;
            sequenceMode = SequenceMode::kIncoming;
            sequenceRuleVersion = std::min(world.hello->version, world.options.version);
        }
        const HelloReply reply{.version = world.options.version,
                               .usesCertificates = world.options.usesCertificates,
                               .format = world.format,
                               .keyAddend = 0x01020304};
        // Each call adds 0x3001 before it returns, so the values are 0x3008, 0x6009 and so on, the
        // same in every run.
        uint32_t filler = 7;
        SendMsg(NetMsg(EncodeHelloReply(reply, *world.hello, [&] { return filler += 0x3001; })));
        // Added only after the reply is sent, because the client learns the addend from that
        // reply.
        scrambleKey += reply.keyAddend;
    }

    ScriptedWorld& world;
    bool greeted = false;
};

ScriptedWorld::ScriptedWorld(Options options) : options(options), prototype(std::make_unique<Link>(*this)) {
    listener.SetPrototype(prototype.get());
    static_cast<void>(listener.Open(0, kLocalHostAddress));
}

ScriptedWorld::~ScriptedWorld() {
    // Links refer to this world and write to its queue, so they are closed while its members still
    // exist.
    listener.CloseAll();
}

std::string ScriptedWorld::Address() const {
    return "orvak://127.0.0.1:" + std::to_string(Port());
}

ScriptedWorld::Link* ScriptedWorld::Current() const {
    // The comparison comes before the decrement: three links are looked at as 2, 1, 0, and with
    // none the body is not entered.
    for (LinkIndex index = listener.LinkCount(); index-- > 0;) {
        if (auto* link = static_cast<Link*>(listener.GetLink(index)); link && link->IsOpen()) return link;
    }
    return nullptr;
}

bool ScriptedWorld::AwaitMessage(MessageType type) {
    return PumpUntil([&] { return Count(type) > 0; });
}

void ScriptedWorld::Send(const NetMsg& message) {
    if (Link* link = Current()) link->SendMsg(message);
}

void ScriptedWorld::Close() {
    if (Link* link = Current()) link->CloseNow();
}

bool ScriptedWorld::IsConnected() const {
    return Current() != nullptr;
}

size_t ScriptedWorld::Count(MessageType type) const {
    return static_cast<size_t>(
        std::ranges::count_if(received, [&](const NetMsg& message) { return message.type == type; }));
}

const NetMsg& ScriptedWorld::First(MessageType type) const {
    return *std::ranges::find_if(received, [&](const NetMsg& message) { return message.type == type; });
}

std::vector<NetMsg> ScriptedWorld::Received(MessageType type) const {
    std::vector<NetMsg> found;
    for (const NetMsg& message : received) {
        if (message.type == type) found.push_back(message);
    }
    return found;
}

}  // namespace orvak::test
