// The methods of a datum that is a zip archive. Its `name` is the archive's path, its `contents` list the entries, and
// `_binobj` holds the open archive. Each method gives 1 or 0.

#include "server/builtins/method_table.h"
#include "server/builtins/texts/text_pieces.h"
#include "server/model/hosting/safety.h"
#include "server/model/hosting/server_log.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "utils/archives/zip_file.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"

namespace orvak::server {
namespace {

// The archive as a script object holds it. Adding and unzipping report through the overridden
// callbacks, which leave their findings in the members; `Add` and `ExtractUnder` reset those, run
// the work and read them afterwards. The members thus belong to one operation at a time.
class QX_ZipFile final : public ZipFile, public InternalData {
public:
    QX_ZipFile() { SetOverwriteMode(OverwriteMode::kOverwrite); }

    /// The names that the entries were given; nothing after a failure.
    std::optional<std::vector<std::string>> Add(std::string_view path, std::string_view name) {
        // A failed run may have left names behind, and a successful one leaves the list moved
        // from.
        added.clear();
        return AddPath(path, name) ? std::optional(std::move(added)) : std::nullopt;
    }

    /// Whether it went well and gave at least one file.
    bool ExtractUnder(std::string_view entryFolder, std::string_view target) {
        filter = ConvertSlashes(entryFolder);
        // Both start as false, so an archive that never reports back counts as failed. A folder
        // that matches no entry finishes well but extracts nothing, and gives false too.
        hasSucceeded = hasExtracted = false;
        Unzip(target);
        return hasSucceeded && hasExtracted;
    }

private:
    void OnFinished(bool success, const std::string& message) override {
        hasSucceeded = success;
        if (!success && !message.empty()) ServerLogPrintf("UnzipReturn(%d,%s)\n", success, message.c_str());
    }

    void OnFileExists(const std::string&) override { Extract(true, true); }
    // An empty filter lets every entry through.
    bool AcceptEntry(const std::string& name) override { return filter.empty() || PathIsUnder(name, filter); }
    void OnFileAdded(const std::string&, const std::string& name) override { added.push_back(name); }
    void OnFileExtracted(const std::string&, const std::string&) override { hasExtracted = true; }

    std::string filter;
    std::vector<std::string> added;
    bool hasSucceeded = false;
    bool hasExtracted = false;
};

// The pointer is borrowed from the object in `_binobj`, so it must not be used after that variable
// is cleared. Null when the variable holds no zip archive.
QX_ZipFile* ArchiveOf(const MethodCall& call) {
    return GetInternalData<QX_ZipFile>(GetVarValueQuiet(call.Src(), FixedName::kBinobj), InternalKind::kZipArchive);
}

void ListEntries(const MethodCall& call, const std::vector<std::string>& names) {
    const Value list = GetVarValueQuiet(call.Src(), FixedName::kContents);
    // A script may have put something else into `contents`; the names are then dropped, and the
    // archive itself is not affected.
    if (!GetList(list)) return;
    for (const std::string& name : names) AppendTextItem(list, name);
}

bool Close(MethodCall& call) {
    return SetObjVar(call.Src(), FixedName::kBinobj, kNullValue) &&
           SetObjVar(call.Src(), FixedName::kContents, kNullValue);
}

/// An archive that cannot be read counts as empty, and one without a path lies in a temporary file. One whose entries
/// cannot all be listed is refused.
bool Open(MethodCall& call) {
    // The old archive is let go first, since the new one may have the same path.
    if (!Close(call)) return false;
    auto archive = std::make_unique<QX_ZipFile>();
    const ScriptText name(GetVarValueQuiet(call.Src(), FixedName::kName));
    if (name.Size() == 0) {
        UniqueFile temporary = OpenTempFile();
        if (!temporary) return false;
        archive->OpenFp(std::move(temporary));
    } else {
        // Write access is asked for at once, because the same open archive serves `Import` later.
        const std::optional<std::string> path = CheckFileAccess(name.Bytes(), FileUse::kReadAndWrite);
        if (!path) return false;
        archive->Open(*path);
    }

    const std::optional<std::vector<std::string>> names =
        archive->EntryCount() == 0 ? std::vector<std::string>() : archive->EntryNames();
    // Nothing has been stored yet, so the datum stays closed after this failure.
    if (!names) return false;
    // The object takes the archive over and `archive` is empty from here on, which is why the
    // names were read above.
    const OwnedValue handle(NewInternalObject(InternalKind::kZipArchive, std::move(archive)));
    SetObjVar(call.Src(), FixedName::kBinobj, handle.Get());
    SetObjVar(call.Src(), FixedName::kContents, NewList().Get());
    ListEntries(call, *names);
    return !handle->IsNull();
}

bool ClearContents(MethodCall& call) {
    const OwnedValue list(GetVarValueQuiet(call.Src(), FixedName::kContents));
    // The list is shortened to 0 and not replaced, so a script that holds it sees it emptied, and
    // later imports show up in it.
    if (GetList(list.Get())) WriteBuiltinVar(list.Get(), FixedName::kLen, MakeNumberValue(0));
    QX_ZipFile* archive = ArchiveOf(call);
    return archive && archive->Create();
}

bool Import(MethodCall& call) {
    const std::optional<std::string> path = CheckFileAccess(call.Text(0), FileUse::kReadAndWrite);
    QX_ZipFile* archive = ArchiveOf(call);
    if (!path || !archive) return false;
    // Entries go in by a single import of a file or folder; a second import needs `ClearContents`
    // in between.
    if (archive->EntryCount() > 0) {
        ServerLogPrintf("Adding to existing zip is not yet supported; call Clear() first\n");
        return false;
    }
    // Without a second argument the entry is named after the first one as the script wrote it, not
    // after the checked path. "/data/a.txt" is stored as "data/a.txt", so that it unpacks below
    // whatever folder is chosen.
    const auto names = archive->Add(*path, NativePath(StripDriveAndRoot(call.Text(call.Text(1).empty() ? 0 : 1))));
    if (names) ListEntries(call, *names);
    return names.has_value();
}

bool Export(MethodCall& call) {
    // No target means the current folder, and an empty second argument means all entries.
    const std::string_view folder = call.Text(0).empty() ? "./" : call.Text(0);
    const std::optional<std::string> target = CheckFileAccess(folder, FileUse::kReadAndWrite);
    QX_ZipFile* archive = ArchiveOf(call);
    return target && archive && archive->ExtractUnder(call.Text(1), *target);
}

// An archive does not lose entries: worlds are told so in these words, and get 0, as they always have been.
bool Remove(MethodCall&) {
    ServerLogPrintf("Zipfile.Remove() is not yet implemented\n");
    return false;
}

// The function is a template argument, so the lambda captures nothing and can be stored as a plain
// function pointer. The flag limits each row to datums that are zip archives.
template <bool kRun(MethodCall&)>
constexpr BuiltinMethod Method(StringId name) {
    return {.name = name,
            .receivers = Receiver::kDatum,
            .run = [](MethodCall& call) { return NumberResult(kRun(call)); },
            .datumFlags = TypeFlag::kZipArchive};
}

constexpr BuiltinMethod kMethods[] = {
    Method<Open>(FixedName::kOpen),
    Method<Close>(FixedName::kClose),
    Method<ClearContents>(FixedName::kClearContents),
    Method<Import>(FixedName::kImport),
    Method<Export>(FixedName::kExport),
    Method<Remove>(FixedName::kRemove),
};

}  // namespace

MethodRows ZipMethods() {
    return kMethods;
}

}  // namespace orvak::server
