/*
 * Carries out the file work of scripts: reading into a text, copying, deleting, listing, dating
 * and hashing. A text or a `file()` goes through the access check to a path on disk, while a
 * resource is read from the world's resource table by its id. Copying and making a resource first
 * turn icons, and datums with their own proc, into something that has contents. Savefiles are
 * flushed before a disk copy and closed before a deletion, since an open one may differ from its
 * file.
 */
#include "server/builtins/files/file_builtins.h"

#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "server/builtins/files/file_copying.h"
#include "server/builtins/receivers.h"
#include "server/builtins/texts/number_texts.h"
#include "server/builtins/texts/text_pieces.h"
#include "server/model/hosting/safety.h"
#include "server/model/tables/file_resources.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/bytes/digests.h"
#include "utils/bytes/file_pieces.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBadFile = "bad file";

bool NamesDiskFile(Value value) {
    return value.IsString() || value.Is(ValueTag::kFile);
}

// The runtime error does not leave this function, so a caller must still stop when it gives false.
bool CheckNamesDiskFile(Value value) {
    if (!NamesDiskFile(value)) RuntimeError(kBadFile);
    return NamesDiskFile(value);
}

/// Nothing for the empty name, and for what names no file.
std::optional<std::string> CheckedPath(Value file, FileUse use) {
    // A value of the wrong kind becomes the empty name, so it gives nothing and raises no "bad
    // file". Callers that want that error ask `CheckNamesDiskFile` first.
    const std::string_view name = NamesDiskFile(file) ? StringText(file.datum) : std::string_view();
    return name.empty() ? std::nullopt : CheckFileAccess(name, use);
}

// Null stands alike for a value that names no file, a refused path and a file that does not open.
UniqueFile OpenToRead(Value file) {
    const std::optional<std::string> path = CheckedPath(file, FileUse::kRead);
    return path ? OpenFile(*path, "rb") : nullptr;
}

/// Hands a file or a resource to `take`, piece by piece. False when it cannot be opened.
template <typename Take>
bool ReadPieces(Value file, Take take) {
    // A resource arrives as one piece and a disk file in as many as it takes, so `take` must be
    // able to add up its result.
    if (file.Is(ValueTag::kResource)) {
        const std::optional<std::vector<uint8_t>> contents = world.resources->ReadContents(file.datum);
        if (contents) take(ByteView(*contents));
        return contents.has_value();
    }
    const UniqueFile stream = OpenToRead(file);
    if (stream) ForEachFilePiece(stream.get(), take);
    return stream != nullptr;
}

bool HasRscFileProc(Value value) {
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    return datum && datum->flags.Has(TypeFlag::kRscFile);
}

/// An icon becomes the resource that it is stored as; anything else stays what it is.
OwnedValue AsFile(Value value) {
    // The proc may give back any kind of value, so callers look at the tag again afterwards.
    if (HasRscFileProc(value))
        return OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, FixedName::kRscFile, value));
    const InternalObject* object = GetInternalObj(IdIfType(value, ValueTag::kInternalObject));
    if (!object || !object->data) return OwnedValue(value);
    return OwnedValue(MakeRefValue(object->data->StoreAsResource(), ValueTag::kResource));
}

bool CopyResource(ResourceId resource, const std::string& target) {
    // A recipe names resources of this run, and would mean nothing in a file.
    if (world.iconCache) resource = world.iconCache->GetConvertedResource(resource);
    const std::optional<std::vector<uint8_t>> contents = world.resources->ReadContents(resource);
    // The contents are in memory before the target is opened, so a resource that cannot be read
    // leaves the target alone.
    return contents && CopyBytesToFile(*contents, target);
}

bool CopyDiskFile(const std::string& source, const std::string& target) {
    // "a/" to "b/" copies a tree. With a separator on one side only, the pair is handled as single
    // files.
    return IsFolderPath(source) && IsFolderPath(target) ? CopyFolderTree(source, target) : CopyOneFile(source, target);
}

