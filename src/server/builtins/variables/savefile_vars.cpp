/*
 * Gives savefiles their built-in vars: name, current directory, position and the version they are
 * written for. The functions start from the savefile's id; those for the position and the target
 * version first require it to be open, and without that a read gives 0 and a write does nothing
 * more.
 */
#include <string_view>

#include "server/builtins/variables/var_table.h"
#include "server/model/hosting/hosting_state.h"
#include "server/storage/savefiles/savefile.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/files/paths.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using Release = SavefileVersion::Release;

/// Scripts are not told where on the machine a file is.
OwnedValue ReadName(Value savefile, StringId) {
    const StringId stored = GetSavefileName(savefile.datum);
    std::string_view name = StringText(stored);
    // A relative name gives nothing away and is returned as stored.
    if (!IsAbsolutePath(name)) return StringResult(stored);
    // With the world in /srv/w, the file /srv/w/saves/a.sav reads as saves/a.sav, and one outside
    // that folder as a.sav alone. The trailing separator keeps /srv/w2 from matching /srv/w.
    if (hosting.worldFolder.empty() || !ConsumePrefix(name, WithTrailingSep(hosting.worldFolder))) {
        return TextResult(GetFileName(name));
    }
    while (!name.empty() && IsPathSep(name.front())) name.remove_prefix(1);
    return TextResult(name);
}

void WriteName(Value savefile, StringId, Value name) {
    if (!OpenSavefile(savefile.datum, name)) RuntimeError("savefile not open");
}

// No current directory reads as the root.
OwnedValue ReadDirectory(Value object, StringId) {
    const SavefileNode* directory = GetSavefile(object.datum)->Directory();
    return TextResult(directory ? NodePathText(*directory) : "/");
}

void WriteDirectory(Value object, StringId, Value path) {
    GetSavefile(object.datum)->ChangeDirectory(StringText(IdIfType(path, ValueTag::kString)));
}

OwnedValue ReadEof(Value object, StringId) {
    const SavefileRef savefile = RequireOpenSavefile(object.datum);
    return NumberResult(savefile && savefile->IsAtEnd());
}

void WriteEof(Value object, StringId, Value number) {
    const SavefileRef savefile = RequireOpenSavefile(object.datum);
    // Only the sign counts: 0 goes to the start, above 0 to the end, and below 0 erases the data.
    // Clamping keeps the sign, where wrapping would turn 200 into -56 and erase.
    const int direction = FloatToInt8Clamped(ValueToFloat(number));
    if (!savefile) return;
    if (direction == 0) return savefile->Rewind();
    if (direction > 0) return savefile->MoveToEnd();
    // Checked just before the erase, so a corrupt file can still be moved through.
    if (savefile->File()->IsCorrupt()) return RuntimeError("savefile is read-only");
    if (!savefile->EraseData()) RuntimeError("cannot open savefile buffer . for write");
}

template <uint16_t Release::*kField>
OwnedValue ReadTarget(Value object, StringId) {
    const SavefileRef savefile = RequireOpenSavefile(object.datum);
    return NumberResult(savefile ? savefile->File()->Version().target.*kField : 0);
}

/// A target can be raised or cleared, but not lowered.
template <uint16_t Release::*kField>
void WriteTarget(Value object, StringId, Value number) {
    const SavefileRef savefile = RequireOpenSavefile(object.datum);
    if (!savefile) return;
    // A reference into the file's own version record, so the assignment below takes effect there
    // at once.
    uint16_t& target = savefile->File()->Version().target.*kField;
    const uint16_t wanted = FloatToU16Clamped(ValueToFloat(number));
    // With a target of 515, writing 514 is ignored without an error, 516 is taken, and 0 clears
    // it. A negative number is clamped to 0 and so clears it too. After a clear, any number is
    // accepted.
    if (wanted == 0 || wanted >= target) target = wanted;
}

constexpr Receivers kSavefile = Receiver::kSavefile;

constexpr BuiltinVar kVars[] = {
    {FixedName::kName, kSavefile, ReadName, WriteName},
    {FixedName::kDir, kSavefile, ReadSpecialList<ValueTag::kSavefileDir>, RefuseWrite},
    {FixedName::kCd, kSavefile, ReadDirectory, WriteDirectory},
    {FixedName::kEof, kSavefile, ReadEof, WriteEof},
    {FixedName::kOrvakVersion, kSavefile, ReadTarget<&Release::version>, WriteTarget<&Release::version>, 515},
    {FixedName::kOrvakBuild, kSavefile, ReadTarget<&Release::build>, WriteTarget<&Release::build>, 515},
};

}  // namespace

VarRows SavefileVars() {
    return kVars;
}

}  // namespace orvak::server
