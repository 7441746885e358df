#include "server/model/tables/file_resources.h"

#include "server/model/hosting/safety.h"
#include "server/model/world/world.h"
#include "utils/files/files.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {

ResourceId AddFileResource(std::string_view path) {
    if (path.empty()) return kNoId;
    const std::optional<std::string> checkedPath = CheckFileAccess(path, FileUse::kRead);
    if (!checkedPath) return kNoId;
    const UniqueFile file = OpenFile(*checkedPath, "rb");
    return file ? world.resources->AddFile(path, file.get()) : kNoId;
}

}  // namespace orvak::server