/// A link goes itself, not what it leads to, so it takes the right to delete in the folder that it lies in.
bool DeleteLink(std::string_view link) {
    // For "/w/data/old" the folder "/w/data" is checked and "old" put back after it. Checking the
    // whole name would give the path that the link leads to, and that would be deleted instead.
    const std::optional<std::string> folder = CheckFileAccess(GetFolderPart(link), FileUse::kDelete);
    return folder && RemoveFile(AddPath(*folder, GetFileName(link)));
}

}  // namespace

OwnedValue FileValueOf(Value value) {
    return AsFile(value);
}

bool CheckFitsText(uint64_t size) {
    // The bound itself still fits; one byte more does not.
    if (size <= kMaxStringLength) return true;
    RuntimeError(StrFormat("file too large for a text: %llu bytes, where a text holds at most %llu",
                           static_cast<unsigned long long>(size), static_cast<unsigned long long>(kMaxStringLength)));
    return false;
}

std::optional<std::string> ReadFileForText(std::FILE* file) {
    const std::optional<platform::FileInfo> info = platform::Stat(file);
    const uint64_t size = info ? info->size : 0;
    if (!CheckFitsText(size)) return std::nullopt;
    std::string text;
    // Room for the whole file is taken once, so the text need not grow with each piece.
    text.reserve(size);
    ForEachFilePiece(file, [&](ByteView piece) { text.append(piece.begin(), piece.end()); });
    return text;
}

OwnedValue FileToText(Value file) {
    std::optional<std::string> text;
    if (file.Is(ValueTag::kResource)) {
        const CacheEntry* entry = world.resources->GetEntry(file.datum);
        // The entry knows the size, so a resource that is too long is refused before its contents
        // are loaded.
        if (entry && !CheckFitsText(entry->size)) return {};
        const std::optional<std::vector<uint8_t>> contents = world.resources->ReadContents(file.datum);
        if (contents) text.emplace(AsText(ByteView(*contents)));
    } else if (const UniqueFile stream = OpenToRead(file)) {
        text = ReadFileForText(stream.get());
    }
    if (!text) return {};
    // Carriage returns go after the size check, so they count towards the bound: "a\r\nb" is
    // measured as 4 bytes and ends as 3.
    std::erase(*text, '\r');
    return TextResult(*text);
}

bool CopyFile(Value source, Value target) {
    // Held until the end, because the resource may have been made just now for this copy.
    const RootedValue from(AsFile(source));
    const bool isSavefile = from->Is(ValueTag::kSavefile);
    if (!CheckNamesDiskFile(target)) return false;
    if (!isSavefile && !from->Is(ValueTag::kResource) && !CheckNamesDiskFile(from.Get())) return false;

    const std::optional<std::string> targetPath = CheckedPath(target, FileUse::kReadAndWrite);
    if (!targetPath) return false;
    if (from->Is(ValueTag::kResource)) return CopyResource(from->datum, *targetPath);

    // The source may be an open savefile, or a folder with some in it, whose latest changes are
    // not on disk yet.
    FlushAllSavefiles();
    const std::optional<std::string> sourcePath =
        isSavefile ? GetSavefilePath(from->datum) : CheckedPath(from.Get(), FileUse::kReadAndWrite);
    return sourcePath && CopyDiskFile(*sourcePath, *targetPath);
}

OwnedValue ResourceFromValue(Value file) {
    if (NamesDiskFile(file)) {
        if (!CheckedPath(file, FileUse::kReadAndWrite)) return {};
        return OwnedValue(MakeRefValue(AddFileResource(StringText(file.datum)), ValueTag::kResource));
    }
    OwnedValue stored = AsFile(file);
    // A proc that gives a text or a `file()` ends here as null, for only a resource is passed on.
    return stored->Is(ValueTag::kResource) ? stored : OwnedValue();
}

