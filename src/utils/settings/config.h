#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "utils/settings/config_records.h"
#include "utils/settings/config_watchers.h"
#include "utils/settings/hub_address.h"

namespace orvak {

namespace platform {
class LockFile;
}  // namespace platform

/// The settings store. A set is read on first use, and again when another program has changed one of its files, which
/// is looked into at most once a second. Changes live in memory until `Write`, and survive any reading in between.
/// settings.h has the everyday calls. Event loop's thread only.
class Config {
public:
    /// Built on first use and never destroyed.
    static Config& Instance();

    explicit Config(TimeLib& timers = TimeLib::Instance());

    /// Null when the level has no such setting.
    ConfigRecordPtr Get(std::string_view key, ConfigSetEnum set, ConfigLevel level = ConfigLevel::kAny);
    /// Walks a set from the newest record (for null) to the oldest. Deleted records are given too.
    ConfigRecordPtr GetNext(const ConfigRecordPtr& record, ConfigSetEnum set, ConfigLevel level = ConfigLevel::kAny);
    /// The records that are not deleted and have a key, newest first.
    std::vector<ConfigRecordPtr> Records(ConfigSetEnum set, ConfigLevel level = ConfigLevel::kAny);

    /// A value that begins with "+" adds a line to the old one. Null for a key that holds a space or a line end, and
    /// for one whose setting at that level a hosted world has set aside (`HostSettingsSetAside`), which is left as it
    /// is.
    ConfigRecordPtr SetValue(std::string_view key, std::string_view value, ConfigSetEnum set, ConfigLevel level);
    /// Whether there was such a setting, and it is not one set aside, which is kept.
    bool Delete(std::string_view key, ConfigSetEnum set, ConfigLevel level);
    void MarkDeleted(const ConfigRecordPtr& record);

    /// Writes each changed file and tells the watchers. A file that cannot be written, or that could not be read, is
    /// reported and left as it is; its changes wait for the next call.
    bool Write();

    /// Has the set read again on its next use: `Unload` in any case, `CheckFiles` if a file has changed.
    void Unload(ConfigSetEnum set);
    void CheckFiles(ConfigSetEnum set);
    /// Keeps looking at one file, and tells all of the set's watchers when another program has changed it.
    void ScheduleFileCheck(ConfigSetEnum set, ConfigLevel level, int32_t seconds);
    /// Without a key, watches the whole set. See `ConfigWatchers`.
    void AddWatcher(std::optional<std::string> key, ConfigSetEnum set, std::unique_ptr<ClassyCallback> callback);
    /// Differs after every write or new reading of the set.
    uint32_t ChangeCount(ConfigSetEnum set) const { return sets[static_cast<size_t>(set)].changeCount; }

    /// The folder whose "cfg" holds the custom level.
    void SetCustomFolder(std::string_view folder);
    /// From now on this process hosts worlds, which may write or ship files in these folders, their working folder
    /// among them, so that a setting of the host's word comes from no file there, nor from the working folder's level
    /// (setting_sources.h). Each call adds to the folders of those before it, until `Free`.
    void HostWorld(std::initializer_list<std::string_view> folders);
    /// Empty when the level has no folder.
    std::string FilePath(ConfigSetEnum set, ConfigLevel level) const;

    /// A file of the host's own levels that lies in a folder of the hosted world, and the keys of the settings in it
    /// that are the host's word and so are not read from it.
    struct SetAside {
        std::string file;
        std::vector<std::string> keys;  ///< In the order of the file.
    };
    /// Reads every set. Nothing while no world is hosted.
    std::vector<SetAside> HostSettingsSetAside();

    /// Forgets everything: records, unwritten changes, watchers, file checks and the custom folder.
    void Free();

    /// See `HubAddressChoice`.
    std::optional<HubAddress> ResolveHubAddress(bool useKnown = true) { return hub.Resolve(useKnown); }
    std::optional<HubAddress> DropHubAddress(bool useKnown = true) { return hub.Drop(useKnown); }
    const std::string& CurrentHubAddress() const { return hub.CurrentAddress(); }
    bool FallbackHubChosen() const { return hub.IsFallback(); }
    bool IsHubDisabled() { return hub.IsDisabled(); }

private:
    /// What was seen of one level's file when it was last read or written.
    struct FileState {
        std::optional<platform::FileInfo> info;
        bool unreadable = false;
    };

    struct Set {
        ConfigRecords records;
        std::array<FileState, kConfigLevelCount> files;
        bool loaded = false;
        int32_t checkedAt = 0;  ///< The second in which the files were last looked at.
        uint32_t changeCount = 0;
        bool changedElsewhere = false;                       ///< And the watchers have not been told yet.
        std::array<bool, kConfigLevelCount> inWorldReach{};  ///< Whether a hosted world may write the level's file.
    };

    Set& StateOf(ConfigSetEnum set) { return sets[static_cast<size_t>(set)]; }
    ConfigLevel Effective(ConfigLevel level) const;
    bool Gives(const ConfigRecord& record) const;
    bool IsSetAside(std::string_view key, ConfigSetEnum set, ConfigLevel level);
    ConfigRecords::Admits Admitting() const;
    void MeasureWorldReach(ConfigSetEnum set);
    ConfigRecords& CurrentRecords(ConfigSetEnum set);
    void Load(ConfigSetEnum set);
    void LoadFile(ConfigSetEnum set, ConfigLevel level);
    void CheckFile(ConfigSetEnum set, ConfigLevel level);
    void RunFileCheck(ConfigSetEnum set, ConfigLevel level);
    bool WriteSet(ConfigSetEnum set);
    std::vector<std::unique_ptr<platform::LockFile>> LockChangedFiles(ConfigSetEnum set);
    bool WriteFile(ConfigSetEnum set, ConfigLevel level);
    void Modified(const ConfigRecord& record);

    TimeLib& timers;
    std::vector<Set> sets;
    std::string customFolder;
    std::optional<std::vector<std::string>> worldFolders;  ///< Spelled as on disk; nothing while no world is hosted.
    ConfigWatchers watchers;
    std::list<GlobalTimer> fileChecks;
    HubAddressChoice hub{*this};
};

}  // namespace orvak
