#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/addresses/query_params.h"
#include "utils/files/locations.h"
#include "utils/scheduling/classy_callback.h"
#include "utils/scheduling/global_timer.h"
#include "utils/settings/config.h"
#include "utils/settings/config_set.h"

namespace orvak {

class WendaxClient;

class HubInstallJob;

/// The hub path of the system package, compared without regard to case.
inline constexpr std::string_view kSystemHubPath = "Wendax.ORVAK";
inline constexpr std::string_view kSystemPackageType = "orvaksys";
/// What a hub request that could not reach the hub at all reports.
inline constexpr std::string_view kCentralDownText = "ORVAK Central is not accessible.";

/// The fields of a package's record in the settings set `MyHub`, whose key is the hub path.
namespace myhub_field {
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kHubPath = "hubpath";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kRtime = "rtime";
inline constexpr std::string_view kMtime = "mtime";
inline constexpr std::string_view kInstalling = "installing";
inline constexpr std::string_view kFile = "file";
}  // namespace myhub_field

/// The number that an install's callback gets.
namespace install_result {
inline constexpr int32_t kFailed = 0;
inline constexpr int32_t kInstalled = 1;
inline constexpr int32_t kDropped = 3;  ///< The job went before it ended.
}  // namespace install_result

/// The buttons of the installer's questions.
inline constexpr std::string_view kYesButton = "Yes";
inline constexpr std::string_view kNoButton = "No";

/// The record under the key in the settings set, read as a parameter text; nothing when it is missing or holds no
/// field.
std::optional<QueryParams> FindRecord(std::string_view key, ConfigSetEnum set);

/// The live records of the installed packages, in settings order.
std::vector<ConfigRecordPtr> MyHubRecords(ConfigLevel level);

/// The installs of one hub link: a queue of jobs that run one at a time, each fetching a package's archive from the
/// hub or a web address, checking it against the hub's checksum, unpacking it into the package's folder, recording it
/// in the settings set `MyHub` and then installing what its "include.txt" asks for. The link's install slots report
/// the progress. Event loop's thread only.
class HubInstaller : public ClassyCallbackCleanup {
public:
    explicit HubInstaller(WendaxClient& link);
    ~HubInstaller();
    HubInstaller(const HubInstaller&) = delete;
    HubInstaller& operator=(const HubInstaller&) = delete;

    /// Nothing happens, and the callback is dropped unrun, when the hub path is queued already. The callback gets
    /// `install_result::kInstalled` or `kFailed` with a text, or `kDropped` if the job goes first.
    void InstallHubGame(std::string_view hubPath, ClassyCallback* callback);
    /// The archive comes from `url`; `info` stands for the hub's information on it.
    void InstallFromUrl(std::string_view hubPath, std::string_view url, std::string_view info,
                        ClassyCallback* callback);
    /// Takes the hub path's job off the queue: what it has under way ends without effect, and its callback is dropped
    /// unrun, since whoever cancels knows.
    void Cancel(std::string_view hubPath);
    /// Asks, then deletes the package's folder and its record.
    void UninstallHubGame(std::string_view hubPath);

    size_t QueueSize() const { return queue.size(); }
    WendaxClient& Link() const { return link; }

private:
    friend class HubInstallJob;

    std::shared_ptr<HubInstallJob> Enqueue(std::string_view hubPath, ClassyCallback* callback);
    void Remove(HubInstallJob& job);
    void ArmTimer();
    void TimerFired();
    void ConfirmUninstall(std::string_view hubPath, std::string_view button);

    WendaxClient& link;
    std::list<std::shared_ptr<HubInstallJob>> queue;
    GlobalTimer jobTimer;
};

/// The system's own upgrade, which heads the list of installed packages.
inline constexpr int32_t kSystemVersion = 515;

}  // namespace orvak
