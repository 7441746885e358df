/*
 * Prints the message for a full table and keeps the reported bits in a static mask, so repeats
 * stay silent.
 */
#include "server/model/memory/id_table.h"

#include "utils/diagnostics/debug_io.h"

namespace orvak::server {

void ReportTableLimit(TableKind kind, uint32_t limit) {
    static uint32_t reportedBits = 0;
    if (reportedBits & kind.reportBit) return;
    reportedBits |= kind.reportBit;
    InternalBugPrinter("Maximum number of %s exceeded (%u)!\n", kind.name, limit);
}

}  // namespace orvak::server
