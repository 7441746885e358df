/*
 * Carries one queued install from the hub's information record to an unpacked, recorded package,
 * and then does the same for each package that its include list asks for. Start or StartFromUrl
 * settles id and checksum; the archive then comes over the hub link or from a web address, and
 * both ways meet in ExtractArchive. HubZipFile unpacks it, writes the `MyHub` record and hands
 * control to Finish, which starts the next dependency or ends the job. Requests, download and zip
 * hold the job by shared pointer, so each late answer first checks that the job is still queued.
 */
#include "net/install/install_job.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "net/hub/hub_link.h"
#include "net/hub/messages/hub_messages.h"
#include "utils/addresses/url_parts.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

/// The states that the install progress reports.
constexpr int8_t kRunning = -1;
// EndWith reports one of these two as the job's last progress, with both byte counts at zero.
constexpr int8_t kStateFailed = 0;
constexpr int8_t kStateFinished = 1;

constexpr const char* kInvalidHubInfoFor = "Invalid hub info for %s: %s\n";
constexpr const char* kInvalidHubInfo = "Invalid hub info: %s\n";
constexpr std::string_view kHubConnectionFailed =
    "ORVAK Hub: connection failed.\nYour network connection is not working or the hub server is down.";
constexpr std::string_view kHubUnavailable = "ORVAK hub cannot be accessed at this time.";
constexpr std::string_view kBadDownloadUrl = "Download URL is not in a valid format";
constexpr std::string_view kLoadFailed = "Failed to load data in InstallHubZipFile()\n";
constexpr const char* kNoChecksum = "The hub gives no checksum for the archive of %s; it is not installed.\n";
constexpr const char* kWrongChecksum = "The archive of %s does not match the hub's checksum; it is not installed.\n";
constexpr const char* kUnsafeHubPath = "Refusing the hub path '%s': it must be plain words joined by dots.\n";
// The precision cuts a long file name to its first 100 bytes, so that the question stays readable.
constexpr const char* kReplaceQuestion = "Do you wish to replace %.100s?";
constexpr std::string_view kReplaceTitle = "Replace File?";
constexpr std::string_view kRecordSeparator = ";";
constexpr std::string_view kLibraryType = "lib";
constexpr std::string_view kNoStartFile = "No start file found.\n";
constexpr std::string_view kYesToAllButton = "Yes to All";

// The hub's checksum as unsigned 32 bits: "-2" and "4294967294" both give 4294967294. A missing,
// empty or unreadable field, and also -1, count as no checksum given.
std::optional<uint32_t> ChecksumOf(const QueryParams& record) {
    const std::optional<std::string_view> crc = record.FindParam("zipcrc");
    if (!crc || crc->empty()) return std::nullopt;
    // Either sign: the hub may give the 32 bits as a negative number.
    const ParsedNumber<int64_t> parsed = ParseInt64(*crc);
    if (!parsed || parsed.value == -1) return std::nullopt;
    return static_cast<uint32_t>(parsed.value);
}

// Keeps the closing slash: "docs/index.html" gives "docs/", and "index.html" gives an empty part.
// StartFile compares the lengths of these parts.
std::string_view FolderPart(std::string_view entry) {
    const size_t slash = entry.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : entry.substr(0, slash + 1);
}

std::string PackageFolder(std::string_view type, std::string_view hubPath) {
    std::string folder;
    BuildHubFilePath(type, hubPath, "", folder);
    return folder;
}

/// The package that an archive's information describes; where it goes is still to be settled.
HubZipFile::Package PackageOf(const QueryParams& info) {
    // The values follow the member order of Package. All of them are strings, so a swapped pair
    // would still compile and land in the wrong field.
    return {std::string(info.GetParam("hubpath")),
            std::string(info.GetParam("id")),
            std::string(info.GetParam("rtime")),
            std::string(info.GetParam("mtime")),
            std::string(info.GetParam("version")),
            std::string(info.GetParam("type")),
            {}};
}

/// Whether the archive would replace what is installed: the system itself, or a package that has a record.
bool IsUpgrade(std::string_view hubPath) {
    // The system is tested by name because Finish deletes its record once its archive is unpacked,
    // so a lookup alone would take its next upgrade for a first install.
    return EqualsNoCase(hubPath, kSystemHubPath) || FindConfig(hubPath, ConfigSetEnum::kMyHub).has_value();
}

