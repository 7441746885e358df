#include "utils/settings/config.h"

#include <algorithm>
#include <utility>

#include "platform/error_text.h"
#include "platform/files/lock_file.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/file_locks.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/settings/setting_sources.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// In the order of loading, which makes the records of a higher level the newer ones.
constexpr ConfigLevel kLevels[] = {ConfigLevel::kSystem, ConfigLevel::kUser, ConfigLevel::kCustom,
                                   ConfigLevel::kRelative};

/// A key ends at the first space of its line, and a line at its end.
constexpr std::string_view kKeyBreakers(" \r\n\0", 4);

/// Another program writes a settings file in a moment. One that keeps it locked longer is not waited for.
constexpr std::chrono::milliseconds kWriteLockPatience(5000);

/// Keys only: values may be secrets.
void TraceKey(const char* operation, std::string_view key) {
    if (orvak_crash_trace) InternalCrashTraceMsg("%s(%s)\n", operation, std::string(key).c_str());
}

}  // namespace

Config& Config::Instance() {
    static Config* const instance = new Config;
    return *instance;
}

Config::Config(TimeLib& timers) : timers(timers), watchers(timers) {
    for (size_t set = 0; set < kConfigSetCount; ++set) sets.push_back({ConfigRecords(static_cast<ConfigSetEnum>(set))});
}

ConfigRecordPtr Config::Get(std::string_view key, ConfigSetEnum set, ConfigLevel level) {
    TraceKey("GetConfig", key);
    return CurrentRecords(set).Find(key, Effective(level), Admitting());
}

ConfigRecordPtr Config::GetNext(const ConfigRecordPtr& record, ConfigSetEnum set, ConfigLevel level) {
    return (record ? StateOf(set).records : CurrentRecords(set)).Next(record.get(), Effective(level), Admitting());
}

std::vector<ConfigRecordPtr> Config::Records(ConfigSetEnum set, ConfigLevel level) {
    std::vector<ConfigRecordPtr> live;
    for (ConfigRecordPtr record = GetNext(nullptr, set, level); record; record = GetNext(record, set, level)) {
        if (!record->deleted && !record->key.empty()) live.push_back(record);
    }
    return live;
}

ConfigRecordPtr Config::SetValue(std::string_view key, std::string_view value, ConfigSetEnum set, ConfigLevel level) {
    if (key.find_first_of(kKeyBreakers) != key.npos || level == ConfigLevel::kAny || IsSetAside(key, set, level)) {
        return nullptr;
    }
    TraceKey("SetConfig", key);
    const ConfigRecordPtr record = CurrentRecords(set).Store(key, value.substr(0, value.find('\0')), Effective(level));
    record->modified = true;
    return record;
}

bool Config::Delete(std::string_view key, ConfigSetEnum set, ConfigLevel level) {
    const ConfigRecordPtr record = CurrentRecords(set).Find(key, Effective(level));
    if (!record || !Gives(*record)) return false;
    record->deleted = record->modified = true;
    return true;
}

void Config::MarkDeleted(const ConfigRecordPtr& record) {
    if (!record || record->deleted || !Gives(*record)) return;
    // By its key, since the set may have been read again since the caller got the record.
    Delete(record->key, record->set, record->level);
    record->deleted = true;
}

bool Config::Write() {
    bool allWritten = true;
    for (size_t set = 0; set < kConfigSetCount; ++set) allWritten &= WriteSet(static_cast<ConfigSetEnum>(set));
    return allWritten;
}

void Config::Unload(ConfigSetEnum set) {
    TraceCheckpoint();
    Set& state = StateOf(set);
    if (std::exchange(state.loaded, false)) ++state.changeCount;
    TraceCheckpoint();
}

void Config::CheckFiles(ConfigSetEnum set) {
    const int32_t now = TimeLib::Now().seconds;
    if (std::exchange(StateOf(set).checkedAt, now) == now) return;
    for (const ConfigLevel level : kLevels) CheckFile(set, level);
}

void Config::ScheduleFileCheck(ConfigSetEnum set, ConfigLevel level, int32_t seconds) {
    fileChecks.emplace_back(timers).Start(TimeLib::Seconds(seconds), TimerMode::kPeriodic,
                                          [this, set, level] { RunFileCheck(set, level); });
}

void Config::AddWatcher(std::optional<std::string> key, ConfigSetEnum set, std::unique_ptr<ClassyCallback> callback) {
    watchers.Add(std::move(key), set, std::move(callback));
}

void Config::SetCustomFolder(std::string_view folder) {
    customFolder = folder;
    for (size_t set = 0; set < kConfigSetCount; ++set) {
        CheckFile(static_cast<ConfigSetEnum>(set), ConfigLevel::kCustom);
        MeasureWorldReach(static_cast<ConfigSetEnum>(set));
    }
}

