/*
 * Gets a file, page or resource from a script's offer to one client. OfferFileToClient first rules
 * out clients that cannot take it, then tries the messages that need no transfer, and falls back
 * to SendFileToClient, which opens the source, checks its name and kind, and queues it on the
 * client's link together with an action text. The functions at the end turn script values into
 * resources and kinds, so that a caller can choose how to send something before it offers it.
 */
#include "server/players/output/file_sending.h"

#include <algorithm>
#include <cerrno>

#include "net/protocol/to_client.h"
#include "server/model/hosting/safety.h"
#include "server/model/tables/file_resources.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/players/output/client_sending.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/locations.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/files/streams.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBlockedExtensions = ".exe|.cab|.jar|.com|.cmd|.bat";
/// From this version on a client takes pages, and the resources that they show, without a transfer.
constexpr uint32_t kDirectBrowsingSince = 514;

// In both cases the datum is read as a string id, so StringText works on either kind.
bool IsNamedByText(Value file) {
    return file.IsString() || file.Is(ValueTag::kFile);
}

// Applied to the offered name and again to the name of the opened file, since the two can differ.
bool IsBlocked(std::string_view name) {
    return ExtCmp(name, kBlockedExtensions);
}

// The instruction that travels with the file. An output offer named "info" gives
// "##action=output_file;window=info", and without a name just "##action=output_file". The name is
// encoded so that a semicolon in it is not taken for the start of another parameter.
std::string ActionText(const FileOffer& offer) {
    const auto withName = [&](std::string_view action, std::string_view parameter) {
        return offer.name.empty() ? std::string(action) : StrCat(action, parameter, GetUrlEncodedStr(offer.name));
    };
    switch (offer.action) {
        case FileAction::kSave: return "##action=ftp";
        case FileAction::kRun: return "##action=run";
        case FileAction::kKey: return "##action=addkey";
        case FileAction::kBrowseFile: return withName("##action=browse_file", ";options=");
        case FileAction::kBrowseResource: return "##action=browse_rsc";
        case FileAction::kBrowseText: return withName("##action=browse_text", ";options=");
        case FileAction::kLoadResource: return "##action=load_rsc";
        case FileAction::kOutputFile: return withName("##action=output_file", ";window=");
        case FileAction::kExport: break;
    }
    return "";
}

// `stream` must be open. The checksum and the size are taken before it is moved into the result,
// because the move leaves it null.
OutgoingFile FromStream(UniqueFile stream, std::string_view name, RscType type) {
    const uint32_t crc = Crc32File(kCrc32Start, stream.get());
    const uint32_t size = FileSize(stream.get());
    return {.name = std::string(name), .type = type, .crc = crc, .size = size, .file = std::move(stream)};
}

// Folders are ruled out before the open, since on Linux a folder can be opened for reading and
// fails only when it is read.
std::optional<OutgoingFile> FromPath(const std::string& path, std::string_view name, RscType type) {
    if (UniqueFile stream = IsFolder(path) ? nullptr : OpenFile(path, "rb"))
        return FromStream(std::move(stream), name, type);
    const int error = errno;
    InternalBugPrinter("File error %d (%s): %s (current directory is %s)\n", error, GetLastErrorText().c_str(),
                       path.c_str(), GetCwd().c_str());
    return std::nullopt;
}

// The text goes through a temporary file so that it can be sent like any other stream. The flush
// makes a failed write show up here, as no file, and not later as a short one.
std::optional<OutgoingFile> FromText(std::string_view contents, std::string_view name) {
    UniqueFile stream = OpenTempFile();
    if (!stream || !WriteBytes(stream.get(), AsBytes(contents)) || std::fflush(stream.get()) != 0) return std::nullopt;
    return FromStream(std::move(stream), name, RscType::kOther);
}

// No stream is opened: the checksum and size come from the entry's record, and `cache` tells the
// link where the bytes are.
std::optional<OutgoingFile> FromResource(ResourceId id) {
    const InCache<CacheEntry> entry = world.resources->GetEntryAndCache(id);
    if (!entry) return std::nullopt;
    return OutgoingFile{.name = std::string(GetFileName(entry->name)),
                        .type = PlainRscType(entry->type),
                        .crc = entry->crc,
                        .size = entry->size,
                        .cache = entry.cache};
}

std::optional<OutgoingFile> OpenOfferedFile(const FileOffer& offer) {
    const Value file = offer.file;
    // A page has no stream at all; its text travels in `name`. SendFileToClient relies on this and
    // neither tests nor replaces that name.
    if (offer.action == FileAction::kBrowseText) {
        return OutgoingFile{.name = std::string(StringText(IdIfType(file, ValueTag::kString)))};
    }
    if (file.Is(ValueTag::kResource)) return FromResource(file.datum);
    if (file.Is(ValueTag::kSavefile)) {
        // Written out first, so that the file on disk is up to date when it is opened and its
        // checksum taken.
        FlushSavefile(file.datum);
        return FromPath(GetSavefilePath(file.datum), "savefile", RscType::kSavefile);
    }
    // An export without a file still succeeds, as an empty record that SendFileToClient then
    // names.
    if (file.IsNull() && offer.action == FileAction::kExport) return OutgoingFile{};
    if (!IsNamedByText(file)) return std::nullopt;

    const std::string_view text = StringText(file.datum);
    // For a key the text is the content itself and not a path, so this has to come before the path
    // lookup.
    if (offer.action == FileAction::kKey) return FromText(text, "key");
    const std::optional<std::string> path = text.empty() ? std::nullopt : CheckFileAccess(text, FileUse::kRead);
    return path ? FromPath(*path, GetFileName(text), GetRscTypeByExt(text)) : std::nullopt;
}