/// Why an archive may not be unpacked: a hub path that is not plain words, a checksum that the archive does not
/// match, or an upgrade for which the hub gives none. Nothing when it may, and the file is back at its start.
std::optional<std::string> RefusalOf(const HubZipFile::Package& package, FILE* archive,
                                     std::optional<uint32_t> expectedCrc) {
    // This is the path from the archive's own information, which names the folder and the record,
    // and not the path that the job was asked for.
    if (!IsPlainHubPath(package.hubPath)) return StrFormat(kUnsafeHubPath, package.hubPath.c_str());
    if (!expectedCrc) {
        if (IsUpgrade(package.hubPath)) return StrFormat(kNoChecksum, package.hubPath.c_str());
        return std::nullopt;
    }
    if (Crc32File(0, archive) != *expectedCrc) return StrFormat(kWrongChecksum, package.hubPath.c_str());
    // The checksum has read the file to its end, while the unpacking expects to begin at its
    // start.
    std::rewind(archive);
    return std::nullopt;
}

/// Settles the package's type and folder; false when it has no folder. The system's own package replaces its folder
/// whole, so that nothing of the old version stays.
bool PlacePackage(HubZipFile::Package& package) {
    // Information that names no type falls back on the hub record in the settings, since the type
    // helps to decide the folder.
    if (package.type.empty()) {
        if (const std::optional<QueryParams> record = FindRecord(package.hubPath, ConfigSetEnum::kHub)) {
            package.type = record->GetParam("type");
        }
    }
    package.target = PackageFolder(package.type, package.hubPath);
    // Tested before the deletion below, so that an empty path is not handed to DeletePath.
    if (package.target.empty()) return false;
    if (EqualsNoCase(package.hubPath, kSystemHubPath)) {
        DeletePath(package.target);
        package.type = kSystemPackageType;
    }
    return true;
}

}  // namespace

// Queueing and the end of a job.

HubInstallJob::HubInstallJob(HubInstaller& owner, std::string path, ClassyCallback* done)
    : installer(&owner), hubPath(std::move(path)), callback(done) {}

HubInstallJob::~HubInstallJob() {
    if (downloader) downloader->Cancel();
    // A callback that is still here was neither run by EndWith nor dropped by a cancel, so its
    // owner now hears that the job went. Exchanging it first makes sure that it runs once.
    if (ClassyCallback* pending = std::exchange(callback, nullptr)) pending->Callback(install_result::kDropped);
    // The cast picks the same base address under which OnFileExists ties its question to the job;
    // with two base classes it can differ from `this`.
    ClassyCallback::DeletingObject(static_cast<const ClassyCallbackCleanup*>(this));
}

// Needs a job that is still queued, as Detach clears `installer`. Callers that run after a wait
// test that first.
WendaxClient& HubInstallJob::Link() const {
    return installer->Link();
}

// The one way out for both results. The order matters: the progress needs the link, which is
// reached through `installer`, and the callback comes last, when the job is off the queue, so that
// it may ask for the same hub path again without being ignored as a duplicate.
void HubInstallJob::EndWith(int32_t code, std::optional<std::string> text, int8_t state) {
    if (!installer) return;
    // Remove drops the queue's reference, which may be the last one, and the callback is still to
    // be run from this object.
    const std::shared_ptr<HubInstallJob> keep = shared_from_this();
    // Packages unpacked by this job still carry the "installing" mark, so a failure in a late
    // dependency also takes back the records of those before it.
    if (code != install_result::kInstalled) DeleteStaleInstallRecords();
    Link().InstallProgress(hubPath, id, 0, 0, state);
    installer->Remove(*this);
    if (ClassyCallback* done = std::exchange(callback, nullptr)) {
        text ? done->Callback(code, QXString(*text)) : done->Callback(code);
    }
}

void HubInstallJob::Fail(std::string_view text) {
    EndWith(install_result::kFailed, std::string(text), kStateFailed);
}

void HubInstallJob::Succeed(std::optional<std::string> text) {
    EndWith(install_result::kInstalled, std::move(text), kStateFinished);
}