bool DeleteFile(Value file) {
    if (!CheckNamesDiskFile(file)) return false;
    const std::string absolute = GetAbsolutePath(StringText(file.datum));
    // This test comes before `CheckedPath`, whose result has its links resolved. The trailing
    // separator is dropped so that "pack/" still leaves the name "pack" to delete.
    if (!absolute.empty() && IsLink(absolute)) return DeleteLink(WithoutTrailingSep(absolute));

    const std::optional<std::string> path = CheckedPath(file, FileUse::kDelete);
    if (!path) return false;
    // Must come before the deletion, so that no open savefile goes on using a file that is gone.
    CloseSavefilesUnderPath(*path);
    return DeletePath(*path);
}

Value FileExists(Value file) {
    if (!NamesDiskFile(file)) return kNullValue;
    const std::optional<std::string> path = CheckedPath(file, FileUse::kRead);
    // A refused path counts as a file that does not exist, not as null.
    return MakeTruthValue(path && IsFile(*path));
}

uint32_t FileLength(Value file) {
    // A value of the wrong kind gives 0 here, without a runtime error.
    const std::optional<std::string> path = CheckedPath(file, FileUse::kRead);
    return path ? FileSize(*path) : 0;
}

OwnedValue FileList(Value path) {
    const std::string wanted = NativePath(NamesDiskFile(path) ? StringText(path.datum) : std::string_view());
    // A view into `wanted`, which must outlive it. "maps/to" splits into the folder "maps/" and
    // the start "to"; a bare "to" has no folder, so "./" is listed.
    const std::string_view folder = GetFolderPart(wanted);
    const std::optional<std::string> checked = CheckFileAccess(folder.empty() ? "./" : folder, FileUse::kRead);
    if (!checked) return {};

    OwnedValue names = NewList();
    for (const std::string& name : ListDir(*checked)) {
        // Letter case is ignored, so "to" finds "Town.txt" as well. An empty start matches every
        // name, and names are given without their folder.
        if (StartsWithNoCase(name, GetFileName(wanted))) AppendTextItem(names.Get(), name);
    }
    return names;
}

Value FileTime(Value file, FileTimeKind kind) {
    const std::optional<std::string> path = CheckNamesDiskFile(file) ? CheckedPath(file, FileUse::kRead) : std::nullopt;
    if (!path || !IsFile(*path)) return kNullValue;
    const uint32_t modified = FileModTime(*path);
    // Where no creation time is known, the time of the last change stands in for it.
    const uint32_t seconds = kind == FileTimeKind::kCreated ? FileCreateTime(*path).value_or(modified) : modified;
    // A file changed one hour after the epoch gives 3600 * 10 = 36000.
    return MakeNumberValue(static_cast<float>(static_cast<uint32_t>(seconds - kScriptEpoch)) * 10);
}

OwnedValue Md5OfValue(Value value) {
    // A text is hashed as it is and never taken for a file name; the contents of a file need a
    // `file()`.
    if (value.IsString()) return TextResult(md5(StringText(value.datum)));
    if (value.Is(ValueTag::kResource)) {
        const std::optional<std::vector<uint8_t>> contents = world.resources->ReadContents(value.datum);
        return contents ? TextResult(md5sum(*contents)) : OwnedValue();
    }
    const UniqueFile file = OpenToRead(value);
    return file ? TextResult(md5file(file.get())) : OwnedValue();
}

OwnedValue Sha1OfValue(Value value) {
    Sha1Context context;
    Sha1Init(context);
    // Texts are taken out first, since `ReadPieces` would open the file of that name.
    if (value.IsString()) {
        Sha1Update(context, AsBytes(StringText(value.datum)));
    } else if (!ReadPieces(value, [&](ByteView piece) { Sha1Update(context, piece); })) {
        return {};
    }
    return TextResult(StringEditor().AddHex(Sha1Final(context)).View());
}

}  // namespace orvak::server
