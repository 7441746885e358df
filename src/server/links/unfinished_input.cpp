#include "server/links/unfinished_input.h"

#include <algorithm>
#include <queue>
#include <string>

#include "platform/processes/process.h"
#include "server/links/server_side_link.h"
#include "utils/containers/ref_counted.h"

namespace orvak::server {

namespace {

/// What a link holds that did not come lately. The memory of input that grows is up to twice its bytes, and is all
/// fresh while at least half of it came lately.
size_t Stale(const UnfinishedInput::Holder& holder) {
    const size_t freshMemory = 2 * holder.fresh;
    return holder.memory > freshMemory ? holder.memory - freshMemory : 0;
}

/// The links of one address that hold anything, stalest first.
struct AddressHolding {
    size_t memory = 0;
    size_t stale = 0;
    size_t cutLately = 0;
    std::vector<const UnfinishedInput::Holder*> links;
    size_t nextCut = 0;

    /// Which of two goes first.
    bool HoldsMoreThan(const AddressHolding& other) const {
        if (Charged() != other.Charged()) return Charged() > other.Charged();
        return memory > other.memory;
    }
    size_t Charged() const { return stale + cutLately; }
};

std::vector<AddressHolding> ByAddress(const std::vector<UnfinishedInput::Holder>& holders) {
    std::unordered_map<std::string_view, size_t> indexOf;
    std::vector<AddressHolding> addresses;
    for (const UnfinishedInput::Holder& holder : holders) {
        if (holder.memory == 0) continue;
        const auto [found, isNew] = indexOf.try_emplace(holder.address, addresses.size());
        if (isNew) addresses.emplace_back();
        AddressHolding& address = addresses[found->second];
        address.memory += holder.memory;
        address.stale += Stale(holder);
        address.cutLately = holder.cutLately;
        address.links.push_back(&holder);
    }
    for (AddressHolding& address : addresses) {
        std::ranges::sort(address.links, [](const UnfinishedInput::Holder* one, const UnfinishedInput::Holder* other) {
            if (Stale(*one) != Stale(*other)) return Stale(*one) > Stale(*other);
            return one->memory > other->memory;
        });
    }
    return addresses;
}

}  // namespace

void UnfinishedInput::Arrivals::Note(uint32_t read, platform::MonotonicTime now) {
    const auto since = now - markTime;
    if (since < kFreshFor) return;
    lastWindow = since < 2 * kFreshFor ? read - readAtMark : 0;
    markTime = now;
    readAtMark = read;
}

size_t UnfinishedInput::Arrivals::Fresh(uint32_t read, platform::MonotonicTime now) const {
    const auto since = now - markTime;
    if (since >= 2 * kFreshFor) return 0;
    const uint32_t sinceMark = read - readAtMark;
    return since >= kFreshFor ? sinceMark : size_t{lastWindow} + sinceMark;
}

void UnfinishedInput::Read(ServerSideLink& link) {
    const size_t now = link.UnfinishedInputMemory();
    const uint32_t read = link.Traffic().bytesReceived;
    const platform::MonotonicTime time = platform::MonotonicCoarseNow();
    const auto found = held.find(&link);
    if (found == held.end()) {
        // Most links hold nothing between their messages, and need no place here until they do. What this one has
        // read before it began to hold is not part of it.
        if (now == 0) return;
        const uint32_t before = read - static_cast<uint32_t>(std::min<size_t>(now, read));
        held.emplace(&link, Holding{.memory = now, .arrivals = {.markTime = time, .readAtMark = before}});
        counted += now;
    } else {
        counted = counted - found->second.memory + now;
        if (now == 0) {
            held.erase(found);
        } else {
            found->second.memory = now;
            found->second.arrivals.Note(read, time);
        }
    }
    if (counted <= kMostInAll) return;
    CountAgain();
    if (counted > kMostInAll) CutOff();
}

void UnfinishedInput::Forget(ServerSideLink& link) {
    const auto found = held.find(&link);
    if (found == held.end()) return;
    counted -= found->second.memory;
    held.erase(found);
}

void UnfinishedInput::CountAgain() {
    counted = 0;
    for (auto& [link, holding] : held) {
        holding.memory = link->UnfinishedInputMemory();
        counted += holding.memory;
    }
}

std::vector<const UnfinishedInput::Holder*> UnfinishedInput::PlanCuts(const std::vector<Holder>& holders, size_t held) {
    std::vector<AddressHolding> addresses = ByAddress(holders);
    std::vector<const Holder*> cuts;
    if (addresses.empty()) return cuts;
    const size_t share = kLeftAfterCut / addresses.size();
    const auto goesLater = [&](size_t one, size_t other) { return addresses[other].HoldsMoreThan(addresses[one]); };
    std::priority_queue<size_t, std::vector<size_t>, decltype(goesLater)> next(goesLater);
    for (size_t index = 0; index < addresses.size(); ++index) {
        if (addresses[index].memory > share) next.push(index);
    }
    while (held > kLeftAfterCut && !next.empty()) {
        AddressHolding& address = addresses[next.top()];
        const size_t index = next.top();
        next.pop();
        const Holder& cut = *address.links[address.nextCut++];
        cuts.push_back(&cut);
        held -= std::min(held, cut.memory);
        address.memory -= cut.memory;
        address.stale -= Stale(cut);
        if (address.memory > share && address.nextCut < address.links.size()) next.push(index);
    }
    return cuts;
}

void UnfinishedInput::CutOff() {
    const platform::MonotonicTime now = platform::MonotonicCoarseNow();
    std::vector<std::string> addresses;
    addresses.reserve(held.size());
    std::vector<Holder> holders;
    holders.reserve(held.size());
    for (const auto& [link, holding] : held) {
        // A link that holds nothing would free nothing.
        if (holding.memory == 0) continue;
        addresses.push_back(link->GetAddress());
        holders.push_back({.memory = holding.memory,
                           .fresh = holding.arrivals.Fresh(link->Traffic().bytesReceived, now),
                           .cutLately = CutLately(addresses.back(), now),
                           .link = link});
    }
    for (size_t index = 0; index < holders.size(); ++index) holders[index].address = addresses[index];
    // Closing one link may have the world close others on the way: each is kept until its turn.
    std::vector<RefPtr<ServerSideLink>> cutOff;
    for (const Holder* cut : PlanCuts(holders, counted)) {
        Cuts& cuts = cutsByAddress[std::string(cut->address)];
        cuts.memory += cut->memory;
        cuts.last = now;
        cutOff.emplace_back(cut->link);
    }
    // Closing a link forgets it here.
    for (const RefPtr<ServerSideLink>& link : cutOff) link->Abort();
    std::erase_if(cutsByAddress, [now](const auto& entry) { return now - entry.second.last >= kCutsRememberedFor; });
    // What they held is free, and would otherwise stay with the process, for the next crowd to take in other pieces.
    // Handing it back takes a while with a large heap, and a crowd that comes back as it is cut off passes the bound
    // again and again: once in a while is enough, and what a crowd leaves once it has gone goes back with it
    // (world_port.h).
    if (now - lastReturnOfMemory < kReturnMemoryEvery) return;
    lastReturnOfMemory = now;
    platform::ReturnFreeMemory();
}

size_t UnfinishedInput::CutLately(const std::string& address, platform::MonotonicTime now) {
    const auto found = cutsByAddress.find(address);
    if (found == cutsByAddress.end() || now - found->second.last >= kCutsRememberedFor) return 0;
    return found->second.memory;
}

UnfinishedInput& UnfinishedInputOfLinks() {
    static UnfinishedInput* const ledger = new UnfinishedInput();
    return *ledger;
}

}  // namespace orvak::server