void Config::HostWorld(std::initializer_list<std::string_view> folders) {
    if (!worldFolders) worldFolders.emplace();
    for (const std::string_view folder : folders) {
        const std::string realPath = folder.empty() ? "" : GetRealPath(GetAbsolutePath(folder));
        if (!realPath.empty()) worldFolders->push_back(realPath);
    }
    for (size_t set = 0; set < kConfigSetCount; ++set) MeasureWorldReach(static_cast<ConfigSetEnum>(set));
}

std::string Config::FilePath(ConfigSetEnum set, ConfigLevel level) const {
    const std::string name = StrCat(ConfigSetName(set), ".txt");
    switch (level) {
        case ConfigLevel::kSystem: return GetSystemConfigFile(name);
        case ConfigLevel::kUser: return GetUserConfigFile(name);
        case ConfigLevel::kCustom: return customFolder.empty() ? "" : BuildPath(customFolder, "cfg", name);
        case ConfigLevel::kRelative: return BuildPath({}, "cfg", name);
        case ConfigLevel::kAny: break;
    }
    return {};
}

std::vector<Config::SetAside> Config::HostSettingsSetAside() {
    std::vector<SetAside> setAside;
    if (!worldFolders) return setAside;
    for (size_t index = 0; index < kConfigSetCount; ++index) {
        const auto set = static_cast<ConfigSetEnum>(index);
        const ConfigRecords& records = CurrentRecords(set);
        for (const ConfigLevel level : {ConfigLevel::kSystem, ConfigLevel::kUser}) {
            if (!StateOf(set).inWorldReach[static_cast<size_t>(level)]) continue;
            SetAside file{.file = FilePath(set, level)};
            for (ConfigRecordPtr record = records.Next(nullptr, level); record;
                 record = records.Next(record.get(), level)) {
                if (!record->deleted && !record->key.empty() && !Gives(*record)) file.keys.push_back(record->key);
            }
            std::ranges::reverse(file.keys);
            if (!file.keys.empty()) setAside.push_back(std::move(file));
        }
    }
    return setAside;
}

void Config::Free() {
    TraceCheckpoint();
    for (Set& state : sets) {
        state.records.Clear();
        state.loaded = state.changedElsewhere = false;
        ++state.changeCount;
    }
    watchers.Clear();
    fileChecks.clear();
    customFolder.clear();
    worldFolders.reset();
    hub.Forget();
    TraceCheckpoint();
}

ConfigLevel Config::Effective(ConfigLevel level) const {
    return level == ConfigLevel::kCustom && customFolder.empty() ? ConfigLevel::kUser : level;
}

bool Config::Gives(const ConfigRecord& record) const {
    if (!worldFolders) return true;
    const SettingSource& source = SourceOf(record.set, record.key);
    if (!source.levels.Has(BitOf(record.level))) return false;
    return source.word == SettingWord::kWorld ||
           !sets[static_cast<size_t>(record.set)].inWorldReach[static_cast<size_t>(record.level)];
}

/// A setting that this process does not read is not its own to change either: whatever it would write in its place
/// comes of a look-up that did not see it, as the hub's last address that seems to have no time would be dropped.
bool Config::IsSetAside(std::string_view key, ConfigSetEnum set, ConfigLevel level) {
    const ConfigRecordPtr record = CurrentRecords(set).Find(key, Effective(level));
    return record && !Gives(*record);
}

ConfigRecords::Admits Config::Admitting() const {
    if (!worldFolders) return {};
    return [this](const ConfigRecord& record) { return Gives(record); };
}

/// The working folder is the world's, wherever it is. Another level's file is the world's where it lies in one of the
/// world's folders, as the user's settings do for a world that runs in the user's own folder.
void Config::MeasureWorldReach(ConfigSetEnum set) {
    if (!worldFolders) return;
    for (const ConfigLevel level : kLevels) {
        const std::string file = level == ConfigLevel::kRelative ? "" : FilePath(set, level);
        const std::string realPath = file.empty() ? "" : GetRealPath(GetAbsolutePath(file));
        StateOf(set).inWorldReach[static_cast<size_t>(level)] =
            level == ConfigLevel::kRelative || std::ranges::any_of(*worldFolders, [&](const std::string& folder) {
                return !realPath.empty() && PathIsUnder(realPath, folder);
            });
    }
}

ConfigRecords& Config::CurrentRecords(ConfigSetEnum set) {
    CheckFiles(set);
    if (!StateOf(set).loaded) Load(set);
    return StateOf(set).records;
}

