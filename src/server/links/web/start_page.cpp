#include "server/links/web/start_page.h"

#include <ctime>
#include <string_view>
#include <vector>

#include "server/links/web/web_request.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

bool IsPageScript(std::string_view name) {
    constexpr std::string_view kDartScript = ".dart.js";
    if (!EndsWithNoCase(name, ".js")) return false;
    return !(name.size() > kDartScript.size() - 1 && EndsWithNoCase(name, kDartScript));
}

/// Tells the page that holds this one where the page's scripts begin or end.
std::string ScriptsNotice(std::string_view phase) {
    std::string notice = "<script>try{window.parent.postMessage('scripts:";
    notice += phase;
    notice += "','*');}catch(_){}</script>";
    return notice;
}

}  // namespace

std::string BuildStartPage(const std::string& folder) {
    std::string page = "<!DOCTYPE html>\n<html style=\"width:100%;height:100%\"><head>";
    page += ScriptsNotice("begin");
    const std::vector<std::string> files = folder.empty() ? std::vector<std::string>() : ListDir(folder);
    if (files.empty()) InternalBugPrinter("No files for webclient found in %s\n", folder.c_str());
    for (const std::string& name : files) {
        if (!IsPageScript(name)) continue;
        page += "<script src=\"/res/";
        page += StringEditor().AddHtmlEncoded(name, HtmlOption::kEncodeQuotes).View();
        page += "\"></script>";
    }
    page += ScriptsNotice("end");
    page += "<style type=\"text/css\">* {box-sizing:border-box;}</style>";
    page += "</head><body style=\"width:100%;height:100%;margin:0;overflow:hidden;\">";
    page += "<div id=skin style=\"width:100%;height:100%;\"></div></body></html>";
    return page;
}

const StartPage& StartPageCache::For(const std::string& folder) {
    const uint32_t changed = folder.empty() ? 0 : FileModTime(folder);
    const auto now = static_cast<uint32_t>(std::time(nullptr));
    if (IsCurrent(folder, changed, now)) return page;
    page.text = build(folder);
    page.packed = GzipCompress(page.text);
    isBuilt = true;
    builtFor = folder;
    folderChanged = changed;
    builtAt = now;
    return page;
}

bool StartPageCache::IsCurrent(const std::string& folder, uint32_t changed, uint32_t now) const {
    if (!isBuilt || folder != builtFor || changed != folderChanged) return false;
    // The system tells the time of a change to the second, so a folder changed within the second in which the page
    // was built may have changed after it: the page is built again once that second is over.
    return changed < builtAt || now == builtAt;
}

}  // namespace orvak::server
