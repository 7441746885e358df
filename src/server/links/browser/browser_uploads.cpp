#include "server/links/browser/browser_uploads.h"

#include <algorithm>

#include "server/links/browser/flash_link.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_calls.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr uint32_t kNoLength = 0xFFFFFFFF;
/// The kind under which the dynamic cache keeps every file that a browser sends, whatever its name.
constexpr RscType kUploadType = RscType::kMap;

auto Named(std::string_view name) {
    return [name](const WebFileRecord& record) { return EqualsNoCase(record.name, name); };
}

}  // namespace

void BrowserUploads::Offer(std::string_view name, std::optional<NetMsg> onSuccess, std::optional<NetMsg> onFailure) {
    if (FileId(name) != kNoFileId) return;
    WebFileRecord* record = FindArriving(name);
    if (!record) {
        arriving.insert(arriving.begin(), WebFileRecord{.name = std::string(name)});
        record = &arriving.front();
    }
    if (onSuccess) record->onSuccess.push_back(std::move(*onSuccess));
    if (onFailure) record->onFailure.push_back(std::move(*onFailure));
    NetMsg ask(MessageType::kWebUpload);
    ask.PutLongString(name);
    link.Send(ask.View());
}

uint32_t BrowserUploads::FileId(std::string_view name) const {
    const auto found = std::find_if(held.begin(), held.end(), Named(name));
    return found == held.end() ? kNoFileId : found->resource;
}

WebFileRecord* BrowserUploads::FindArriving(std::string_view name) {
    const auto found = std::find_if(arriving.begin(), arriving.end(), Named(name));
    return found == arriving.end() ? nullptr : &*found;
}

void BrowserUploads::HandlePacket(const NetMsg& message) {
    NetMsgReader reader(message);
    const std::string name(reader.GetString());
    WebFileRecord* record = FindArriving(name);
    if (!record) return;
    const uint32_t offset = reader.GetLong();
    if (reader.AtEnd()) {
        // The browser announces the size, and the buffer is made to it before a byte arrives, so a size from outside
        // must be bounded before it allocates. A size of 0 would have the browser asked to go on for ever, as no piece
        // can complete an empty file; both fail the upload.
        if (offset == 0 || offset > kLargestUpload) return Fail(name);
        record->size = offset;
        record->received = 0;
        record->data.reset();
        return AskWorld(*record);
    }
    const uint32_t length = reader.GetLong();
    // Each piece begins where the last one ended, so no byte is left unwritten or written twice.
    const bool fits = length != kNoLength && record->data && offset == record->received &&
                      length <= record->size - offset && reader.Remaining() >= length;
    if (!fits) return Fail(name);
    const ByteView piece = reader.GetBytes(length);
    std::copy(piece.begin(), piece.end(), record->data->begin() + offset);
    record->received += length;
    if (record->received < record->size) return AskForMore(*record);
    Complete(name);
}

void BrowserUploads::AskWorld(WebFileRecord& record) {
    ServerClient* client = link.Client();
    if (!client) return;
    const OwnedValue name(InternStringValue(record.name));
    const Value arguments[] = {name.Get(), MakeNumberValue(static_cast<float>(record.size))};
    auto answer = [self = RefPtr<FlashLink>(&link), file = record.name](Value result) {
        self->Uploads().Allowed(file, ValueIsTrue(result));
    };
    CallProcByName({.callback = std::move(answer)}, FixedName::kAllowUpload, client->AsValue(), arguments);
}

void BrowserUploads::Allowed(std::string_view name, bool isAllowed) {
    WebFileRecord* record = FindArriving(name);
    if (!record || !link.Client()) return;
    if (!isAllowed) return Fail(name);
    record->data.emplace(record->size);
    AskForMore(*record);
}

void BrowserUploads::AskForMore(const WebFileRecord& record) {
    NetMsg ask(MessageType::kWebUpload);
    ask.PutLongString(record.name);
    ask.PutLong(record.received);
    link.Send(ask.View());
}

void BrowserUploads::Fail(std::string_view name) {
    const auto found = std::find_if(arriving.begin(), arriving.end(), Named(name));
    if (found == arriving.end()) return;
    std::vector<NetMsg> waiting = std::move(found->onFailure);
    arriving.erase(found);
    Replay(std::move(waiting));
}

bool BrowserUploads::Store(WebFileRecord& record) {
    const ByteView bytes(record.data->data(), record.data->size());
    record.crc = Crc32Update(kCrc32Start, bytes);
    RscTable& resources = *world.resources;
    if (const RscId known = resources.FindId(record.crc); known != kNoRscId) {
        record.resource = known;
        return true;
    }
    Cache& cache = resources.WritableCache();
    if (!cache.FindByCrc(record.crc)) {
        CacheEntry* entry = cache.AddEntry(record.name, kUploadType, record.size, record.crc);
        if (!entry) {
            InternalBugPrinter("Failed to add space to cache '%s'\n", cache.DisplayName());
            return false;
        }
        if (!cache.WriteEntryData(*entry, bytes, 0)) {
            InternalBugPrinter("Failed to complete download\n");
            return false;
        }
        cache.TouchByCrc(record.crc, false);
    }
    const CacheEntry* stored = cache.FindByCrc(record.crc);
    record.resource = stored ? resources.GetId(*stored) : kNoRscId;
    return record.resource != kNoRscId;
}

void BrowserUploads::Complete(std::string_view name) {
    const auto found = std::find_if(arriving.begin(), arriving.end(), Named(name));
    if (!Store(*found)) return Fail(name);
    WebFileRecord record = std::move(*found);
    arriving.erase(found);
    // The messages are taken before the record can merge into another of its name.
    std::vector<NetMsg> waiting = std::move(record.onSuccess);
    record.onFailure.clear();
    record.data.reset();
    // A file of a name that the browser has sent before is still the one that came first.
    if (std::find_if(held.begin(), held.end(), Named(name)) == held.end()) {
        held.insert(held.begin(), std::move(record));
    }
    Replay(std::move(waiting));
}

void BrowserUploads::Replay(std::vector<NetMsg> messages) {
    const RefPtr<FlashLink> self(&link);
    for (NetMsg& message : messages) {
        if (message.type != FrameType::kNoMessage && link.Client()) link.HandleMsg(message);
    }
}

void BrowserUploads::Clear() {
    arriving.clear();
    held.clear();
}

}  // namespace orvak::server
