// Reading a savefile's file, and what is done about one that is not as it should be. A temporary file, which may be a
// copy of what a player sent, is repaired like any other but leaves no files beside it.

#include <array>
#include <chrono>
#include <utility>

#include "platform/clocks.h"
#include "server/model/values/strings.h"
#include "server/storage/savefiles/file_errors.h"
#include "server/storage/savefiles/node_linking.h"
#include "server/storage/savefiles/savefile_file.h"
#include "server/storage/savefiles/text_form.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/paths.h"
#include "utils/files/streams.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr int kMostBackups = 10;

std::string_view WithoutExtension(std::string_view path) {
    return path.substr(0, path.size() - GetFileExt(path).size());
}

/// Without an extension; empty when all are taken.
std::string UnusedBackupName(std::string_view path) {
    for (int number = 0; number < kMostBackups; ++number) {
        const std::string name = StrCat(WithoutExtension(path), StrFormat("_bad_%.3d", number));
        if (!IsFile(name + ".sav") && !IsFile(name + ".txt")) return name;
    }
    return "";
}

/// A world that older servers can run has no place in its file for a target, and so has asked for none.
SavefileVersion::Release TargetOfWorld() {
    if (WorldVersion() < SavefileVersion::kNewForms) return {static_cast<uint16_t>(WorldVersion())};
    if (world.header.format.minServerVersion < SavefileVersion::kNewForms) return {};
    return {world.settings.savefileVersion, world.settings.savefileBuild};
}

}  // namespace

void SavefileFile::Load() {
    if (!needsLoading) return;
    Forget();
    // Without a lock, what another process is writing would look like damage.
    if (lock == LockMode::kNone && !TakeSharedLock()) return;
    needsLoading = false;
    const bool wasExclusive = IsLockedExclusively();

    std::vector<NodeRecord> records;
    const Condition condition = ReadBlocks(records);
    if (condition == Condition::kUnreadable) return RefuseUnreadable();
    const LinkFaults faults = LinkNodes(std::move(records), tree, NameText());
    if (!faults.orphans.empty() || !faults.relinked.empty()) MendLinks(faults.relinked, faults.orphans, condition);

    if (condition != Condition::kSound) {
        InternalBugPrinter("Ccorrupt or invalid savefile '%s'\n", NameText());
        // A file that ends inside a block which no killed append can have left is kept as a backup too, version record
        // or not, rather than read-only in the way of every later save.
        const bool isRepairable =
            condition == Condition::kDamaged && (versionBlock != kNoBlock || blocks.EndsCutShort());
        isCorrupt = !isRepairable || !Recover();
        if (isRepairable && isCorrupt) InternalBugPrinter("Aborted restoration\n");
    }
    if (IsLockedExclusively() && !wasExclusive) TakeSharedLock();
}

void SavefileFile::RefuseUnreadable() {
    ReportSavefileError(StrFormat("error reading savefile %s", NameText()), Stream());
    std::clearerr(Stream());
    tree.Clear();
    isCorrupt = true;
    needsLoading = true;
}

void SavefileFile::Forget() {
    tree.Clear();
    isCorrupt = false;
    version = {.target = TargetOfWorld()};
    versionBlock = kNoBlock;
    storedVersion.clear();
}

SavefileFile::Condition SavefileFile::ReadBlocks(std::vector<NodeRecord>& records) {
    // Only a writer that died holding the exclusive lock can have left a block unfinished, and whatever it was writing
    // there had not yet taken the place of anything.
    bool isSound = blocks.Load(Stream(), FileMemory::LastBlock::kMayBeUnfinished, MayBeUnfinishedRecord);
    blocks.SetExclusive(IsLockedExclusively());

    std::optional<FMemBlock> block = blocks.NextUsedBlock(kNoBlock);
    if (block && block->size == SavefileVersion::kRecordSize) {
        if (!ReadVersion(*block)) return std::ferror(Stream()) ? Condition::kUnreadable : Condition::kRefused;
        block = blocks.NextUsedBlock(block->position);
    } else if (block) {
        version.format = 0;
    }
    for (; block && block->type == BlockType::kUsed; block = blocks.NextUsedBlock(block->position)) {
        std::optional<NodeRecord> record = ReadNodeRecord(Stream(), *block);
        if (record) records.push_back(std::move(*record));
        isSound &= record.has_value();
    }
    if (std::ferror(Stream())) return Condition::kUnreadable;
    return isSound ? Condition::kSound : Condition::kDamaged;
}

