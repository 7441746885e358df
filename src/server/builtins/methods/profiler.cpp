/*
 * Switches the profiling of procs and of map sending, and reports the times gathered.
 * ProfileBuiltin is the entry for scripts: without a type it works on the procs, and with
 * "sendmaps" on the world's SendMapsProfile. The switch for procs is a world flag and the times
 * lie in each proc's profile, from which CollectProcProfiles makes rows in seconds. Both reports
 * can come as JSON text or as a flat list built by FlatTable.
 */
#include "server/builtins/methods/profiler.h"

#include <algorithm>

#include <chrono>

#include "server/builtins/receivers.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/procs/call_stack.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

float Seconds(std::chrono::microseconds time) {
    return std::chrono::duration<float>(time).count();
}

/// A table as one flat list: the headings, then row after row of a name and its numbers.
class FlatTable {
public:
    FlatTable(std::initializer_list<std::string_view> headings) {
        for (const std::string_view heading : headings) Add(InternStringValue(heading));
    }

    void AddRow(std::string_view name, std::initializer_list<float> numbers) {
        Add(InternStringValue(name));
        for (const float number : numbers) Add(MakeNumberValue(number));
    }

    // Moves the list out, so nothing should be added to the table afterwards.
    OwnedValue Take() { return std::move(list); }

    /// Room for rows that turned out to have nothing to show: null in each element.
    void AddEmptyRows(size_t rows, size_t width) {
        for (size_t item = 0; item < rows * width; ++item) Add(kNullValue);
    }

private:
    void Add(Value item) {
        if (ListRecord* record = GetList(list.Get())) AppendListItem(*record, item);
    }

    OwnedValue list = NewList();
};

void AddJsonObject(std::string& objects, std::string_view members) {
    // The comma goes before later objects and not before the first, which lets the callers simply
    // put brackets around the whole text, also when it is empty.
    objects += StrCat(objects.empty() ? "{" : ",{", members, "}");
}

OwnedValue ProcProfileOutput(bool averages, bool asJson) {
    FlatTable table{"name", "self", "total", "real", "over", "calls"};
    std::string objects;
    // Each row is a copy, so the division below leaves the stored times alone.
    for (ProfileInfo proc : CollectProcProfiles()) {
        const auto calls = static_cast<float>(proc.calls);
        for (float* time : {&proc.selfTime, &proc.totalTime, &proc.realTime, &proc.overtime})
            *time /= averages ? calls : 1;
        if (!asJson) {
            table.AddRow(proc.path, {proc.selfTime, proc.totalTime, proc.realTime, proc.overtime, calls});
            continue;
        }
        AddJsonObject(objects,
                      StrCat(R"("name":")", StringEditor().AddJavaScriptEncoded(proc.path).DetachStr(), R"(","self":)",
                             NumberText(proc.selfTime), R"(,"total":)", NumberText(proc.totalTime), R"(,"real":)",
                             NumberText(proc.realTime), R"(,"over":)", NumberText(proc.overtime), R"(,"calls":)",
                             std::to_string(proc.calls)));
    }
    return asJson ? TextResult(StrCat("[", objects, "]")) : table.Take();
}

OwnedValue SendMapsProfileOutput(ProfileCommands commands, bool asJson) {
    SendMapsProfile& profile = world.extensions.Get<SendMapsProfile>();
    // A request without the stop command turns the profile on, even if it just asks for the
    // figures.
    profile.isEnabled = !commands.Has(ProfileCommand::kStop);

    FlatTable table{"name", "value", "calls"};
    std::string objects;
    // The list is as long as the rows that had something before a clear.
    const auto isShown = [](const SendMapsProfile::Row& row) { return row.calls != 0 && !row.name.empty(); };
    if (commands.Has(ProfileCommand::kClear)) {
        // Counted before the reset, since `isShown` depends on the call counts that the next line
        // sets to 0.
        const auto counted = static_cast<size_t>(std::ranges::count_if(profile.rows, isShown));
        for (SendMapsProfile::Row& row : profile.rows) row.value = row.calls = 0;
        // After a clear the loop below finds nothing to show. With two rows counted, the list is
        // the 3 headings and 6 nulls, while JSON gives an empty array.
        if (!asJson) table.AddEmptyRows(counted, 3);
    }
    for (SendMapsProfile::Row& row : profile.rows) {
        if (!isShown(row)) continue;
        auto value = static_cast<double>(row.value);
        // Rows with no calls were skipped above, so this does not divide by zero.
        if (commands.Has(ProfileCommand::kAverage)) value /= row.calls;
        // Times are kept in ticks and become seconds here. Plain counts are left as they are, and
        // for the same reason get no unit in the JSON below.
        if (!row.isCount) value /= TimeLib::kTicksPerSecond;

        table.AddRow(row.name, {static_cast<float>(value), static_cast<float>(row.calls)});
        StringEditor members;
        members.AddJsonEncodedPair("name", row.name, false);
        if (!row.isCount) members.AddJsonEncodedPair("unit", "s", true);
        members.AddJsonEncodedPair("value", value, true).AddJsonEncodedPair("calls", row.calls, true);
        AddJsonObject(objects, members.DetachStr());
    }
    return asJson ? TextResult(StrCat("[", objects, "]")) : table.Take();
}

// Gives the running proc and all its callers fresh clocks, so that time spent before profiling
// began is not charged to them. The CPU time is read once and is the same for all the frames.
void RestartFrameClocks() {
    const auto cpu = TimeLib::CpuClock().Duration();
    for (ProcFrame* frame = callStack.running; frame; frame = frame->caller) {
        frame->Extras().clocks = ProfileClocks{TimeLib::Now().Duration(), cpu, cpu};
    }
}

}  // namespace

void SetProcProfiling(bool on) {
    // Done just on the change from off to on. Repeating it while profiling is on would throw away
    // the starting times of the procs now running.
    if (on && !world.header.flags.Has(WorldFlag::kProfiling)) RestartFrameClocks();
    // The running procs' calls go on through C++, which times them.
    if (on) callStack.quickCallDepth = 0;
    world.header.flags.Set(WorldFlag::kProfiling, on);
}

std::vector<ProfileInfo> CollectProcProfiles() {
    std::vector<ProfileInfo> rows;
    for (const auto& proc : world.procs) {
        // Empty places in the table are skipped, as are procs without calls. Averages rely on the
        // latter.
        if (!proc || proc->profile.calls == 0) continue;
        const ProcProfile& times = proc->profile;
        rows.push_back({StringText(proc->path), Seconds(times.self), Seconds(times.total), Seconds(times.real),
                        Seconds(times.over), times.calls});
    }
    return rows;
}

OwnedValue ProfileBuiltin(StringId type, ProfileCommands commands, StringId format, CallFlags flags) {
    const bool asJson = format == FixedName::kJson;
    // A type other than "sendmaps" gives null and leaves proc profiling as it was.
    if (type != kNoId)
        return EqualsNoCase(StringText(type), "sendmaps") ? SendMapsProfileOutput(commands, asJson) : OwnedValue();

    // Anything but a stop turns profiling on, so asking for a report also starts it.
    SetProcProfiling(!commands.Has(ProfileCommand::kStop));
    if (commands.Has(ProfileCommand::kClear)) ResetProcProfiles();
    // The report is built last, and not at all after a clear or when the caller ignores the
    // result, though the switch and the clear have taken effect by then.
    if (commands.Has(ProfileCommand::kClear) || flags.Has(CallFlag::kNoResult)) return {};
    return ProcProfileOutput(commands.Has(ProfileCommand::kAverage), asJson);
}

}  // namespace orvak::server
