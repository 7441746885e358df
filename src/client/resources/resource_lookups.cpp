/*
 * Answers requests for files by address, each through a callback that may run at once or much
 * later. Lookup sorts the address: web addresses and object references go to other parts of the
 * client, while resource references and names lead to an id. A name without a known id waits in
 * one table until ResolveNamed gives the id; an id whose file is not there waits in a second table
 * until DeliverWaiting. Operation streams are first played into an icon, and then everything that
 * waits is answered together.
 */
#include "client/resources/resource_lookups.h"

#include <charconv>
#include <utility>

#include "api/url_resource_info.h"
#include "client/resources/icon_loading.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/paths.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

// A reference number holds the kind in its top 8 bits and the index in the low 24: 0x0C000005
// splits into tag 0x0C and index 5.
constexpr uint32_t kRefIndexMask = 0xFFFFFF;
constexpr int kRefTagShift = 24;

// The info belongs to the caller's stack frame, so the pointer is good only until Callback
// returns.
void AnswerWith(ClassyCallback* callback, const UrlResourceInfo* info) {
    callback->SetVoidCallbackData(const_cast<UrlResourceInfo*>(info));
    callback->Callback();
}

/// The number of "[0x…]" or "[…]", read as C reads it, with "0x" for hexadecimal and "0" for octal.
std::optional<uint32_t> RefNumber(std::string_view text) {
    text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        // std::from_chars takes no "0x" itself, so the prefix has to go first.
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
    }
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    // Parsing stops at the first character that is no digit, so the closing bracket needs no
    // handling: "[0x1F]" gives 31 and "[010]" gives 8. A number beyond 32 bits yields nothing.
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return number;
}

}  // namespace

void ResourceLookups::Lookup(std::string_view address, ClassyCallback* callback, bool reload) {
    if (StartsWithNoCase(address, "http:")) return client.web.Request(address, callback, reload);
    if (address.starts_with("[")) {
        const std::optional<uint32_t> number = RefNumber(address);
        const Cid object =
            number ? RefTagToCid(static_cast<ValueTag>(*number >> kRefTagShift), *number & kRefIndexMask) : Cid::Null();
        switch (object.kind) {
            case CidKind::kResource:
                if (object.index == kNoClientId) return AnswerWith(callback, nullptr);
                return RequestById(object.index, callback, {});
            case CidKind::kTurfIndex:
            case CidKind::kObj:
            case CidKind::kMob:
            case CidKind::kArea:
            case CidKind::kAppearance: return client.pictures.RenderObjectToPng(object, callback);
            default: return AnswerWith(callback, nullptr);
        }
    }
    const std::string name(address);
    if (const auto known = names.find(name); known != names.end()) return RequestById(known->second, callback, name);
    if (!name.empty() && name.find(':') == std::string::npos) {
        const uint32_t id = client.resources.FindByName(name);
        // FindByName also finds nothing when several records share the name; the world then
        // decides which is meant.
        if (id != kNoClientId) {
            names[name] = id;
            return RequestById(id, callback, name);
        }
    }
    // The world is asked for the id of the name, once however many wait for it.
    const bool asked = waitingNames.contains(name);
    // Added after the test above, which would otherwise find this very request and never ask the
    // world.
    waitingNames.emplace(name, callback);
    if (asked) return;
    askedNames.push_back(name);
    client.world.pendingRequest = true;
}

void ResourceLookups::ResolveNamed(std::string_view text, uint32_t id) {
    const std::string name(text);
    // Set before the callbacks run, so that one asking for the same name again goes straight to
    // the id.
    names[name] = id;
    // Searched afresh each round, because a callback may add or drop requests and so spoil a kept
    // iterator. Each request is erased before it is passed on, so it cannot be answered twice.
    for (auto waiting = waitingNames.find(name); waiting != waitingNames.end(); waiting = waitingNames.find(name)) {
        ClassyCallback* callback = waiting->second;
        waitingNames.erase(waiting);
        RequestById(id, callback, name);
    }
}

