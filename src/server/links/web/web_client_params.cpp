/*
 * Keeps the web client's parameters with the world: the client scripts set them while they load,
 * once, and the server may set more afterwards.
 */
#include "server/links/web/web_client_params.h"

#include <string>

#include "server/model/world/world.h"
#include "server/model/world/world_extension.h"
#include "server/players/output/client_settings.h"

namespace orvak::server {
namespace {

struct WebClientSettings : WorldExtension {
    QueryParams parameters;
    bool scriptsLoaded = false;
};

WebClientSettings& Settings() {
    return world.extensions.Get<WebClientSettings>();
}

}  // namespace

HttpScriptParser::HttpScriptParser() {
    // The scripts are parsed from text in memory and get no access to files.
    SetFileAccess(ScriptFileAccess::kNone);
}

void HttpScriptParser::SetConfig(std::string_view name, std::string_view value) {
    if (!Settings().scriptsLoaded) Settings().parameters.SetParam(name, value);
}

void LoadWebClientScripts() {
    if (Settings().scriptsLoaded) return;
    const std::string scripts = WorldClientScripts();
    if (!scripts.empty()) HttpScriptParser().Load(nullptr, scripts);
    // Set after parsing, because SetConfig stores values only while this is false; set earlier, it
    // would discard the scripts' own parameters.
    Settings().scriptsLoaded = true;
}

const QueryParams& WebClientParameters() {
    return Settings().parameters;
}

void SetWebClientParameter(std::string_view name, std::string_view value) {
    Settings().parameters.SetParam(name, value);
}

}  // namespace orvak::server
