/*
 * Carries out what scripts do with a savefile's entries: listing, adding, removing, renaming,
 * reading and writing them by id and path. Functions that change the tree go through
 * `RequireChangeableSavefile`, which flushes the buffer and takes the write lock before any node
 * is touched. Values themselves are passed on to `ReadSavefileValueAt` and `WriteSavefileValueAt`.
 */
#include "server/storage/savefiles/savefile_entries.h"

#include <ranges>

#include "server/model/tables/small_records.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/procs/upward_calls.h"
#include "server/storage/savefiles/saved_values.h"
#include "server/storage/savefiles/savefile.h"
#include "utils/files/streams.h"

namespace orvak::server {
namespace {

bool Refuse(std::string_view message) {
    RuntimeError(message);
    return false;
}

// Lets a savefile through that exists but is not open. `DirectoryOf` then gives null, so listing
// its entries yields none and reports no error.
SavefileRef RequireSavefile(uint32_t id) {
    SavefileRef savefile = GetSavefile(id);
    if (!savefile) RuntimeError("bad savefile");
    return savefile;
}

/// With the write lock, and all its data on file. Null when it cannot be changed.
SavefileRef RequireChangeableSavefile(uint32_t id) {
    const SavefileRef savefile = RequireOpenSavefile(id);
    if (!savefile) return nullptr;
    if (savefile->File()->IsCorrupt()) RuntimeError("savefile is read-only");
    savefile->Flush();
    // Callers dereference `Directory()` without a check, so one that cannot be made again counts
    // as a failure here.
    return savefile->File()->BeginChanges() && savefile->Directory() ? savefile : nullptr;
}

SavefileNode* DirectoryOf(uint32_t id) {
    const SavefileRef savefile = RequireSavefile(id);
    return savefile ? savefile->Directory() : nullptr;
}

// In the order of the children's map, which is that of the name ids, neither alphabetical nor by
// rank. Listing and renaming share this view, so an index into the names finds the same entry as
// long as the children stay the same.
auto VisibleChildren(const SavefileNode& directory) {
    const auto isVisible = [](const SavefileNode* child) { return !child->IsHidden(); };
    return directory.children | std::views::values | std::views::filter(isVisible);
}

/// The savefile and the path, or `kNoId` for its current directory, that `<<` and `>>` work on.
std::optional<SavefileBuffer> EntryNamedBy(Value value) {
    if (value.Is(ValueTag::kSavefile)) return SavefileBuffer{.savefile = value.datum};
    if (!value.Is(ValueTag::kSavefileBuffer)) return std::nullopt;
    const SavefileBuffer* entry = GetSavefileBuf(value.datum);
    // A buffer whose record is not found still gives an entry, a default one, so
    // `OutputToSavefile` treats the target as a savefile's and not as something else.
    return entry ? *entry : SavefileBuffer();
}

}  // namespace

std::vector<std::string> SavefileEntryNames(uint32_t savefile) {
    std::vector<std::string> names;
    if (const SavefileNode* directory = DirectoryOf(savefile)) {
        for (const SavefileNode* child : VisibleChildren(*directory)) names.emplace_back(StringText(child->Name()));
    }
    return names;
}

bool HasSavefileEntry(uint32_t savefile, StringId name) {
    const SavefileNode* directory = DirectoryOf(savefile);
    const SavefileNode* child = directory ? directory->FindChild(name) : nullptr;
    return child && !child->IsHidden();
}

bool AddSavefileEntry(uint32_t id, StringId path) {
    const SavefileRef savefile = RequireChangeableSavefile(id);
    if (!savefile) return false;
    SavefileFile& file = *savefile->File();
    SavefileNode* node = file.Tree().Resolve(*savefile->Directory(), StringText(path), MissingNodes::kCreate);
    // `Resolve` makes nodes in memory only. Without `Store` the entry would have no block, and its
    // removal would report that it was not on file.
    return node && file.Store(*node);
}

bool RemoveSavefileEntry(uint32_t id, StringId path) {
    const SavefileRef savefile = RequireOpenSavefile(id);
    // A path that is missing from an intact file ends in false without the write lock being taken.
    // A corrupt file goes on regardless, to get its runtime error.
    const bool mayBeThere = savefile && (savefile->File()->IsCorrupt() || savefile->Find(StringText(path)));
    SavefileNode* node = mayBeThere && RequireChangeableSavefile(id) ? savefile->Find(StringText(path)) : nullptr;
    if (!node) return false;
    // Emptying the whole file lets go of an object being written as well; a directory holding one stays.
    SavefileFile& file = *savefile->File();
    if (node != &file.Tree().Root() && HoldsUnfinishedObject(*node)) return false;
    // The current directory may itself be among what is removed. The visit sets its buffer aside,
    // and at the end opens the data anew if the node is no longer the same.
    const DirectoryVisit visit(*savefile);
    const bool wasOnFile = node->place.block != kNoBlock;
    file.Remove(*node);
    return wasOnFile;
}

bool RenameSavefileEntry(uint32_t id, uint32_t index, StringId newName) {
    const SavefileRef savefile = RequireChangeableSavefile(id);
    if (!savefile) return false;
    SavefileNode& directory = *savefile->Directory();
    auto children = VisibleChildren(directory);
    // Stops at the end instead of running past it: index 5 among 3 visible entries gives `end()`,
    // and so the error.
    const auto found = std::ranges::next(children.begin(), index, children.end());
    if (found == children.end()) return Refuse("index out of bounds");

    // Cut to length before the search for a namesake, so names that differ only beyond 255 bytes
    // count as duplicates. A name that is false is refused without a runtime error.
    const OwnedValue name(InternStringValue(FitNodeName(StringText(newName))));
    if (ValueIsFalse(name.Get())) return false;
    // Finds hidden children too, so their names are taken as well. Renaming an entry to its own
    // name succeeds with nothing moved.
    if (const SavefileNode* namesake = directory.FindChild(name->datum)) {
        return namesake == *found || Refuse("duplicate directory name");
    }
    return savefile->File()->Move(**found, directory, name->datum);
}

OwnedValue ReadSavefileEntry(uint32_t id, StringId path) {
    const SavefileRef savefile = RequireSavefile(id);
    return savefile ? ReadSavefileValueAt(*savefile, path) : OwnedValue();
}

bool WriteSavefileEntry(uint32_t id, StringId path, Value value) {
    const SavefileRef savefile = RequireSavefile(id);
    return savefile && WriteSavefileValueAt(*savefile, path, value);
}

OwnedValue SavefileEntryValue(uint32_t savefile, StringId path) {
    return OwnedValue(AllocateSavefileBuf(savefile, path));
}

bool OutputToSavefile(Value target, Value value) {
    const std::optional<SavefileBuffer> entry = EntryNamedBy(target);
    // A failed write is reported here and still returns true, as the result only tells whether the
    // target was a savefile or an entry.
    if (entry && !WriteSavefileEntry(entry->savefile, entry->path, value)) RuntimeError("bad output");
    return entry.has_value();
}

OwnedValue DefaultInput(Value source) {
    if (const auto entry = EntryNamedBy(source)) return ReadSavefileEntry(entry->savefile, entry->path);
    RuntimeError("bad input src");
    return {};
}

uint32_t SavefileSize(uint32_t id) {
    const SavefileRef savefile = GetSavefile(id);
    // An unknown or closed savefile has size 0, without an error. Flushing before the measurement
    // makes the size include what was still in memory.
    if (!savefile || !savefile->SharedFile() || !savefile->SharedFile()->Stream()) return 0;
    savefile->Flush();
    return FileSize(savefile->SharedFile()->Stream());
}

}  // namespace orvak::server