// Fetching the archive.

void HubInstallJob::Start(std::string_view path) {
    currentPath = path;
    // A record already in the settings saves the question to the hub. Dependencies come through
    // here as well, so `path` need not be the job's own hub path.
    const std::optional<std::string> text = FindConfig(path, ConfigSetEnum::kHub);
    if (!text) {
        std::shared_ptr<HubInstallJob> keep = shared_from_this();
        Link().GetHubInfo(path, std::nullopt, false,
                          [keep](int8_t status, std::string_view reply) { keep->HubInfoArrived(status, reply); });
        return;
    }
    StartWith(path, *text);
}

void HubInstallJob::StartWith(std::string_view path, std::string_view text) {
    currentPath = path;
    QueryParams record;
    // No parsed field at all means that the text is no record.
    if (record.ParseParamStr(text) == 0) {
        return Fail(StrFormat(kInvalidHubInfoFor, std::string(path).c_str(), std::string(text).c_str()));
    }
    // Comes before the progress reports, which need the `id` that it sets.
    if (!BeginTransfer(path, record)) return;
    const uint32_t length = record.GetULongParam("ziplen");
    // Progress runs under the hub path that was asked for, also while a dependency is fetched;
    // only `id` and the title tell which package it is.
    Link().InstallProgress(hubPath, id, 0, length, kRunning);
    // The default covers a missing title, and the test below one that is present but empty.
    const std::string_view title = record.GetParam("title", path);
    Link().InstallStarted(id, title.empty() ? path : title, static_cast<int32_t>(length));
}

bool HubInstallJob::BeginTransfer(std::string_view, const QueryParams& record) {
    id = record.GetULongParam("id");
    expectedCrc = ChecksumOf(record);
    transfer = MakeRef<NetFile>(HubMsg::kInstallArchive, expectedCrc.value_or(kNoFileId), id);
    // One job passes here once for each package it fetches by the hub link. If the flag stayed set
    // from the previous one, RequestArchive would return at once and the dependency would not be
    // asked for.
    transferRequested = false;
    file.reset();
    installer->ArmTimer();
    return true;
}

void HubInstallJob::HubInfoArrived(int8_t status, std::string_view reply) {
    // The answer may come after the job was cancelled; the lambda kept the object alive, but there
    // is no link to report to.
    if (!installer) return;
    // A negative status means that the hub was not reached, zero that the reply is its error text,
    // and a positive one that the reply is the record.
    if (status < 0) return Fail(kCentralDownText);
    if (status == 0) return Fail(reply);
    QueryParams record;
    if (record.ParseParamStr(reply) == 0) {
        return Fail(StrFormat(kInvalidHubInfo, std::string(reply).c_str()));
    }
    // Not read back from the cache: an answer from the set `hosts` is never stored there, and asking again would
    // bring the same answer without end.
    StartWith(record.GetParam("hubpath"), reply);
}

void HubInstallJob::RequestArchive() {
    // The timer may find the job again while its archive is on the way, or find one that downloads
    // from the web and has no transfer.
    if (!transfer || transferRequested) return;
    transferRequested = true;
    std::shared_ptr<HubInstallJob> keep = shared_from_this();
    Link().RequestInstallArchive(
        transfer, [keep](int8_t status, std::string_view text) { keep->TransferReply(status, text); }, this);
}

void HubInstallJob::TransferReply(int8_t status, std::string_view text) {
    if (!installer) return;
    // An empty text is caught before the status is looked at, so a refusal without words reports
    // the hub as unavailable and not a blank message.
    if (status < 0 || text.empty()) {
        return Fail(status == -1 ? kHubConnectionFailed : kHubUnavailable);
    }
    if (status == 0) return Fail(text);
    // The received file must move to the job before the transfer that owns it is let go.
    if (transfer && transfer->ownedFile) file = std::move(transfer->ownedFile);
    transfer = {};
    // The hub may point to a web address instead of sending the archive. The "version_info" then
    // takes the place of the reply text as the archive's information.
    if (status == hub_status::kRedirect) {
        QueryParams redirect;
        redirect.ParseParamStr(text);
        return StartWebDownload(redirect.GetParam("url"), redirect.GetParam("version_info"));
    }
    ExtractArchive(text);
}

