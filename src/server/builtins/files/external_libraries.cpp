#include "server/builtins/files/external_libraries.h"

#include <map>
#include <string>
#include <vector>

#include "server/builtins/receivers.h"
#include "server/builtins/texts/script_text.h"
#include "server/model/hosting/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/script_calls.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/files/system_services.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using TextFunction = const char*(int32_t count, const char** texts);

/// They stay loaded, and allowed, as long as the world.
struct LoadedLibraries final : WorldExtension {
    std::map<std::string, DynLib> byName;
};

bool MayLoad(std::string_view name) {
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted || hosting.librariesGranted) return true;
    return HostAskPermission("Safe Mode", StrCat("Allow access to library '", name, "'?"));
}

/// From the user's own folder of libraries unasked; else from the working folder, or wherever the system finds it.
const DynLib* FindLibrary(std::string_view written) {
    const std::string name =
        written.find('.') == std::string_view::npos ? StrCat(written, ".so") : std::string(written);
    std::map<std::string, DynLib>& loaded = world.extensions.Get<LoadedLibraries>().byName;
    if (const auto known = loaded.find(name); known != loaded.end()) return &known->second;

    const bool isInstalled = IsSafePath(name) && IsFile(GetUserBinFile(name));
    if (!isInstalled && !MayLoad(name)) {
        RuntimeError("Safety violation: tried to use external call()");
        return nullptr;
    }
    DynLib library = LoadDynLib(isInstalled ? GetUserBinFile(name) : IsFile(name) ? AddPath(".", name) : name);
    if (!library) {
        RuntimeError(StrCat("Unable to load library ", written));
        return nullptr;
    }
    return &loaded.emplace(name, std::move(library)).first->second;
}

}  // namespace

OwnedValue CallExternal(Value library, Value function, std::span<const Value> args) {
    if (!library.IsString()) RuntimeError(ShortValueText(library) + " is not an external library");
    const DynLib* loaded = library.IsString() && function.IsString() ? FindLibrary(StringText(library.datum)) : nullptr;
    if (!loaded) return {};

    // "@" chooses between calling conventions, of which this platform has only one.
    std::string_view name = StringText(function.datum);
    ConsumeWhile(name, [](char c) { return c == '@'; });
    if (name.starts_with("orvak:")) {
        RuntimeError("This server cannot pass values to a library, only texts");
        return {};
    }
    auto* const entry = reinterpret_cast<TextFunction*>(GetDynLibProc(*loaded, name));
    if (!entry) {
        RuntimeError(GetLastErrorText());
        return {};
    }

    std::vector<const char*> texts;
    for (const Value argument : args) texts.push_back(ScriptText(argument).Bytes().data());
    return TextResult(ViewOf(entry(static_cast<int32_t>(texts.size()), texts.data())));
}

}  // namespace orvak::server