// The file is opened before the checks because its name and type are known only then. A refused
// file is closed as `file` goes out of scope.
bool SendFileToClient(ServerClient& client, const FileOffer& offer) {
    using enum FileAction;
    std::optional<OutgoingFile> file = OpenOfferedFile(offer);
    if (!file) return false;
    // For these three the offered name ends up in the action text as options or a window, so it
    // must not rename the file as well.
    const bool nameIsParameter =
        offer.action == kBrowseFile || offer.action == kBrowseText || offer.action == kOutputFile;
    // The `name` of a text page is the page itself, so a test of its ending would say nothing
    // about a file.
    if (offer.action != kBrowseText && IsBlocked(file->name)) return false;
    if ((offer.action == kBrowseResource || offer.action == kLoadResource) && !ShowsMedia(client, file->type))
        return false;

    // This follows the ShowsMedia test, which has to see the plain type. Only the type is changed
    // here, not the bytes.
    if (offer.action == kLoadResource && (IsSoundType(file->type) || IsPictureRscType(file->type)) &&
        file->type != RscType::kIconOperations) {
        file->type = EncipheredRscType(file->type);
    }
    // An export takes the offered name whole, even when it is empty. Other files keep their own
    // name unless one is offered, and of that only the last part is used: "a/b.png" becomes
    // "b.png".
    if (offer.action == kExport) {
        file->name = offer.name;
    } else if (!nameIsParameter && !offer.name.empty()) {
        file->name = GetFileName(offer.name);
    }
    file->action = ActionText(offer);
    file->request = offer.request;
    return client.link->QueueFile(std::move(*file));
}

/// The resource that a page is to show, when the client can fetch it by its id.
ResourceId DirectlyBrowsedResource(const ServerClient& client, const FileOffer& offer) {
    // A client of version 513 gets `kNoId` here and so the ordinary transfer; from 514 on the
    // lookup below decides.
    if (offer.action != FileAction::kBrowseResource || client.clientVersion < kDirectBrowsingSince) return kNoId;
    const ResourceId id = offer.file.IsString() ? world.resources->FindIdByName(StringText(offer.file.datum))
                                                : IdIfType(offer.file, ValueTag::kResource);
    const CacheEntry* entry = world.resources->GetEntry(id);
    return entry && !IsBlocked(entry->name) ? id : kNoId;
}

}  // namespace

bool ShowsMedia(const ServerClient& client, RscType type) {
    // Anything that is neither a sound nor a picture passes, whatever the client has turned off.
    if (IsSoundType(type)) return client.effects.Has({EffectFlag::kMusic, EffectFlag::kSound});
    return !IsPictureRscType(type) || client.effects.Has(EffectFlag::kGraphics);
}

bool OfferFileToClient(ServerClient& client, const FileOffer& offer) {
    // The name is tested before any branch because the direct messages below do not go through the
    // checks in SendFileToClient.
    if (!client.link || !client.AnswersRequests() || IsBlocked(offer.name)) return false;
    const bool isWeb = client.kindBits.Has(ConnectionKind::kWeb);
    if (offer.action == FileAction::kBrowseText && (isWeb || client.clientVersion >= kDirectBrowsingSince)) {
        const std::string_view page = StringText(IdIfType(offer.file, ValueTag::kString));
        // The last field is true when no page was given, which an empty text alone would not tell.
        SendToClient(client, to_client::Browse{page, offer.name, offer.file.IsNull()});
        return true;
    }
    if (isWeb && offer.action != FileAction::kBrowseFile && offer.action != FileAction::kBrowseResource) return false;
    // A browser takes the resources that its pages show from the world's web server, by the names they were given.
    if (const ResourceId resource = isWeb ? kNoId : DirectlyBrowsedResource(client, offer); resource != kNoId) {
        SendToClient(client, to_client::BrowseResource{resource, offer.name});
        return true;
    }
    return SendFileToClient(client, offer);
}

Value ResourceOfObject(Value object) {
    if (const InternalObject* native = world.internalObjects.Find(IdIfType(object, ValueTag::kInternalObject))) {
        return MakeRefValue(native->data ? native->data->StoreAsResource() : kNoId, ValueTag::kResource);
    }
    const Datum* datum = GetDatum(IdIfType(object, ValueTag::kDatum));
    // The called procedure may return any value, so the last line lets only a resource through.
    const OwnedValue file =
        datum && datum->flags.Has(TypeFlag::kRscFile)
            ? OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, FixedName::kRscFile, object))
            : OwnedValue(object);
    return file->Is(ValueTag::kResource) ? file.Get() : kNullValue;
}

// A named file is added to the resources by this call, so use ResourceKindOfValue when only the
// kind is needed.
ResourceId StoreFileValue(Value file) {
    return IsNamedByText(file) ? AddFileResource(StringText(file.datum)) : IdIfType(file, ValueTag::kResource);
}

RscType ResourceKindOfValue(Value file) {
    // Judged by the extension alone, without opening the file, so a missing file still has a kind.
    if (IsNamedByText(file)) return GetRscTypeByExt(StringText(file.datum));
    const CacheFile* record = world.resources->GetFile(IdIfType(file, ValueTag::kResource));
    return record ? PlainRscType(record->type) : RscType::kOther;
}

}  // namespace orvak::server