void HubInstallJob::StartFromUrl(std::string_view url, std::string_view info) {
    currentPath = hubPath;
    const std::optional<QueryParams> record = FindRecord(hubPath, ConfigSetEnum::kHub);
    if (!record) {
        // The hub's record brings the checksum; without it there is nothing to check the archive against.
        Link().GetHubInfo(kSystemHubPath, std::nullopt, false, IgnoreReply());
        return Fail(StrFormat(kNoChecksum, hubPath.c_str()));
    }
    id = record->GetULongParam("id");
    // The checksum is the one from the hub's record, not from `info`, which came along with the
    // address.
    expectedCrc = ChecksumOf(*record);
    file = OpenTempFile();
    installer->ArmTimer();
    StartWebDownload(url, info);
}

void HubInstallJob::StartWebDownload(std::string_view url, std::string_view info) {
    UrlParts address;
    const bool usable = address.ParseHttp(url) && address.host && !address.host->empty();
    if (!usable) return Fail(kBadDownloadUrl);
    // A file that the caller has opened is used as it is; after a redirect there may be none yet.
    if (!file) file = OpenTempFile();
    downloader = MakeRef<HttpDownloader>(shared_from_this(), std::string(info));
    downloader->SetUrl(url);
    downloader->SetOutputFile(std::move(file));
    downloader->Start();
}

void HttpDownloader::Progress(const std::string&, uint64_t length, uint64_t received) {
    job->DownloadProgress(0, static_cast<uint32_t>(length), static_cast<uint32_t>(received));
}

void HttpDownloader::Completed() {
    // Moving the pointer out breaks the ring in which the job holds the downloader and the
    // downloader holds the job.
    const std::shared_ptr<HubInstallJob> owner = std::move(job);
    if (owner) owner->DownloadCompleted(*this, info);
}

void HubInstallJob::DownloadProgress(uint32_t a, uint32_t total, uint32_t done) {
    if (!installer) return;
    Link().DownloadProgress(id, a, total, done);
    Link().InstallProgress(hubPath, id, done, total, kRunning);
}

void HubInstallJob::DownloadCompleted(HttpDownloader& download, std::string_view info) {
    // The job's reference may be the last one, and both `download` and the text behind `info` live
    // in the downloader until this method returns.
    const RefPtr<HttpDownloader> keep = std::move(downloader);
    file = download.DetachFile();
    const bool ok = download.Error() == HttpError::kNone;
    if (!installer) return;
    Link().DownloadFinished(id, ok);
    if (ok) return ExtractArchive(info);
    std::string text = "Failed to download data";
    // With the error text "timed out" the message reads "Failed to download data (timed out).".
    if (!download.ErrorText().empty()) text += " (" + download.ErrorText() + ")";
    Fail(text + ".\n");
}

// Unpacking.

void HubInstallJob::ExtractArchive(std::string_view info) {
    // An id of zero or kNoFileId means that no archive was settled for this job.
    if (!file || id == 0 || id == kNoFileId) return Fail(kLoadFailed);
    QueryParams params;
    if (params.ParseParamStr(info) == 0) {
        InternalBugPrinter(kInvalidHubInfo, std::string(info).c_str());
        return Fail(kLoadFailed);
    }
    HubZipFile::Package package = PackageOf(params);
    // Must come before PlacePackage, which deletes the system's folder: a refused archive leaves
    // the installed version in place.
    if (const std::optional<std::string> refusal = RefusalOf(package, file.get(), expectedCrc)) return Fail(*refusal);
    if (!PlacePackage(package)) return Fail(kLoadFailed);
    // Job and zip now hold each other, until ZipDone or the failure branch below resets `zip`.
    zip = std::make_unique<HubZipFile>(shared_from_this(), std::move(package));
    if (!zip->OpenFp(std::move(file))) {
        zip.reset();
        return Fail(kLoadFailed);
    }
    zip->Setup();
}

HubZipFile::HubZipFile(std::shared_ptr<HubInstallJob> owner, Package what)
    : job(std::move(owner)), package(std::move(what)) {}

