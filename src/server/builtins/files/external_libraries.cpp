#include "server/builtins/files/external_libraries.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "server/builtins/files/extension_values.h"
#include "server/builtins/receivers.h"
#include "server/builtins/texts/script_text.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/values/script_calls.h"
#include "utils/containers/flags.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/files/system_services.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kLibraryExtension = ".so";
constexpr std::string_view kValuesPrefix = "orvak:";
constexpr std::string_view kOwnStackPrefix = "@";

using TextFunction = const char*(int32_t count, const char** texts);
using ValueFunction = COrvakValue(int32_t count, COrvakValue* values);

enum class Convention : uint8_t {
    kClearsOwnArguments = 0x1,  ///< Written with "@", which means nothing on this platform.
    kValues = 0x2,              ///< Written with "orvak:": it takes and gives values, not texts.
};

/// A function of a library, or the reason why there is none.
struct NativeFunction {
    void* address = nullptr;
    Flags<Convention> convention;
    std::string error;
};

/// A loaded library, and the functions that have been looked up in it, found or not.
struct NativeLibrary {
    DynLib library;
    std::unordered_map<std::string, NativeFunction> functions;

    const NativeFunction& GetFunction(std::string_view written);
};

const NativeFunction& NativeLibrary::GetFunction(std::string_view written) {
    const auto [cached, isNew] = functions.try_emplace(std::string(written));
    NativeFunction& function = cached->second;
    if (!isNew) return function;

    std::string_view name = written;
    for (bool isPrefixed = true; isPrefixed;) {
        isPrefixed = name.starts_with(kValuesPrefix) || name.starts_with(kOwnStackPrefix);
        if (name.starts_with(kValuesPrefix)) function.convention.Set(Convention::kValues);
        if (name.starts_with(kOwnStackPrefix)) function.convention.Set(Convention::kClearsOwnArguments);
        if (isPrefixed) name.remove_prefix(name.starts_with(kValuesPrefix) ? kValuesPrefix.size() : 1);
    }
    function.address = GetDynLibProc(library, name);
    if (!function.address) function.error = GetLastErrorText();
    return function;
}

/// They stay loaded, and allowed, as long as the world. A library goes by each name that a script has found it by.
struct LoadedLibraries final : WorldExtension {
    std::map<std::string, std::shared_ptr<NativeLibrary>, std::less<>> byName;

    NativeLibrary* Find(std::string_view name) const {
        const auto found = byName.find(name);
        return found != byName.end() ? found->second.get() : nullptr;
    }

    /// Lets the library that goes by `known` go by `alias` as well.
    NativeLibrary* Alias(std::string_view alias, std::string_view known) {
        const auto found = byName.find(known);
        if (found == byName.end()) return nullptr;
        return byName.emplace(std::string(alias), found->second).first->second.get();
    }
};

bool MayLoad(std::string_view name) {
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted || hosting.librariesGranted) return true;
    return HostAskPermission("Safe Mode", StrCat("Allow access to library '", name, "'?"));
}

bool HasLibraryExtension(std::string_view name) {
    return EndsWithNoCase(name, kLibraryExtension);
}

/// From the user's own folder of libraries unasked; else from the working folder, or wherever the system finds it.
NativeLibrary* LoadLibrary(LoadedLibraries& loaded, std::string_view written, const std::string& name) {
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
    auto record = std::make_shared<NativeLibrary>(NativeLibrary{.library = std::move(library)});
    return loaded.byName.emplace(name, std::move(record)).first->second.get();
}

/// A bare name means the library of that name with the extension; both names then lead to the one library.
NativeLibrary* FindLibrary(std::string_view written) {
    LoadedLibraries& loaded = world.extensions.Get<LoadedLibraries>();
    if (NativeLibrary* known = loaded.Find(written)) return known;

    std::string name(written);
    if (written.find('.') == std::string_view::npos) {
        name += kLibraryExtension;
        if (NativeLibrary* known = loaded.Alias(written, name)) return known;
    } else if (HasLibraryExtension(written)) {
        const std::string_view bare = written.substr(0, written.size() - kLibraryExtension.size());
        if (NativeLibrary* known = loaded.Alias(written, bare)) return known;
    }
    return LoadLibrary(loaded, written, name);
}

OwnedValue CallWithTexts(const NativeFunction& function, std::span<const Value> args) {
    std::vector<const char*> texts;
    for (const Value argument : args) texts.push_back(ScriptText(argument).Bytes().data());
    auto* const entry = reinterpret_cast<TextFunction*>(function.address);
    return TextResult(ViewOf(entry(static_cast<int32_t>(texts.size()), texts.data())));
}

OwnedValue CallWithValues(const NativeFunction& function, std::span<const Value> args) {
    OrvakValueListOwner values;
    if (!OrvakValueList_SetCount(values.Get(), static_cast<uint32_t>(args.size()))) return {};
    for (size_t index = 0; index < args.size(); ++index) WorldValueToExt(args[index], values.At(index));
    auto* const entry = reinterpret_cast<ValueFunction*>(function.address);
    COrvakValue returned = entry(static_cast<int32_t>(args.size()), values.Get()->items);
    const OrvakValue result = OrvakValue::Adopt(&returned);
    return ExtValueToWorldRef(result.Get());
}

}  // namespace

OwnedValue CallExternal(Value library, Value function, std::span<const Value> args) {
    if (!library.IsString()) RuntimeError(ShortValueText(library) + " is not an external library");
    NativeLibrary* loaded =
        library.IsString() && function.IsString() ? FindLibrary(StringText(library.datum)) : nullptr;
    if (!loaded) return {};

    const NativeFunction& entry = loaded->GetFunction(StringText(function.datum));
    if (!entry.address) {
        RuntimeError(entry.error);
        return {};
    }
    return entry.convention.Has(Convention::kValues) ? CallWithValues(entry, args) : CallWithTexts(entry, args);
}

}  // namespace orvak::server
