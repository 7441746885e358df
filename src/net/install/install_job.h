#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "net/http/http_request.h"
#include "net/install/hub_installer.h"
#include "net/links/net_file.h"
#include "utils/addresses/query_params.h"
#include "utils/archives/zip_file.h"

namespace orvak {

class HubInstallJob;

/// Deletes the `MyHub` records that an install left unfinished.
void DeleteStaleInstallRecords();
/// Marks every `MyHub` record as completely installed.
void ClearInstallingFlags();

/// A package's archive while it is unpacked into the package's folder.
class HubZipFile : public ZipFile {
public:
    struct Package {
        std::string hubPath, id, rtime, mtime, version, type, target;
    };

    HubZipFile(std::shared_ptr<HubInstallJob> job, Package package);
    void Setup();

protected:
    void OnFinished(bool success, const std::string& message) override;
    void OnFileExists(const std::string& targetPath) override;

private:
    std::string MyHubRecord();
    /// What the package is opened with, found by its name; empty when it has none.
    std::string StartFile();

    std::shared_ptr<HubInstallJob> job;
    Package package;
};

/// The fetch of an archive from a web address into the job's file.
class HttpDownloader : public HttpRequest {
public:
    HttpDownloader(std::shared_ptr<HubInstallJob> job, std::string info) : job(std::move(job)), info(std::move(info)) {}

protected:
    void Completed() override;
    void Progress(const std::string& fileName, uint64_t length, uint64_t received) override;

private:
    std::shared_ptr<HubInstallJob> job;
    std::string info;
};

/// One queued installation: the package asked for, and then each package that its include list names. Held by the
/// queue and by every request, transfer, question and extraction under way; the last holder destroys it.
class HubInstallJob : public std::enable_shared_from_this<HubInstallJob>, public ClassyCallbackCleanup {
public:
    HubInstallJob(HubInstaller& installer, std::string hubPath, ClassyCallback* callback);
    ~HubInstallJob();

    const std::string& HubPath() const { return hubPath; }
    bool IsQueued() const { return installer != nullptr; }
    /// Taken off the queue; what is still under way ends without effect.
    void Detach() { installer = nullptr; }
    /// The job ends without telling whoever asked for it.
    void DropCallback() { delete std::exchange(callback, nullptr); }

    /// Begins the fetch of `path`: the job's own package or one of its dependencies.
    void Start(std::string_view path);
    void StartFromUrl(std::string_view url, std::string_view info);
    /// The job timer found this job at the head of the queue.
    void RequestArchive();

    // For the extraction and the download.
    void ExtractArchive(std::string_view info);
    void Finish(bool ok, std::string_view error);
    void ReadIncludeList(std::string_view path);
    void DownloadProgress(uint32_t a, uint32_t total, uint32_t done);
    void DownloadCompleted(HttpDownloader& download, std::string_view info);
    void ZipDone();
    WendaxClient& Link() const;

private:
    /// Goes on from the hub information record `text` of `path`.
    void StartWith(std::string_view path, std::string_view text);
    void HubInfoArrived(int8_t status, std::string_view reply);
    void TransferReply(int8_t status, std::string_view text);
    bool BeginTransfer(std::string_view path, const QueryParams& record);
    void StartWebDownload(std::string_view url, std::string_view info);
    bool InstallNextDependency();
    void Fail(std::string_view text);
    void Succeed(std::optional<std::string> text);
    void EndWith(int32_t code, std::optional<std::string> text, int8_t state);

    HubInstaller* installer;
    std::string hubPath;
    std::string currentPath;  ///< The package being fetched now.
    ClassyCallback* callback;
    uint32_t id = kNoFileId;
    std::optional<uint32_t> expectedCrc;  ///< Of the archive, as the hub gives it.
    std::set<std::string> dependencies;
    std::set<std::string> dependenciesStarted;
    RefPtr<NetFile> transfer;
    bool transferRequested = false;
    UniqueFile file;
    std::unique_ptr<HubZipFile> zip;
    RefPtr<HttpDownloader> downloader;
};

}  // namespace orvak