void HubZipFile::Setup() {
    const std::string& target = package.target;
    // For the target "hub/game/" the search starts at the "e", skips the closing slash and finds
    // the one at 3, so the prefix is "game/". The size test keeps the subtraction from wrapping
    // below zero.
    if (target.size() > 1 && target.back() == '/') {
        const size_t start = target.rfind('/', target.size() - 2);
        SetCommonPrefix(target.substr(start == std::string::npos ? 0 : start + 1));
    }
    Unzip(target);
}

void HubZipFile::OnFileExists(const std::string& targetPath) {
    const std::shared_ptr<HubInstallJob> owner = job;
    auto* answer = new ClassyCallback(
        [this, owner](ClassyCallback& answered) {
            if (!owner->IsQueued()) return;
            const std::string_view button = answered.text.View();
            const bool replaceAll = button == kYesToAllButton;
            // Whatever is neither of the two yes buttons leaves the existing file as it is.
            Extract(replaceAll || button == kYesButton, replaceAll);
        },
        static_cast<const ClassyCallbackCleanup*>(owner.get()));
    static const std::string kButtons[] = {std::string(kYesButton), std::string(kNoButton),
                                           std::string(kYesToAllButton)};
    // Shows the path inside the package; this relies on `targetPath` beginning with the target
    // folder.
    const std::string name = targetPath.substr(package.target.size());
    owner->Link().Prompt(StrFormat(kReplaceQuestion, name.c_str()), kReplaceTitle, kButtons, 0, answer);
}

// Gives a text such as
// "id=7;hubpath=Some.Game;version=2;type=;rtime=5;mtime=5;installing=1;file=game.qxe". The mark
// stays until Finish has seen the last dependency, and "file" is left out when there is no start
// file.
std::string HubZipFile::MyHubRecord() {
    // The values come from the hub's reply: encoded, none of them can add or end a field of the record.
    const std::pair<std::string_view, std::string_view> fields[] = {
        {myhub_field::kId, package.id},           {myhub_field::kHubPath, package.hubPath},
        {myhub_field::kVersion, package.version}, {myhub_field::kType, package.type},
        {myhub_field::kRtime, package.rtime},     {myhub_field::kMtime, package.mtime},
        {myhub_field::kInstalling, "1"},
    };
    std::string record;
    for (const auto& [name, value] : fields) {
        if (!record.empty()) record += kRecordSeparator;
        record.append(name).append("=").append(GetUrlEncodedStr(value));
    }
    const std::string start = StartFile();
    if (!start.empty())
        record.append(kRecordSeparator).append(myhub_field::kFile).append("=").append(GetUrlEncodedStr(start));
    return record;
}

std::string HubZipFile::StartFile() {
    const std::string index = FindEntry("index.", ".html|.htm");
    std::string start = FindEntry("", ".qxe");
    if (start.empty()) start = FindEntry("", ".qxb");
    if (start.empty()) start = FindEntry("", ".qxs");
    // An index page wins when its folder part is no longer than the program's: "index.html" beats
    // "bin/game.qxe" (0 against 4), while "web/index.html" loses to "game.qxe" (4 against 0).
    if (start.empty() || (!index.empty() && FolderPart(index).size() <= FolderPart(start).size())) {
        if (!index.empty()) start = index;
    }
    return start;
}

void HubZipFile::OnFinished(bool success, const std::string& message) {
    // ZipDone may destroy this object along with its `job` member, so the copy is what Finish is
    // called on.
    const std::shared_ptr<HubInstallJob> owner = job;
    if (!owner->IsQueued()) return owner->ZipDone();
    if (success) {
        // Recorded before the include list is read and before any dependency starts, so that a
        // list naming this package finds it installed.
        SetUserConfig(package.hubPath, MyHubRecord(), ConfigSetEnum::kMyHub);
        WriteConfig();
        // A library is reached by its folder, and so is installed without one; the player is told all the same.
        if (package.type == kLibraryType && StartFile().empty()) owner->Link().Puts(std::string(kNoStartFile));
        const std::string readme = FindEntry("readme.", ".html|.txt");
        if (!readme.empty()) {
            StringEditor link;
            link.AddHtmlEncoded(package.hubPath);
            link.Add(": <a href='file://");
            link.AddHtmlEncoded(package.target + readme);
            link.Add("'>read me</a>!\n");
            owner->Link().Puts(link.DetachStr());
        }
        const std::string include = FindEntry("include.", ".txt");
        if (!include.empty()) owner->ReadIncludeList(package.target + include);
    }
    Close();
    owner->ZipDone();
    owner->Finish(success, message);
}

