#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The page that a browser opens to play, which loads the client's scripts from the web folder.

namespace orvak::server {

/// The page for the scripts of `folder`, which ends in a separator or is empty when the web folder is unknown.
std::string BuildStartPage(const std::string& folder);

/// The start page as it was last built, with its gzip form when that could be made.
struct StartPage {
    std::string text;
    std::optional<std::string> packed;
};

/// Browsers ask for the start page again and again, so it is built only for a folder that is another, or that has
/// changed, since it was last built. World thread only.
class StartPageCache {
public:
    using Builder = std::function<std::string(const std::string& folder)>;

    explicit StartPageCache(Builder build = BuildStartPage) : build(std::move(build)) {}

    const StartPage& For(const std::string& folder);

private:
    bool IsCurrent(const std::string& folder, uint32_t changed, uint32_t now) const;

    Builder build;
    StartPage page;
    bool isBuilt = false;
    std::string builtFor;
    uint32_t folderChanged = 0;  ///< In the system's seconds, as the folder was when the page was built.
    uint32_t builtAt = 0;
};

}  // namespace orvak::server
