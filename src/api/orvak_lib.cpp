/*
 * Brings up the library's timers, crash trace path and search path, takes sockets, timers and
 * settings down again, and forwards resource lookups to a function the client installs. Both
 * archive overloads share one local ZIP subclass, which turns the extraction's outcome into a call
 * on the caller's callback.
 */
#include "api/orvak_lib.h"

#include "net/links/socket_lib.h"
#include "platform/io/event_loop.h"
#include "utils/archives/zip_file.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/files/search_path.h"
#include "utils/scheduling/time_lib.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

class OrvakLibZipFile final : public ZipFile {
public:
    explicit OrvakLibZipFile(ClassyCallback* callback) : callback(callback) {
        SetOverwriteMode(OverwriteMode::kOverwrite);
    }

    // The result tells only whether the archive opened; how the extraction went reaches the caller
    // through `OnFinished`.
    bool UnzipIfOpen(bool isOpen, std::string_view folder) {
        if (isOpen) Unzip(WithTrailingSep(folder));
        return isOpen;
    }

private:
    void OnFinished(bool success, const std::string& message) override {
        if (callback) callback->Callback(success, message);
    }

    void OnFileExists(const std::string& targetPath) override {
        InternalBugPrinter("Unexpected file conflict in OrvakLibZipFile (%s).\n", targetPath.c_str());
        Extract(/*overwrite=*/false, /*always=*/true);
    }

    ClassyCallback* callback;
};

}  // namespace

OrvakLib orvaklib;

bool OrvakLib::Init(OrvakServerType type) {
    serverType = type;
    // Set before the search path can fail, so `Shutdown` still frees the timers after an `Init`
    // that gave false.
    started = true;
    TimeLib::Instance().Init(platform::EventLoop::Main());
    SetCrashTracePath(GetCrashTraceFile);
    return InitSearchPath();
}

void OrvakLib::Shutdown() {
    // Clearing the flag as it is read makes a second call do nothing, such as the destructor's
    // after an explicit `Shutdown`.
    if (!std::exchange(started, false)) return;
    SocketLib::Instance().Free();
    TimeLib::Instance().Free();
    FreeConfig();
}

bool OrvakLib::LookupUrlResource(std::string_view url, ClassyCallback* callback, bool flag) const {
    // Calling an empty `std::function` would throw.
    if (!urlResourceLookup) return false;
    urlResourceLookup(url, callback, flag);
    return true;
}

bool OrvakLib::UnzipFile(std::FILE* archive, std::string_view folder, ClassyCallback* callback) {
    OrvakLibZipFile zip(callback);
    return zip.UnzipIfOpen(zip.OpenFp(archive), folder);
}

bool OrvakLib::UnzipFile(std::string_view archivePath, std::string_view folder, ClassyCallback* callback) {
    OrvakLibZipFile zip(callback);
    return zip.UnzipIfOpen(zip.Open(archivePath), folder);
}

}  // namespace orvak
