#pragma once

#include <sqlite3.h>

namespace orvak::test {

/// While it lives, SQLite opens its files through a file layer of its own that takes every read, write and sync as a
/// step of the fault seam (`platform/file_faults.h`), so that a fault run reaches the writes that SQLite does itself:
/// a planned fault fails that step, or cuts the write short, as a failing disk would. Make it while no connection is
/// open, and let it go once they are closed.
class SqliteFaultShim {
public:
    SqliteFaultShim();
    ~SqliteFaultShim();
    SqliteFaultShim(const SqliteFaultShim&) = delete;
    SqliteFaultShim& operator=(const SqliteFaultShim&) = delete;
};

}  // namespace orvak::test
