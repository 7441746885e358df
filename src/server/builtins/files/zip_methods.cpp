// The methods of a datum that is a zip archive. Its `name` is the archive's path, its `contents` list the entries, and
// `_binobj` holds the open archive. Each method gives 1 or 0.

#include <unordered_set>

#include "server/builtins/methods/method_table.h"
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

class QX_ZipFile final : public ZipFile, public InternalData {
public:
    QX_ZipFile() { SetOverwriteMode(OverwriteMode::kOverwrite); }

    /// The names that the new entries were given; nothing after a failure. The entries that the archive holds stay,
    /// except those that a new one replaces.
    std::optional<std::vector<std::string>> Add(std::string_view path, std::string_view name) {
        added.clear();
        return AddPathKeepingEntries(path, name) ? std::optional(std::move(added)) : std::nullopt;
    }

    /// Whether it went well and gave at least one file.
    bool ExtractUnder(std::string_view entryFolder, std::string_view target) {
        filter = ConvertSlashes(entryFolder);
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
    bool AcceptEntry(const std::string& name) override { return filter.empty() || PathIsUnder(name, filter); }
    void OnFileAdded(const std::string&, const std::string& name) override { added.push_back(name); }
    void OnFileExtracted(const std::string&, const std::string&) override { hasExtracted = true; }

    std::string filter;
    std::vector<std::string> added;
    bool hasSucceeded = false;
    bool hasExtracted = false;
};

QX_ZipFile* ArchiveOf(const MethodCall& call) {
    return GetInternalData<QX_ZipFile>(GetVarValueQuiet(call.Src(), FixedName::kBinobj), InternalKind::kZipArchive);
}

void ListEntries(const MethodCall& call, const std::vector<std::string>& names) {
    const Value list = GetVarValueQuiet(call.Src(), FixedName::kContents);
    if (!GetList(list)) return;
    for (const std::string& name : names) AppendTextItem(list, name);
}

void EmptyEntryList(const MethodCall& call) {
    const OwnedValue list(GetVarValueQuiet(call.Src(), FixedName::kContents));
    if (GetList(list.Get())) WriteBuiltinVar(list.Get(), FixedName::kLen, MakeNumberValue(0));
}

/// After entries were replaced or removed, the list is made again from the archive.
void ListEntriesAnew(const MethodCall& call, QX_ZipFile& archive) {
    EmptyEntryList(call);
    ListEntries(call, archive.EntryNames().value_or(std::vector<std::string>()));
}

/// The names in an archive that a world means by a text: separators as the archive has them, no root, no trailing
/// separator.
std::string ArchiveName(std::string_view text) {
    return std::string(WithoutTrailingSep(StripDriveAndRoot(NativePath(text))));
}

bool Close(MethodCall& call) {
    return SetObjVar(call.Src(), FixedName::kBinobj, kNullValue) &&
           SetObjVar(call.Src(), FixedName::kContents, kNullValue);
}

/// An archive that cannot be read counts as empty, and one without a path lies in a temporary file.
bool Open(MethodCall& call) {
    if (!Close(call)) return false;
    auto archive = std::make_unique<QX_ZipFile>();
    const ScriptText name(GetVarValueQuiet(call.Src(), FixedName::kName));
    if (name.Size() == 0) {
        UniqueFile temporary = OpenTempFile();
        if (!temporary) return false;
        archive->OpenFp(std::move(temporary));
    } else {
        const std::optional<std::string> path = CheckFileAccess(name.Bytes(), FileUse::kReadAndWrite);
        if (!path) return false;
        archive->Open(*path);
    }

    const std::vector<std::string> names = archive->EntryNames().value_or(std::vector<std::string>());
    const OwnedValue handle(NewInternalObject(InternalKind::kZipArchive, std::move(archive)));
    SetObjVar(call.Src(), FixedName::kBinobj, handle.Get());
    SetObjVar(call.Src(), FixedName::kContents, NewList().Get());
    ListEntries(call, names);
    return !handle->IsNull();
}

bool ClearContents(MethodCall& call) {
    EmptyEntryList(call);
    QX_ZipFile* archive = ArchiveOf(call);
    return archive && archive->Create();
}

bool Import(MethodCall& call) {
    const std::optional<std::string> path = CheckFileAccess(call.Text(0), FileUse::kReadAndWrite);
    QX_ZipFile* archive = ArchiveOf(call);
    if (!path || !archive) return false;
    const bool keepsEntries = archive->EntryCount() > 0;
    const auto names = archive->Add(*path, NativePath(StripDriveAndRoot(call.Text(call.Text(1).empty() ? 0 : 1))));
    if (!names) return false;
    if (keepsEntries) {
        ListEntriesAnew(call, *archive);
    } else {
        ListEntries(call, *names);
    }
    return true;
}

bool Export(MethodCall& call) {
    const std::string_view folder = call.Text(0).empty() ? "./" : call.Text(0);
    const std::optional<std::string> target = CheckFileAccess(folder, FileUse::kReadAndWrite);
    QX_ZipFile* archive = ArchiveOf(call);
    return target && archive && archive->ExtractUnder(call.Text(1), *target);
}

/// The entries that the arguments name, each by a text or a list of texts, go; a folder goes with everything in it.
/// 1 when any went.
bool Remove(MethodCall& call) {
    std::unordered_set<std::string> names;
    for (const Value argument : call.Arguments()) {
        for (const Value item : ItemsOf(argument)) {
            std::string name = ArchiveName(StringText(IdIfType(item, ValueTag::kString)));
            if (!name.empty()) names.insert(std::move(name));
        }
    }
    QX_ZipFile* archive = ArchiveOf(call);
    if (!archive || names.empty()) return false;
    // An entry goes when its own name or the name of a folder on its way is among those given.
    const auto isNamed = [&](const std::string& entry) {
        const std::string_view name = WithoutTrailingSep(entry);
        for (size_t end = name.find('/'); end != std::string_view::npos; end = name.find('/', end + 1)) {
            if (names.contains(std::string(name.substr(0, end)))) return true;
        }
        return names.contains(std::string(name));
    };
    if (archive->RemoveEntries(isNamed).value_or(0) == 0) return false;
    ListEntriesAnew(call, *archive);
    return true;
}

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
