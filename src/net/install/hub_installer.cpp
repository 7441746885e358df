/*
 * Runs the installs of hub games for one link and removes installed games once the user agrees.
 * Jobs wait in a queue with one job per hub path, and a one-shot timer asks the front job for its
 * archive. Removing a job arms that timer for whichever job is then in front. Records in the
 * `kMyHub` set stand for the installed games, and a field in them marks an install that has not
 * finished.
 */
#include "net/install/hub_installer.h"

#include <algorithm>
#include <string>

#include "net/hub/hub_link.h"
#include "net/install/install_job.h"
#include "utils/addresses/query_params.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr TimeValue kNow{0, 0};
constexpr const char* kUninstallTitle = "Uninstalling %.80s";
constexpr const char* kUninstallQuestion = "Are you sure you want to remove %.80s from your computer?";
constexpr const char* kNotInstalled = "%.80s is not installed.";

}  // namespace

// The returned list is the caller's own, so deleting or rewriting config entries does not disturb
// a loop over it.
std::vector<ConfigRecordPtr> MyHubRecords(ConfigLevel level) {
    std::vector<ConfigRecordPtr> records = Config::Instance().Records(ConfigSetEnum::kMyHub, level);
    std::erase_if(records, [](const ConfigRecordPtr& record) { return !record || record->deleted; });
    return records;
}

// A record that is missing and one that yields no parameters both give nothing.
std::optional<QueryParams> FindRecord(std::string_view key, ConfigSetEnum set) {
    const std::optional<std::string> text = FindConfig(key, set);
    if (!text) return std::nullopt;
    QueryParams params;
    if (params.ParseParamStr(*text) == 0) return std::nullopt;
    return params;
}

void DeleteStaleInstallRecords() {
    bool changed = false;
    for (const ConfigRecordPtr& record : MyHubRecords(ConfigLevel::kAny)) {
        QueryParams fields;
        fields.ParseParamStr(record->value);
        if (fields.GetIntParam(myhub_field::kInstalling) == 0) continue;
        // The deletion stands first in the `||`: the other way round, it would be skipped for
        // every record after the first success.
        changed = DelUserConfig(record->key, ConfigSetEnum::kMyHub) || changed;
    }
    if (changed) WriteConfig();
}

// Keeps the records and takes out only the installing field, whatever its value, unlike
// `DeleteStaleInstallRecords`, which drops the whole record.
void ClearInstallingFlags() {
    bool changed = false;
    for (const ConfigRecordPtr& record : MyHubRecords(ConfigLevel::kAny)) {
        QueryParams fields;
        fields.ParseParamStr(record->value);
        if (!fields.FindParam(myhub_field::kInstalling)) continue;
        fields.DelParam(myhub_field::kInstalling);
        std::string value;
        // Fields are written one at a time to put a semicolon between them: two fields come out as
        // first;second.
        for (const QueryParam& field : fields) {
            if (!value.empty()) value += ';';
            value += GetUrlParamStr(std::span(&field, 1));
        }
        SetUserConfig(record->key, value, ConfigSetEnum::kMyHub);
        changed = true;
    }
    if (changed) WriteConfig();
}

HubInstaller::HubInstaller(WendaxClient& hubLink) : link(hubLink) {}

HubInstaller::~HubInstaller() {
    jobTimer.Abort();
    // Jobs that are still held by a request or a download end without effect.
    for (const std::shared_ptr<HubInstallJob>& job : queue) job->Detach();
    queue.clear();
    // The answer callback made in `UninstallHubGame` captures `this` and is tied to this object,
    // so it must be told that the object is going.
    ClassyCallback::DeletingObject(static_cast<const ClassyCallbackCleanup*>(this));
}

// Takes over `callback`. For a path that is already queued, it is deleted without being run and
// the result is null.
std::shared_ptr<HubInstallJob> HubInstaller::Enqueue(std::string_view hubPath, ClassyCallback* callback) {
    if (std::ranges::any_of(queue, [&](const auto& job) { return job->HubPath() == hubPath; })) {
        delete callback;
        return nullptr;
    }
    // Only an empty queue allows this: otherwise a record marked as installing could belong to a
    // job that is still queued.
    if (queue.empty()) DeleteStaleInstallRecords();
    return queue.emplace_back(std::make_shared<HubInstallJob>(*this, std::string(hubPath), callback));
}

