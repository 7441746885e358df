/*
 * Lays out the profile of map sending and picks the table that the running thread records into.
 * The constructor builds the rows from kRows in the order of MapRow, so a MapRow value serves as
 * the index. A thread uses the world's table unless SetThreadMapProfile has given it another, and
 * AddAll sums two tables index by index.
 */
#include "server/players/commands/map_profile.h"

#include "server/model/world/world.h"

namespace orvak::server {
namespace {

struct RowShape {
    std::string_view name;
    int parent = -1;
    bool isCount = false;
};

constexpr std::array<RowShape, kMapRowCount> kRows{{
    {"SendMaps"},
    {"Initial housekeeping", 0},
    {"Client loop", 0},
    {"Cleanup", 0},
    {"Per client", 0},
    {"Deleted images", 4},
    {"HUD update", 4},
    {"Statpanel update", 4},
    {"Map data", 4},
    {"Check eye position", 8},
    {"Update chunks", 8},
    {"Send turfmap updates", 8},
    {"Send changed turfs", 8},
    {"Send turf chunk info", 8},
    {"Look for movable changes", 8},
    {"Send obj changes", 8},
    {"Send mob changes", 8},
    {"Send notable turf visual contents", 8},
    {"Send pending animations", 8},
    {"Check HUD/image visual contents", 14},
    {"Loop through turfs in range", 14},
    {"Movables examined", 14, true},
    {"Browser clients", 2},
}};

thread_local SendMapsProfile* threadProfile = nullptr;

}  // namespace

SendMapsProfile::SendMapsProfile() {
    rows.reserve(kRows.size());
    for (const RowShape& shape : kRows) {
        Row row{.name = shape.name, .parent = shape.parent, .isCount = shape.isCount};
        // A parent must stand before its children in kRows, since its full name is read from the
        // rows already built: row 9 becomes "SendMaps: Per client: Map data: Check eye position".
        row.fullName = shape.parent < 0
                           ? std::string(shape.name)
                           : rows[static_cast<size_t>(shape.parent)].fullName + ": " + std::string(shape.name);
        rows.push_back(std::move(row));
    }
}

void SendMapsProfile::AddAll(const SendMapsProfile& other) {
    for (size_t index = 0; index < rows.size() && index < other.rows.size(); ++index) {
        rows[index].calls += other.rows[index].calls;
        rows[index].value += other.rows[index].value;
    }
}

void SendMapsProfile::ClearFigures() {
    for (Row& row : rows) row.calls = 0, row.value = 0;
}

SendMapsProfile& CurrentMapProfile() {
    return threadProfile ? *threadProfile : world.extensions.Get<SendMapsProfile>();
}

// The pointer is not owned, so the table must outlive its use by this thread; null leads back to
// the world's.
void SetThreadMapProfile(SendMapsProfile* profile) {
    threadProfile = profile;
}

}  // namespace orvak::server
