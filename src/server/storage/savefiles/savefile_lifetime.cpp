/*
 * Keeps the table of savefiles, whose ids are indexes into its slots, and connects each savefile
 * with a SavefileFile that several may share. OpenSavefile gives up the old file, then joins one
 * already open at the same real path or opens another and asks for the shared lock. A lock that is
 * not free may put the running proc to sleep; the lock callback or the end of the wait then
 * settles the request. Close cancels such waits before the file is let go, and DeleteSavefile
 * closes first and then empties the slot.
 */
#include "server/storage/savefiles/savefile_lifetime.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "server/model/every_kind/value_walk.h"
#include "server/model/hosting/safety.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/strings.h"
#include "server/procs/reply_waits.h"
#include "server/storage/savefiles/saved_values.h"
#include "server/storage/savefiles/savefile.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/locations.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

using SharedFile = std::shared_ptr<SavefileFile>;

constexpr TableKind kSavefileTable{"savefiles", 4096};

// An empty slot marks an id that NewSavefile may give out again. The list of deleted ones holds
// weak references, so it does not keep a savefile alive by itself.
struct SavefileTable : WorldExtension {
    void VisitValues(ValueVisitor& visitor) override {
        for (const SavefileRef& savefile : slots) {
            if (savefile) visitor(savefile->operation.values);
        }
        for (const std::weak_ptr<Savefile>& weak : deletedInUse) {
            if (const SavefileRef savefile = weak.lock()) visitor(savefile->operation.values);
        }
    }

    std::vector<SavefileRef> slots;
    /// One that a `Read` or `Write` proc deletes holds its operation's values until that ends.
    std::vector<std::weak_ptr<Savefile>> deletedInUse;
};

SavefileTable& Table() {
    return world.extensions.Get<SavefileTable>();
}

/// From the last id to the first.
template <typename Visit>
void ForEachSavefile(Visit visit) {
    // With three slots the ids run 2, 1, 0, and with none the loop does not start. The copied
    // reference keeps the savefile alive while the visitor deletes it and empties its slot.
    for (auto id = static_cast<uint32_t>(Table().slots.size()); id-- > 0;) {
        if (const SavefileRef savefile = Table().slots[id]) visit(id, *savefile);
    }
}

void Close(Savefile& savefile) {
    if (!savefile.SharedFile()) return;
    if (world.isLoaded) {
        WriteDeferredObjects(savefile);
        const Value value = savefile.AsValue();
        CancelReplyWaits(
            [value](const ReplyWait& wait) { return wait.kind == WaitKind::kTransfer && wait.data == value; });
    }
    savefile.SetFile(nullptr);
}

/// Makes the running proc wait for a lock that cannot be had at once, if it has the patience.
LockRequest RequestLock(Savefile& savefile, LockMode mode, LockPatience patience) {
    const SharedFile& file = savefile.SharedFile();
    const Value value = savefile.AsValue();
    const uint32_t key = NextReplyWaitSlot();
    const LockRequest request = file->RequestLock(mode, patience.seconds, [value, key](LockMode granted, LockTicket) {
        const SavefileRef waiter = GetSavefile(value.datum);
        const bool keepsFile = waiter->SharedFile()->EndLockWait(granted);
        // The reply goes out before Close, which would otherwise cancel this very wait.
        // EndLockWait comes before both, so the lock is on record when the proc is answered. A
        // grant of the shared lock answers 0, as only the exclusive one counts as true.
        ResolveReplyValue({WaitKind::kTransfer, key}, MakeTruthValue(granted == LockMode::kExclusive));
        if (!keepsFile) Close(*waiter);
    });
    if (request.ticket == kNoLockTicket) return request;

    const auto withdraw = [ticket = request.ticket, weak = std::weak_ptr(file)](const ReplyWait&, WaitEnd end) {
        if (end != WaitEnd::kCancelled) return;
        CancelFileLockRequest(ticket);
        // Another savefile on the same file may have gained the exclusive lock by now, and
        // EndLockWait would trade it for the shared one. The weak reference lets the file close
        // although a wait still names it.
        if (const SharedFile open = weak.lock(); open && !open->IsLockedExclusively())
            open->EndLockWait(LockMode::kNone);
    };
    const ReplyWait wait{
        .kind = WaitKind::kTransfer, .key = key, .data = value, .flags = patience.flags, .onEnd = withdraw};
    // If the proc cannot be made to wait, no wait exists that could end, so the request is
    // withdrawn by hand. The empty result tells OpenSavefile that the lock is neither held nor on
    // its way.
    if (WaitForReply(wait)) return request;
    withdraw(wait, WaitEnd::kCancelled);
    return {};
}