void HubInstaller::InstallHubGame(std::string_view hubPath, ClassyCallback* callback) {
    // The local pointer keeps the job alive through `Start`, even if the job leaves the queue
    // meanwhile.
    if (const std::shared_ptr<HubInstallJob> job = Enqueue(hubPath, callback)) job->Start(hubPath);
}

void HubInstaller::InstallFromUrl(std::string_view hubPath, std::string_view url, std::string_view info,
                                  ClassyCallback* callback) {
    if (const std::shared_ptr<HubInstallJob> job = Enqueue(hubPath, callback)) job->StartFromUrl(url, info);
}

void HubInstaller::Cancel(std::string_view hubPath) {
    const auto found = std::ranges::find_if(queue, [&](const auto& job) { return job->HubPath() == hubPath; });
    if (found == queue.end()) return;
    // A copy, not a reference into the queue, because `Remove` erases that entry.
    const std::shared_ptr<HubInstallJob> job = *found;
    job->DropCallback();
    Remove(*job);
}

void HubInstaller::Remove(HubInstallJob& job) {
    job.Detach();
    // The queue may hold the last other pointer to the job; this one keeps `job` valid until the
    // function returns.
    const std::shared_ptr<HubInstallJob> keep = job.shared_from_this();
    std::erase_if(queue, [&](const auto& queued) { return queued.get() == &job; });
    ArmTimer();
}

void HubInstaller::ArmTimer() {
    // The zero delay lets the next job start from the timer and not inside the caller, which may
    // be the job just removed. Repeated calls arm it only once.
    if (!queue.empty() && !jobTimer.IsRunning()) jobTimer.Start(kNow, TimerMode::kOneShot, [this] { TimerFired(); });
}

void HubInstaller::TimerFired() {
    // The queue may have emptied between arming and firing.
    if (!queue.empty()) queue.front()->RequestArchive();
}

void HubInstaller::UninstallHubGame(std::string_view hubPath) {
    const std::string path(hubPath);
    const std::string title = StrFormat(kUninstallTitle, path.c_str());
    if (!FindConfig(hubPath, ConfigSetEnum::kMyHub)) {
        link.Prompt(StrFormat(kNotInstalled, path.c_str()), title, {}, 0, nullptr);
        return;
    }
    std::string name = path;
    if (const std::optional<QueryParams> info = FindRecord(hubPath, ConfigSetEnum::kHub)) {
        // The title is a view into `info`, so it is copied into `name` before `info` goes out of
        // scope. Without a title the path is shown.
        if (const std::optional<std::string_view> given = info->FindParam("title")) name = *given;
    }
    auto* answer =
        new ClassyCallback([this, path](ClassyCallback& answered) { ConfirmUninstall(path, answered.text.View()); },
                           static_cast<const ClassyCallbackCleanup*>(this));
    static const std::string kButtons[] = {std::string(kYesButton), std::string(kNoButton)};
    link.Prompt(StrFormat(kUninstallQuestion, name.c_str()), title, kButtons, 0, answer);
}

void HubInstaller::ConfirmUninstall(std::string_view hubPath, std::string_view button) {
    if (!EqualsNoCase(button, kYesButton)) return;
    // Looked up again, because the record may have gone while the question was open. Its type
    // field and the path together give the folder.
    const std::optional<QueryParams> record = FindRecord(hubPath, ConfigSetEnum::kMyHub);
    // The record's key names the folder that goes: only a plain hub path may.
    if (!record || !IsPlainHubPath(hubPath)) return;
    std::string folder;
    BuildHubFilePath(record->GetParam(myhub_field::kType), hubPath, "", folder);
    DeletePath(folder);
    DelUserConfig(hubPath, ConfigSetEnum::kMyHub);
    WriteConfig();
}

}  // namespace orvak
