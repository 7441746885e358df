// Which built-in methods `hascall` admits to.

#include <algorithm>
#include <string_view>

#include "server/model/values/strings.h"
#include "server/procs/proc_lookup.h"
#include "server/procs/upward_calls.h"

namespace orvak::server {
namespace {

// One bit for each kind of value, so that a group can name several owners at once and a single AND
// tests them.
enum Owner : uint16_t {
    kTurf = 1 << 0,
    kObj = 1 << 1,
    kMob = 1 << 2,
    kArea = 1 << 3,
    kClient = 1 << 4,
    kDatum = 1 << 5,
    kImage = 1 << 6,
    kWorld = 1 << 7,
    kList = 1 << 8,
    kSavefile = 1 << 9,
    kAtom = kTurf | kObj | kMob | kArea,
};

// Names that share their owners and the world version from which they exist; 0 means in every
// version.
struct MethodGroup {
    int owners;
    uint32_t sinceVersion;
    // Unused places hold empty names, which is why `HasBuiltinMethod` turns down an empty name
    // before it searches.
    std::array<std::string_view, 12> names;
};

// A name may stand in several groups, and one that matches is enough, so their order is free.
// `Cross` is listed for objs and mobs from version 490 but for turfs and areas only from 512: in a
// world of version 500 a mob has it and a turf does not.
constexpr MethodGroup kMethodGroups[] = {
    {kAtom, 0, {"Exit", "Enter", "Stat", "Entered", "Exited"}},
    {kAtom | kClient | kDatum | kImage, 0, {"New", "Del"}},
    {kMob, 0, {"Login", "Logout", "Bump"}},
    {kMob | kObj | kClient | kImage, 0, {"Move"}},
    {kAtom | kClient, 0, {"Click", "DblClick", "MouseUp", "MouseDown", "MouseDrop", "MouseDrag"}},
    {kAtom | kClient, 0, {"MouseEntered", "MouseExited"}},
    {kAtom | kClient, 500, {"MouseMove"}},
    {kAtom | kClient, 508, {"MouseWheel"}},
    {kClient, 0, {"North", "South", "East", "West", "Northeast", "Northwest", "Southeast", "Southwest", "Center"}},
    {kClient, 0, {"SendPage", "Command", "/icon"}},
    {kList, 0, {"Add", "Remove", "Find", "Copy", "Cut", "Swap", "Insert"}},
    {kList, 510, {"Join"}},
    {kList, 514, {"Splice"}},
    {kList, 515, {"RemoveAll"}},
    {kAtom | kDatum | kImage, 0, {"Write", "Read"}},
    {kClient | kWorld, 0, {"Import", "Export"}},
    {kAtom | kClient | kDatum | kImage | kWorld, 0, {"Topic"}},
    {kSavefile, 0, {"ExportText", "ImportText", "Lock", "Unlock", "Flush"}},
    {kObj | kMob, 490, {"Cross", "Crossed", "Uncross", "Uncrossed"}},
    {kTurf | kArea, 512, {"Cross", "Crossed", "Uncross", "Uncrossed"}},
    {kWorld, 0, {"Repop", "Reboot"}},
    {kWorld, 437, {"GetScores", "SetScores", "GetMedal", "SetMedal", "ClearMedal"}},
    {kWorld, 508, {"Error"}},
    {kWorld, 513, {"Profile"}},
    {kWorld, 515, {"Tick"}},
};

// Gives a single bit, or 0 for a value that owns no built-in methods, such as a number. As 0
// shares no bit with any group, such a value fails every test.
int OwnerOf(Value value) {
    switch (value.tag) {
        case ValueTag::kTurf: return kTurf;
        case ValueTag::kObj: return kObj;
        case ValueTag::kMob: return kMob;
        case ValueTag::kArea: return kArea;
        case ValueTag::kClient: return kClient;
        case ValueTag::kDatum: return kDatum;
        case ValueTag::kImage: return kImage;
        case ValueTag::kWorld: return kWorld;
        case ValueTag::kSavefile: return kSavefile;
        default: return IsListTag(value.tag) ? kList : 0;
    }
}

// Owner, version and name must all match within the same group. Names are compared exactly, case
// included.
bool HasBuiltinMethod(Value value, std::string_view name) {
    return !name.empty() && std::ranges::any_of(kMethodGroups, [&](const MethodGroup& group) {
        return (group.owners & OwnerOf(value)) != 0 && WorldVersion() >= group.sinceVersion &&
               std::ranges::find(group.names, name) != group.names.end();
    });
}

}  // namespace

// Looks for a proc or verb of the world first, by loose name matching, and then in the table
// above.
bool HasCallable(Value value, StringId name) {
    // A pointer is asked about what it points to, and both lookups use that same value.
    const OwnedValue target = value.Is(ValueTag::kPointer) ? ReadPointer(value) : OwnedValue(value);
    return FindProcByName({CallFlag::kVerbs, CallFlag::kProcs}, name, 0, target.Get(), NameMatch::kLoose) != kNoId ||
           HasBuiltinMethod(target.Get(), StringText(name));
}

}  // namespace orvak::server