void ResourceLookups::RequestById(uint32_t id, ClassyCallback* callback, std::string_view name) {
    ClientResource* record = client.resources.Get(id);
    if (record) {
        waitingIds.emplace(id, callback);
        if (!record->flags.Has(ResourceFlag::kMissing)) return DeliverWaiting(id);
        // A file that was given up or not yet asked for is asked for again, and the callback stays
        // in waitingIds until the file comes.
        record->flags.Set(ResourceFlag::kRequested);
        client.world.pendingRequest = true;
        return;
    }
    // A file of the front end's own skin, never one outside its folder.
    if (!localSkinFolder.empty() && !name.empty() && name.find("..") == std::string::npos) {
        const std::string path = AddPath(localSkinFolder, name);
        if (UniqueFile file = OpenFile(path, "rb")) {
            const uint32_t crc = Crc32File(kCrc32Start, file.get());
            std::fseek(file.get(), 0, SEEK_END);
            const long size = std::ftell(file.get());
            // The checksum and the size query both moved the position, and the callback is to read
            // from the start.
            std::rewind(file.get());
            const UrlResourceInfo info{.file = file.get(),
                                       .size = static_cast<uint32_t>(size < 0 ? 0 : size),
                                       .name = std::string(name),
                                       .crc = crc};
            // The file closes when this scope ends, so the callback must read it before returning.
            return AnswerWith(callback, &info);
        }
    }
    AnswerWith(callback, nullptr);
}

void ResourceLookups::DeliverWaiting(uint32_t id) {
    const ClientResource* record = client.resources.Get(id);
    // While a stream plays, later requests for its id only join the waiting ones: if two ask for
    // id 7, the first starts the stream and DeliverAll answers both at its end.
    if (!record || !waitingIds.contains(id) || playing.contains(id)) return;
    if (record->PlainType() == RscType::kIconOperations && !client.resources.ConvertedCrc(record->crc)) {
        // What waits gets the icon that the stream plays into; a stream that cannot be played, the stream.
        playing.insert(id);
        // The id is in the playing set before this call, since the stream may finish within it.
        // The CRC passed at the end is not needed, as DeliverAll looks up the converted icon
        // itself.
        const bool started = PlayIconStream(client, record->crc, [this, id](std::optional<uint32_t>) {
            playing.erase(id);
            DeliverAll(id);
        });
        if (started) return;
        playing.erase(id);
    }
    DeliverAll(id);
}

void ResourceLookups::DeliverAll(uint32_t id) {
    const ClientResource* record = client.resources.Get(id);
    if (!record) return;
    ResourceTable& resources = client.resources;
    const uint32_t crc = resources.ConvertedCrc(record->crc).value_or(record->crc);
    // The entry is read once for all who wait; one that cannot be read now leaves them waiting for a later delivery.
    std::vector<uint8_t> contents;
    const CacheEntry* entry = nullptr;
    if (!resources.OpenEntry(crc, contents, &entry)) {
        // The icon that a stream was played into should be in the cache; that it is not is worth a line.
        if (crc != record->crc) {
            InternalDebugPrinter("Failed to find cache entry in LookupUrlResourceKVTQCallback(%ld)\n",
                                 static_cast<long>(id));
        }
        return;
    }
    const UrlResourceInfo info{.size = static_cast<uint32_t>(contents.size()),
                               .name = entry->name,
                               .type = static_cast<uint8_t>(PlainRscType(entry->type)),
                               .crc = crc,
                               .resourceId = id};
    // Taken out of the table before any is run, because a callback may ask for the same id and
    // change the table under the loop.
    std::vector<ClassyCallback*> callbacks;
    for (auto waiting = waitingIds.find(id); waiting != waitingIds.end() && waiting->first == id;) {
        callbacks.push_back(waiting->second);
        waiting = waitingIds.erase(waiting);
    }
    for (ClassyCallback* callback : callbacks) Deliver(callback, contents, info);
}

void ResourceLookups::Deliver(ClassyCallback* callback, ByteView contents, UrlResourceInfo info) {
    ResourceTable& resources = client.resources;
    // Each callback gets a file of its own for the length of its call, which is why the info is
    // passed by value. Empty contents give an empty file, not a failure.
    info.file = resources.AcquireTempFile();
    if (!info.file || std::fwrite(contents.data(), 1, contents.size(), info.file) != contents.size()) {
        if (info.file) resources.ReleaseTempFile(info.file);
        return AnswerWith(callback, nullptr);
    }
    std::rewind(info.file);
    AnswerWith(callback, &info);
    resources.ReleaseTempFile(info.file);
}

void ResourceLookups::Clear() {
    // Dropped unanswered: their owners are told by the cancellation.
    for (auto& [name, callback] : waitingNames) delete callback;
    // The tables hold bare pointers to callbacks not yet passed on, so clearing the tables alone
    // would leak them.
    for (auto& [id, callback] : waitingIds) delete callback;
    waitingNames.clear();
    waitingIds.clear();
    names.clear();
    askedNames.clear();
    playing.clear();
}

}  // namespace orvak::client
