/*
 * Rebuilds a parse type table from scratch and turns a std::bad_alloc into an empty table and a
 * report.
 */
#include <new>

#include "script/script_files/script_definition.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak {

void ParseTypeTable::Resize(uint32_t count) {
    entries.clear();
    try {
        entries.resize(count);
    } catch (const std::bad_alloc&) {
        entries.clear();
        ReportOutOfMemory();
    }
}

}  // namespace orvak