void HubInstallJob::ZipDone() {
    // The zip is in its last hook, which may destroy it.
    zip.reset();
}

// Dependencies and the end of the job.

void HubInstallJob::ReadIncludeList(std::string_view path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    // A list that cannot be read adds no dependencies and does not fail the install.
    if (!text) return;
    for (std::string_view line : SplitText(*text, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        const size_t begin = line.find_first_not_of(" \t");
        if (begin == std::string_view::npos) continue;
        const std::string_view entry = line.substr(begin);
        const size_t space = entry.find(' ');
        // The line "Some.Lib version=3" asks for the package "Some.Lib" in version 3 or later.
        const std::string dependency(entry.substr(0, space));
        QueryParams wanted;
        if (space != std::string_view::npos) wanted.ParseParamStr(entry.substr(space + 1));
        const int64_t required = wanted.GetIntParam("version");
        // Lies below version 0, so a package without a record is wanted even when 0 is enough.
        int64_t installed = -1;
        if (const std::optional<std::string> record = FindConfig(dependency, ConfigSetEnum::kMyHub)) {
            QueryParams fields;
            fields.ParseParamStr(*record);
            std::string where;
            BuildHubFilePath(fields.GetParam(myhub_field::kType), dependency, fields.GetParam(myhub_field::kFile),
                             where);
            // A record counts only while its file is there; otherwise it is deleted and the
            // package is fetched anew.
            if (IsFile(where)) {
                installed = fields.GetIntParam(myhub_field::kVersion);
            } else {
                DelUserConfig(dependency, ConfigSetEnum::kMyHub);
            }
        }
        if (installed < required) dependencies.insert(dependency);
    }
}

bool HubInstallJob::InstallNextDependency() {
    // Every listed package is installed, also one whose older version has a record.
    const auto next = std::ranges::find_if(
        dependencies, [this](const std::string& path) { return !dependenciesStarted.contains(path); });
    // False tells Finish that nothing is left to fetch.
    if (next == dependencies.end()) return false;
    const std::string path = *next;
    // Each path is started at most once, so packages that include each other cannot keep the job
    // going in a circle.
    dependenciesStarted.insert(path);
    if (!IsPlainHubPath(path)) {
        Fail(StrFormat(kUnsafeHubPath, path.c_str()));
        // The job has ended here; true keeps Finish from going on to report success.
        return true;
    }
    Start(path);
    return true;
}

void HubInstallJob::Finish(bool ok, std::string_view error) {
    if (!installer) return;
    if (!ok) return Fail(error);
    if (InstallNextDependency()) return;
    // Waits for the last dependency, since a failure before this point deletes the records that
    // are still marked.
    ClearInstallingFlags();
    const std::optional<std::string> text = FindConfig(hubPath, ConfigSetEnum::kMyHub);
    QueryParams record;
    if (!text || record.ParseParamStr(*text) == 0) {
        return Fail(StrFormat(kInvalidHubInfoFor, hubPath.c_str(), text.value_or("").c_str()));
    }
    const std::string type(record.GetParam(myhub_field::kType));
    const std::string start(record.GetParam(myhub_field::kFile));
    if (EqualsNoCase(hubPath, kSystemHubPath)) {
        const std::string folder = PackageFolder(type, hubPath);
        DelUserConfig(hubPath, ConfigSetEnum::kMyHub);
        WriteConfig();
        // When the link takes the upgrade over, the callback gets no text; otherwise it gets the
        // folder's address.
        if (Link().SystemUpgradeReady(folder, hubPath)) return Succeed(std::nullopt);
        return Succeed("file://" + folder);
    }
    std::string path;
    // With an empty `start` this names the package's folder, as for a library without a start
    // file.
    BuildHubFilePath(type, hubPath, start, path);
    Succeed("file://" + path);
}

}  // namespace orvak