// Comparing real paths makes different names for one file lead to the same SavefileFile, and so to
// one tree and one lock. It reads the slots directly, because GetSavefile would select each
// savefile it passes.
SharedFile FindOpenFile(const std::string& realPath) {
    for (const SavefileRef& savefile : Table().slots) {
        if (savefile && savefile->SharedFile() && savefile->SharedFile()->Path() == realPath)
            return savefile->SharedFile();
    }
    return nullptr;
}

SharedFile OpenNamedFile(StringId name) {
    const std::optional<std::string> path = CheckFileAccess(StringText(name), FileUse::kReadAndWrite);
    return path ? SavefileFile::Open(name, *path, SavefileFile::Lifespan::kLasting) : nullptr;
}

SharedFile OpenTemporaryFile(Value contents) {
    const std::string path = GetRealPath(GetTempRscFile());
    const SharedFile file = SavefileFile::Open(InternString(path), path, SavefileFile::Lifespan::kTemporary);
    if (!file || !contents.Is(ValueTag::kResource)) return file;
    const auto [entry, cache] = world.resources->GetEntryAndCache(contents.datum);
    // The copy is flushed so that it is on file before anything loads it. On failure the last
    // reference ends here, and the destructor removes the temporary file.
    return entry && cache->DumpEntry(*entry, file->Stream()) && std::fflush(file->Stream()) == 0 ? file : nullptr;
}

/// The values that name entries of it.
void DeleteEntryValues(uint32_t savefile) {
    world.savefileBuffers.ForEach([savefile](uint32_t id, const SavefileBuffer& buffer) {
        if (buffer.savefile != savefile) return;
        EraseObject({ValueTag::kSavefileBuffer, id}, buffer.refCount);
        // Erasing the references may already have ended the entry, so it is looked up again before
        // it is deleted.
        if (GetSavefileBuf(id)) DeleteSavefileBuf(id);
    });
}

}  // namespace

SavefileRef GetSavefile(uint32_t id) {
    const SavefileRef savefile = id < Table().slots.size() ? Table().slots[id] : nullptr;
    if (savefile) savefile->Select();
    return savefile;
}

SavefileRef RequireOpenSavefile(uint32_t id) {
    const SavefileRef savefile = GetSavefile(id);
    if (savefile && savefile->File()) return savefile;
    RuntimeError("bad savefile");
    return nullptr;
}

OwnedValue NewSavefile() {
    std::vector<SavefileRef>& slots = Table().slots;
    // Gives the first empty slot, or the size of the table if there is none: with slots 0 and 2 in
    // use the id is 1, and with 0 and 1 in use it is 2 and a slot is added.
    const auto id = static_cast<uint32_t>(std::ranges::find(slots, nullptr) - slots.begin());
    if (id == kNoId) {
        ReportTableLimit(kSavefileTable, kNoId);
        return {};
    }
    if (id == slots.size()) slots.emplace_back();
    slots[id] = std::make_shared<Savefile>(id);
    world.savefiles.Attach(id, *slots[id]);
    return OwnedValue::Adopt(slots[id]->AsValue());
}

