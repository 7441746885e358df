#include "pager/sqlite_fault_shim.h"

#include "platform/files/file_faults.h"

namespace orvak::test {
namespace {

using platform::FileStep;

/// The file that SQLite holds, followed in the same allocation by the one that the file layer beneath opened.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_vfs* beneath = nullptr;
sqlite3_vfs shim{};
sqlite3_io_methods methods{};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real;
}

const sqlite3_io_methods& RealMethods(sqlite3_file* file) {
    return *Real(file)->pMethods;
}

// The three steps that a fault can hit.

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (platform::TakeFileStep(FileStep::kRead)) return SQLITE_IOERR_READ;
    return RealMethods(file).xRead(Real(file), buffer, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    const std::optional<platform::FileFault> fault = platform::TakeFileStep(FileStep::kWrite);
    if (!fault) return RealMethods(file).xWrite(Real(file), buffer, amount, offset);
    if (fault->cutsShort) RealMethods(file).xWrite(Real(file), buffer, amount / 2, offset);
    return SQLITE_FULL;
}

int Sync(sqlite3_file* file, int flags) {
    if (platform::TakeFileStep(FileStep::kSync)) return SQLITE_IOERR_FSYNC;
    return RealMethods(file).xSync(Real(file), flags);
}

// The rest as the layer beneath does them.

int Close(sqlite3_file* file) {
    return RealMethods(file).xClose(Real(file));
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return RealMethods(file).xTruncate(Real(file), size);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return RealMethods(file).xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return RealMethods(file).xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return RealMethods(file).xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* isReserved) {
    return RealMethods(file).xCheckReservedLock(Real(file), isReserved);
}
int FileControl(sqlite3_file* file, int operation, void* argument) {
    return RealMethods(file).xFileControl(Real(file), operation, argument);
}
int SectorSize(sqlite3_file* file) {
    return RealMethods(file).xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return RealMethods(file).xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    return RealMethods(file).xShmMap(Real(file), region, size, extend, memory);
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return RealMethods(file).xShmLock(Real(file), offset, count, flags);
}
void ShmBarrier(sqlite3_file* file) {
    RealMethods(file).xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deletes) {
    return RealMethods(file).xShmUnmap(Real(file), deletes);
}
// Reads through a mapping would pass by the seam, so SQLite is told that there is none.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** pointer) {
    *pointer = nullptr;
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* held = reinterpret_cast<ShimFile*>(file);
    held->real = reinterpret_cast<sqlite3_file*>(held + 1);
    held->real->pMethods = nullptr;
    const int result = beneath->xOpen(beneath, name, held->real, flags, outFlags);
    // SQLite closes a file that has methods, whether or not it opened.
    held->base.pMethods = held->real->pMethods ? &methods : nullptr;
    return result;
}

// The calls that concern no file go to the layer beneath as its own.

int Delete(sqlite3_vfs*, const char* name, int syncFolder) {
    return beneath->xDelete(beneath, name, syncFolder);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
    return beneath->xAccess(beneath, name, flags, result);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return beneath->xFullPathname(beneath, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return beneath->xDlOpen(beneath, name);
}
void DlError(sqlite3_vfs*, int size, char* message) {
    beneath->xDlError(beneath, size, message);
}
void (*DlSym(sqlite3_vfs*, void* library, const char* symbol))() {
    return beneath->xDlSym(beneath, library, symbol);
}
void DlClose(sqlite3_vfs*, void* library) {
    beneath->xDlClose(beneath, library);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return beneath->xRandomness(beneath, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return beneath->xSleep(beneath, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* time) {
    return beneath->xCurrentTime(beneath, time);
}
int GetLastError(sqlite3_vfs*, int size, char* message) {
    return beneath->xGetLastError(beneath, size, message);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* time) {
    return beneath->xCurrentTimeInt64(beneath, time);
}

}  // namespace

SqliteFaultShim::SqliteFaultShim() {
    sqlite3_initialize();
    beneath = sqlite3_vfs_find(nullptr);
    methods = {.iVersion = 3,
               .xClose = Close,
               .xRead = Read,
               .xWrite = Write,
               .xTruncate = Truncate,
               .xSync = Sync,
               .xFileSize = FileSize,
               .xLock = Lock,
               .xUnlock = Unlock,
               .xCheckReservedLock = CheckReservedLock,
               .xFileControl = FileControl,
               .xSectorSize = SectorSize,
               .xDeviceCharacteristics = DeviceCharacteristics,
               .xShmMap = ShmMap,
               .xShmLock = ShmLock,
               .xShmBarrier = ShmBarrier,
               .xShmUnmap = ShmUnmap,
               .xFetch = Fetch,
               .xUnfetch = Unfetch};
    shim = {.iVersion = 2,
            .szOsFile = static_cast<int>(sizeof(ShimFile)) + beneath->szOsFile,
            .mxPathname = beneath->mxPathname,
            .zName = "orvak-faults",
            .xOpen = Open,
            .xDelete = Delete,
            .xAccess = Access,
            .xFullPathname = FullPathname,
            .xDlOpen = DlOpen,
            .xDlError = DlError,
            .xDlSym = DlSym,
            .xDlClose = DlClose,
            .xRandomness = Randomness,
            .xSleep = Sleep,
            .xCurrentTime = CurrentTime,
            .xGetLastError = GetLastError,
            .xCurrentTimeInt64 = CurrentTimeInt64};
    sqlite3_vfs_register(&shim, 1);
}

SqliteFaultShim::~SqliteFaultShim() {
    sqlite3_vfs_register(beneath, 1);
    sqlite3_vfs_unregister(&shim);
}

}  // namespace orvak::test
