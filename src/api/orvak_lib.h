#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "utils/library_version.h"
#include "utils/scheduling/classy_callback.h"
#include "utils/strings/qx_string.h"

namespace orvak {

/// A front end's own word for what it is. The library only keeps it.
enum class OrvakServerType : int32_t {};

enum class OrvakOsType : int32_t { kUnix = 0, kWindows = 1 };
using OrvakSystemType = OrvakOsType;

/// The library as a whole: its version, its start and its end, and what to make of an address that a user has given.
///
/// The library's global objects (the event loop, timers, sockets, settings and task queues) are built on first use and
/// never destroyed, so loading it does nothing and any destructor may still use them. Event loop's thread only.
class OrvakLib {
public:
    /// Takes over the callback.
    using UrlResourceLookup = std::function<void(std::string_view url, ClassyCallback* callback, bool flag)>;

    OrvakLib() = default;
    ~OrvakLib() { Shutdown(); }
    OrvakLib(const OrvakLib&) = delete;
    OrvakLib& operator=(const OrvakLib&) = delete;

    /// Call it before using settings or files. False when the user's folder was not found.
    [[nodiscard]] bool Init(OrvakServerType type = {});
    /// After `Init`: silences the sockets and then the timers, so that nothing can call in any more, and then drops the
    /// settings, unwritten changes included. The end of the process does so by itself.
    void Shutdown();

    static constexpr int32_t GetOrvakVersion() { return kOrvakVersion; }
    static constexpr int32_t GetOrvakBuild() { return kOrvakBuild; }
    static constexpr const char* GetOrvakLabel() { return kOrvakLabel; }
    static constexpr const char* GetOrvakOsStr() { return "Linux"; }
    static constexpr OrvakOsType GetOrvakOsType() { return OrvakOsType::kUnix; }
    static constexpr OrvakSystemType GetOrvakSystemType() { return OrvakSystemType::kUnix; }
    /// Of the platform's own hub entry.
    static constexpr const char* GetOrvakHubPath() { return "Wendax.ORVAK"; }
    OrvakServerType GetOrvakServerType() const { return serverType; }

    // What an address is. An empty one is none of these.

    /// A running world.
    static bool IsRemoteUrl(std::string_view url);
    /// For the web browser.
    static bool IsWebRedirectUrl(std::string_view url);
    static bool NeedsLoginUrl(std::string_view url);
    /// The hub must be asked before it can be opened.
    static bool NeedsLookup(std::string_view url);
    /// A file, or a hub entry that is installed here; `path` gets the file.
    static bool IsInstalledHubUrl(std::string_view url, std::string* path = nullptr);
    /// Opening it may start a server on this machine.
    static bool UrlIsServer(std::string_view url);

    /// Sets each piece that is asked for, an absent one to the empty text.
    static bool ParseUrl(std::string_view url, QXString* scheme, QXString* host = nullptr, QXString* port = nullptr,
                         QXString* path = nullptr, QXString* query = nullptr, QXString* fragment = nullptr);

    /// Has the running client find a resource. Without one it gives false, and the callback stays the caller's.
    bool LookupUrlResource(std::string_view url, ClassyCallback* callback, bool flag) const;
    /// For the client, while it runs.
    void SetUrlResourceLookup(UrlResourceLookup lookup) { urlResourceLookup = std::move(lookup); }

    /// Extracts an archive into a folder, over any files that are there. The callback, which may be null, gets the
    /// success and a message. When the archive cannot be opened these give false, and the callback stays the caller's.
    static bool UnzipFile(std::FILE* archive, std::string_view folder, ClassyCallback* callback);
    static bool UnzipFile(std::string_view archivePath, std::string_view folder, ClassyCallback* callback);

private:
    bool started = false;
    OrvakServerType serverType{};
    UrlResourceLookup urlResourceLookup;
};

extern OrvakLib orvaklib;

}  // namespace orvak
