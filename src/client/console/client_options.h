#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvak::client {

class ZalkClientCore;

/// The client's configuration options, stored in the client's settings, followed by those the front end lists.
/// Setting one through `UserDoConfig` writes it through at once; `ApplyStored` applies the stored values at start-up.
class ClientOptions {
public:
    enum class Option { kDelay, kSound, kLastUrl, kQueryFiles, kQueryLinks, kEchoCommands };
    static constexpr size_t kBuiltinCount = 6;

    explicit ClientOptions(ZalkClientCore& client) : client(client) {}

    /// The option's index, the front end's counting on from `kBuiltinCount`.
    std::optional<size_t> Find(std::string_view name);
    /// Applies one option; false when the name or the value is not accepted.
    bool Set(std::string_view name, std::string_view value);
    /// Applies and stores it.
    void UserDoConfig(std::string_view name, std::string_view value);
    void ApplyStored();
    /// "name value" for every option that has a stored value.
    void List();
    void PrintOption(size_t index);
    /// Every name, the front end's included, for completion.
    std::vector<std::string> Names();

    int32_t delay = 0;
    bool queryFiles = false;
    bool queryLinks = false;

private:
    struct HostOptions {
        std::vector<std::string> names;
        std::vector<std::string> helps;
    };
    HostOptions AskHost();
    std::string NameOf(size_t index);

    ZalkClientCore& client;
};

}  // namespace orvak::client
