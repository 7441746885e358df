#include "pager/engine/installation_contents.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/zalk_pager.h"
#include "net/install/hub_installer.h"
#include "utils/addresses/query_params.h"
#include "utils/settings/config.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"

namespace orvak::pager {

void FillInstallationContents(HubInstallationContents& record) {
    record.Clear();
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back(kSystemHubPath, StrFormat("version=%d;title=ORVAK+System+Upgrade", kSystemVersion));
    for (const ConfigRecordPtr& installed : MyHubRecords(ConfigLevel::kUser)) {
        entries.emplace_back(installed->key, installed->value);
    }
    for (const auto& [hubPath, text] : entries) {
        QueryParams fields;
        if (fields.ParseParamStr(text) == 0) continue;
        const std::optional<QueryParams> info = FindRecord(hubPath, ConfigSetEnum::kHub);
        HubInstallationContentsItem item;
        item.hubPath = hubPath;
        item.id = fields.GetULongParam(myhub_field::kId);
        const std::optional<std::string_view> title = fields.FindParam("title");
        if (title && !title->empty()) {
            item.title = *title;
        } else if (info && info->FindParam("title")) {
            item.title = info->GetParam("title");
        } else {
            const size_t dot = hubPath.rfind('.');
            item.title = dot == std::string::npos ? hubPath : hubPath.substr(dot + 1);
        }
        if (info) item.info = info->GetParam("info");
        item.type = fields.GetParam(myhub_field::kType);
        if (item.type.empty()) item.type = fields.GetParam(myhub_field::kFile).ends_with(".qxb") ? "game" : "demo";
        item.version = static_cast<float>(ParseDouble(fields.GetParam(myhub_field::kVersion)).value);
        if (info && info->GetIntParam("ziplen") > 0) {
            item.availableVersion = static_cast<float>(ParseDouble(info->GetParam("version")).value);
            item.desc = std::string(info->GetParam("desc"));
        }
        record.items.push_back(std::move(item));
    }
}

}  // namespace orvak::pager
