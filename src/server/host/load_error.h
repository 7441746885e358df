#pragma once

#include <string>

namespace orvak::server {

/// Why a world file was refused. Thrown inside the loader, and caught by `LoadWorldFile` alone.
struct LoadingException {
    enum class Kind { kError, kOutOfMemory, kQuietStop };

    Kind kind = Kind::kError;
    std::string reason;
};

inline constexpr char kCorruptFile[] = "corrupt world file";
inline constexpr char kCorruptHeaders[] = "corrupt headers in world file";
inline constexpr char kCorruptMap[] = "corrupt map data in world file";

/// Shows the front end that the file is damaged, and throws.
[[noreturn]] void ThrowCorruptWorld(const char* reason = kCorruptFile);

/// For a sound file that this server cannot run: shows and logs the explanation, and throws.
[[noreturn]] void ThrowLoadError(const std::string& explanation, const char* reason);

[[noreturn]] void ThrowLoadOutOfMemory();

}  // namespace orvak::server