bool SavefileFile::ReadVersion(const FMemBlock& block) {
    std::array<uint8_t, SavefileVersion::kRecordSize> record;
    if (!ReadBytes(Stream(), record)) return ReportSavefileError("error reading savefile version", Stream());
    const std::optional<SavefileVersion> read = SavefileVersion::Decode(record);
    if (!read) {
        InternalBugPrinter("Savefile is corrupt or server is out of date!\n");
        return false;
    }
    version = *read;
    versionBlock = block.position;
    storedVersion.assign(record.begin(), record.end());
    return true;
}

/// A damaged file is left as it is, for its backup. An orphan that cannot be moved out stays, under the root.
void SavefileFile::MendLinks(std::span<SavefileNode* const> relinked, std::span<const NodeRef> orphans,
                             Condition condition) {
    const bool mayWrite = condition == Condition::kSound && TakeWriteLock();
    if (mayWrite) {
        for (SavefileNode* node : relinked) Rewrite(*node);
    }
    for (const NodeRef& orphan : orphans) {
        const bool isExported = (mayWrite || condition != Condition::kSound) && ExportOrphan(*orphan);
        if (!isExported) {
            tree.Move(*orphan, tree.Root(), orphan->Name());
        } else if (mayWrite) {
            Remove(*orphan);
        }
    }
}

bool SavefileFile::ExportOrphan(SavefileNode& orphan) {
    if (lifespan == Lifespan::kTemporary) return true;
    const std::string lostPath = StrCat(WithoutExtension(path), "_lost.txt");
    const char* orphanName = StringText(orphan.Name()).data();
    InternalBugPrinter("Orphan savefile buffer %s exported to %s\n", orphanName, lostPath.c_str());

    StringEditor text;
    text.AddPrintf("//Orphan savefile buffer '%s' found on ", orphanName);
    text.AddTimeStr(std::chrono::duration_cast<std::chrono::seconds>(platform::WallNow()).count()).Add('\n');
    const bool isWhole = ExportSavefileText(*this, orphan, text, TopName::kShown);
    text.Add("//End of exported data.\n");

    const UniqueFile lost = isWhole ? OpenFile(lostPath, "a") : nullptr;
    if (lost && WriteBytes(lost.get(), AsBytes(text.View())) && std::fflush(lost.get()) == 0) return true;
    InternalBugPrinter("Failed to write to '%s'\n", lostPath.c_str());
    return false;
}

/// Builds a new file from the text form of what could be read.
bool SavefileFile::Recover() {
    InternalBugPrinter("Attempting auto-recovery of '%s'\n", path.c_str());
    StringEditor text;
    if (!TakeWriteLock() || !ExportSavefileText(*this, tree.Root(), text)) return false;
    if (lifespan == Lifespan::kTemporary ? !RemoveFile(path) : !BackUp(text.View())) return false;

    const SavefileVersion::Release target = version.target;
    CloseStream();
    if (!OpenStream() || !BeginChanges()) return false;
    version.target = target;
    return ImportSavefileText(*this, tree.Root(), text.View());
}

bool SavefileFile::BackUp(std::string_view text) {
    const std::string backupName = UnusedBackupName(path);
    const std::string filePath = backupName + ".sav";
    const std::string textPath = backupName + ".txt";
    if (backupName.empty() || !WriteWholeFile(textPath, text)) return false;
    if (!RenameFile(path, filePath)) {
        InternalBugPrinter("Failed to backup savefile; aborting\n");
        return false;
    }
    InternalBugPrinter(
        "Backed up old savefile as '%s' and exported text to '%s'.  REMOVE OR RENAME THESE FILES.  If too many of "
        "these "
        "files build up, auto-recovery will be disabled.\n",
        filePath.c_str(), textPath.c_str());
    return true;
}

}  // namespace orvak::server