bool OpenSavefile(uint32_t id, Value source, LockPatience patience) {
    const SavefileRef savefile = GetSavefile(id);
    if (!savefile) {
        RuntimeError("bad savefile");
        return false;
    }
    // Close may drop the last other reference to the value that names the new file, so it is held
    // until the end.
    const RootedValue name(source);
    Close(*savefile);
    if (savefile->AsValue().IsNull()) return false;

    const bool isNamed = (name->IsString() || name->Is(ValueTag::kFile)) && !StringText(name->datum).empty();
    if (SharedFile open = isNamed ? FindOpenFile(GetRealPath(GetAbsolutePath(StringText(name->datum)))) : nullptr) {
        savefile->SetFile(std::move(open));
        return true;
    }
    savefile->SetFile(isNamed ? OpenNamedFile(name->datum) : OpenTemporaryFile(name.Get()));
    if (!savefile->SharedFile()) return false;

    const LockRequest request = RequestLock(*savefile, LockMode::kShared, patience);
    // A ticket counts as success, though the lock is still awaited: the savefile keeps its file,
    // and the callback closes it if not even a shared lock is left.
    if (request.held || request.ticket != kNoLockTicket) return true;
    InternalBugPrinter("Cannot open '%s': file is in use\n", savefile->SharedFile()->Path().c_str());
    savefile->SetFile(nullptr);
    return false;
}

bool LockSavefile(uint32_t id, LockPatience patience) {
    const SavefileRef savefile = GetSavefile(id);
    if (!savefile || !savefile->SharedFile()) return false;
    // While the proc waits this is false, and the callback brings the real answer later.
    return savefile->SharedFile()->IsLockedExclusively() || RequestLock(*savefile, LockMode::kExclusive, patience).held;
}

bool UnlockSavefile(uint32_t id) {
    const SavefileRef savefile = GetSavefile(id);
    if (!savefile || !savefile->SharedFile()) return false;
    // What is still unwritten needs the exclusive lock, so it is flushed before that is given up.
    savefile->Flush();
    if (savefile->SharedFile()->Unlock()) return true;
    Close(*savefile);
    return false;
}

void FlushSavefile(uint32_t id) {
    if (const SavefileRef savefile = GetSavefile(id)) savefile->Flush();
}

void FlushAllSavefiles() {
    ForEachSavefile([](uint32_t, Savefile& savefile) { savefile.Flush(); });
}

StringId GetSavefileName(uint32_t id) {
    if (const SavefileRef savefile = GetSavefile(id)) return savefile->Name();
    RuntimeError("bad savefile");
    return kNoId;
}

std::string GetSavefilePath(uint32_t id) {
    const SavefileRef savefile = GetSavefile(id);
    return savefile && savefile->SharedFile() ? savefile->SharedFile()->Path() : "";
}

void DeleteSavefile(uint32_t id) {
    const SavefileRef savefile = GetSavefile(id);
    if (!savefile || savefile->AsValue().IsNull()) return;

    // This reference keeps the release of the others from coming here again.
    const Value value = savefile->AsValue();
    ++savefile->refCount;
    Close(*savefile);
    // Closing can lead to a second deletion of the same savefile, which has then done all that
    // follows.
    if (savefile->AsValue().IsNull()) return;
    savefile->MarkDeleted();
    if (world.isLoaded && savefile->refCount > 1) {
        SetObjectTag(value, kNullValue);
        DeleteEntryValues(id);
        // The count is one less because of the reference added above: with two held elsewhere it
        // stands at 3, and 2 are to be erased. The value was copied earlier, since a deleted
        // savefile's own value is null.
        EraseObject(value, savefile->refCount - 1);
    }
    world.savefiles.Detach(id);
    Table().slots[id] = nullptr;
    std::erase_if(Table().deletedInUse, [](const std::weak_ptr<Savefile>& weak) { return weak.expired(); });
    // With the slot empty, this function holds one reference. Any more belong to an operation
    // still under way, whose values VisitValues must go on reaching.
    if (savefile.use_count() > 1) Table().deletedInUse.push_back(savefile);
}

void CloseSavefilesUnderPath(std::string_view path) {
    const std::string realPath = GetRealPath(path);
    if (realPath.empty()) return;
    ForEachSavefile([&](uint32_t id, const Savefile& savefile) {
        if (savefile.SharedFile() && PathIsUnder(savefile.SharedFile()->Path(), realPath)) DeleteSavefile(id);
    });
}

void DeleteAllSavefiles() {
    ForEachSavefile([](uint32_t id, const Savefile&) { DeleteSavefile(id); });
}

}  // namespace orvak::server
