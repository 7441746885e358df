#pragma once

namespace orvak::server {

struct WorldFile;

/// Makes the map's areas and turfs, running their init procs but no `New`, and lists the objs and mobs that are to be
/// placed. The types must be ready. Throws `LoadingException`.
void BuildMap(const WorldFile& file);

}  // namespace orvak::server