void Config::Load(ConfigSetEnum set) {
    Set& state = StateOf(set);
    const std::vector<ConfigRecordPtr> unwritten = state.records.Modified();
    state.records.Clear();
    state.loaded = true;
    MeasureWorldReach(set);
    for (const ConfigLevel level : kLevels) {
        LoadFile(set, level);
        for (const ConfigRecordPtr& record : unwritten) {
            if (record->level == level) state.records.Adopt(record);
        }
    }
}

void Config::LoadFile(ConfigSetEnum set, ConfigLevel level) {
    const std::string path = FilePath(set, level);
    FileState& file = StateOf(set).files[static_cast<size_t>(level)];
    file = {.info = FileStat(path)};
    if (!file.info) return;
    if (const std::optional<std::string> text = ReadWholeFile(path)) return StateOf(set).records.Parse(*text, level);
    file.unreadable = true;
    InternalBugPrinter("Cannot read the settings file %s: %s\n", path.c_str(), platform::ErrorText().c_str());
}

void Config::CheckFile(ConfigSetEnum set, ConfigLevel level) {
    Set& state = StateOf(set);
    if (!state.loaded || FileStat(FilePath(set, level)) == state.files[static_cast<size_t>(level)].info) return;
    state.changedElsewhere = true;
    Unload(set);
    TraceCheckpoint();
}

void Config::RunFileCheck(ConfigSetEnum set, ConfigLevel level) {
    CheckFile(set, Effective(level));
    CurrentRecords(set);
    // A look-up may have noticed the change first.
    if (!std::exchange(StateOf(set).changedElsewhere, false)) return;
    if (orvak_crash_trace) InternalCrashTraceMsg("Config::Modified set\n");
    watchers.AnnounceSet(set);
    TraceCheckpoint();
}

bool Config::WriteSet(ConfigSetEnum set) {
    Set& state = StateOf(set);
    if (state.records.Modified().empty()) return true;

    // What other programs have written meanwhile must be taken in first, or it would be written over; and none may
    // write between that reading and this writing.
    const std::vector<std::unique_ptr<platform::LockFile>> locks = LockChangedFiles(set);
    for (const ConfigLevel level : kLevels) CheckFile(set, level);
    if (std::ranges::any_of(state.files, &FileState::unreadable)) Unload(set);
    const std::vector<ConfigRecordPtr> changes = CurrentRecords(set).Modified();

    bool allWritten = true;
    for (const ConfigLevel level : kLevels) {
        if (std::ranges::count(changes, level, &ConfigRecord::level) == 0) continue;
        const bool written = WriteFile(set, level);
        allWritten &= written;
        for (const ConfigRecordPtr& record : changes) {
            if (!written || record->level != level) continue;
            record->modified = false;
            Modified(*record);
            if (record->deleted) state.records.Remove(*record);
        }
    }
    return allWritten;
}

/// A file that cannot be locked is written as it would be without the lock.
std::vector<std::unique_ptr<platform::LockFile>> Config::LockChangedFiles(ConfigSetEnum set) {
    std::vector<std::unique_ptr<platform::LockFile>> locks;
    const std::vector<ConfigRecordPtr> changes = StateOf(set).records.Modified();
    for (const ConfigLevel level : kLevels) {
        const std::string path = FilePath(set, level);
        if (path.empty() || std::ranges::count(changes, level, &ConfigRecord::level) == 0) continue;
        if (!CreatePathTo(path)) continue;
        auto& lock = locks.emplace_back(std::make_unique<platform::LockFile>(StrCat(path, kLockFileSuffix)));
        (void)lock->LockWithin(platform::LockMode::kExclusive, kWriteLockPatience);
    }
    return locks;
}

bool Config::WriteFile(ConfigSetEnum set, ConfigLevel level) {
    const std::string path = FilePath(set, level);
    FileState& file = StateOf(set).files[static_cast<size_t>(level)];
    if (path.empty() || file.unreadable) {
        platform::SetErrorText(path.empty() ? "It has no folder" : "It could not be read");
    } else if (CreatePathTo(path)) {
        MakeFileWriteable(path);
        // The system's settings are for every user to read; the others may hold login certificates.
        const FileAccess access = level == ConfigLevel::kSystem ? FileAccess::kDefault : FileAccess::kOwnerOnly;
        if (WriteWholeFile(path, StateOf(set).records.Format(level), access)) {
            file.info = FileStat(path);
            return true;
        }
    }
    InternalBugPrinter("Cannot write the settings file %s: %s\n", path.c_str(), platform::ErrorText().c_str());
    return false;
}

void Config::Modified(const ConfigRecord& record) {
    TraceKey("Config::Modified", record.key);
    ++StateOf(record.set).changeCount;
    watchers.Announce(record);
}

}  // namespace orvak
