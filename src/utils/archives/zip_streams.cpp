#include "utils/archives/zip_streams.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <utility>

#include "utils/files/streams.h"

namespace orvak {
namespace {

constexpr uint32_t kTextAttribute = 1;
/// An archive cannot express an earlier time.
constexpr platform::LocalDate kEarliestDate{.year = 1980};

/// The library's own functions for files, except that the "name" that it opens is our stream, and it never closes it.
zlib_filefunc64_def BorrowedStreamFunctions() {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = [](void*, const void* stream, int) { return const_cast<void*>(stream); };
    functions.zclose_file = [](void*, void* stream) { return std::fflush(static_cast<std::FILE*>(stream)); };
    return functions;
}

/// Nothing, or only the record that ends an archive. The library refuses both.
bool HasNoEntries(std::FILE* stream) {
    constexpr uint32_t kEndRecordSize = 22;
    const uint32_t size = FileSize(stream);
    return size == 0 || (size == kEndRecordSize && ReadWholeStream(stream).value_or("").starts_with("PK\5\6"));
}

platform::LocalDate ToLocalDate(const tm_unz& date) {
    const auto number = [](auto field) { return static_cast<int>(field); };
    return {number(date.tm_year), number(date.tm_mon), number(date.tm_mday),
            number(date.tm_hour), number(date.tm_min), number(date.tm_sec)};
}

tm_zip ToArchiveDate(platform::LocalDate date) {
    if (date.year < kEarliestDate.year) date = kEarliestDate;
    tm_zip converted;
    converted.tm_year = date.year;
    converted.tm_mon = date.month;
    converted.tm_mday = date.day;
    converted.tm_hour = date.hour;
    converted.tm_min = date.minute;
    converted.tm_sec = date.second;
    return converted;
}

}  // namespace

std::optional<ZipReader> ZipReader::Open(std::FILE* stream) {
    if (!stream) return std::nullopt;
    ZipReader reader;
    if (HasNoEntries(stream)) return reader;

    zlib_filefunc64_def functions = BorrowedStreamFunctions();
    reader.handle.reset(unzOpen2_64(stream, &functions));
    unz_global_info64 archive;
    if (unzGetGlobalInfo64(reader.handle.get(), &archive) != UNZ_OK) return std::nullopt;
    reader.entryCount = static_cast<uint32_t>(archive.number_entry);
    return reader;
}

bool ZipReader::GoToFirst() {
    return entryCount == 0 || unzGoToFirstFile(handle.get()) == UNZ_OK;
}

bool ZipReader::GoToNext() {
    return unzGoToNextFile(handle.get()) == UNZ_OK;
}

std::optional<ZipEntryInfo> ZipReader::CurrentEntry() const {
    unz_file_info64 info;
    const auto fetch = [&](std::string& name) {
        return unzGetCurrentFileInfo64(handle.get(), &info, name.data(), name.size(), nullptr, 0, nullptr, 0) == UNZ_OK;
    };
    std::string name;
    if (entryCount == 0 || !fetch(name)) return std::nullopt;
    name.resize(info.size_filename);
    if (!fetch(name)) return std::nullopt;
    return ZipEntryInfo{std::move(name), ToLocalDate(info.tmu_date), (info.internal_fa & kTextAttribute) != 0,
                        static_cast<uint32_t>(info.external_fa)};
}

ZipReader::Outcome ZipReader::CopyCurrentEntry(std::FILE* output) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(handle.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(handle.get()) != UNZ_OK) {
        return Outcome::kCannotOpen;
    }
    // The library checks the CRC only of an entry that was read to its declared end, so a shorter one must fail here.
    bool wasRead = true;
    const bool copied = ForEachChunk(info.uncompressed_size, [&](uint64_t, std::span<uint8_t> chunk) {
        wasRead = unzReadCurrentFile(handle.get(), chunk.data(), chunk.size()) == static_cast<int>(chunk.size());
        return wasRead && WriteBytes(output, chunk);
    });
    if (unzCloseCurrentFile(handle.get()) != UNZ_OK || !wasRead) return Outcome::kCannotRead;
    return copied ? Outcome::kDone : Outcome::kCannotWrite;
}

void ZipReader::Closer::operator()(void* archive) const {
    unzClose(archive);
}

std::optional<ZipWriter> ZipWriter::Create(std::FILE* stream) {
    if (!TruncateFile(stream, 0)) return std::nullopt;
    zlib_filefunc64_def functions = BorrowedStreamFunctions();
    ZipWriter writer;
    writer.handle.reset(zipOpen2_64(stream, APPEND_STATUS_CREATE, nullptr, &functions));
    if (!writer.handle) return std::nullopt;
    return writer;
}

bool ZipWriter::Add(const ZipEntryInfo& entry, std::FILE* contents, uint64_t size) {
    const zip_fileinfo info{.tmz_date = ToArchiveDate(entry.date),
                            .internal_fa = entry.isText ? kTextAttribute : 0,
                            .external_fa = entry.externalAttributes};
    if (entry.name.size() > UINT16_MAX ||
        zipOpenNewFileInZip64(handle.get(), entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, /*zip64=*/size >= UINT32_MAX) != ZIP_OK) {
        return false;
    }
    const bool copied = ForEachChunk(size, [&](uint64_t, std::span<uint8_t> chunk) {
        return ReadBytes(contents, chunk) && zipWriteInFileInZip(handle.get(), chunk.data(), chunk.size()) == ZIP_OK;
    });
    return zipCloseFileInZip(handle.get()) == ZIP_OK && copied;
}

bool ZipWriter::Finish() {
    return zipClose(handle.release(), nullptr) == ZIP_OK;
}

void ZipWriter::Closer::operator()(void* archive) const {
    zipClose(archive, nullptr);
}

}  // namespace orvak
