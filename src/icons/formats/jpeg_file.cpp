#include "icons/formats/jpeg_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

// jpeglib.h needs FILE to be declared.
#include <jpeglib.h>

#include "icons/formats/long_jump.h"
#include "icons/model/icon_settings.h"
#include "utils/bytes/byte_writer.h"

namespace orvak {
namespace {

constexpr size_t kColorComponents = 3;

/// A progressive file is decoded scan by scan, each over the whole picture, and a scan takes ten bytes of the file:
/// a few kilobytes could keep the decoder busy for seconds on a large picture. Encoders make a dozen scans or so; a
/// file is read for at most as many pixels as 64 scans of the largest picture.
constexpr int64_t kMostScannedPixels = 64 * kMaxIconPixels;

/// libjpeg's state for one file, with errors that jump back in silence.
template <typename Coder>
struct JpegJob {
    JpegJob() {
        coder.err = jpeg_std_error(&errors);
        coder.client_data = this;
        errors.error_exit = [](j_common_ptr failed) {
            std::longjmp(static_cast<JpegJob*>(failed->client_data)->jump, 1);
        };
        errors.output_message = [](j_common_ptr) {};
    }
    JpegJob(const JpegJob&) = delete;
    ~JpegJob() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&coder)); }

    Coder coder{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
};

/// Stops the decoder, as an error would, once its scans would go over the budget.
void LimitScans(JpegJob<jpeg_decompress_struct>& job) {
    job.progress.progress_monitor = [](j_common_ptr common) {
        const auto& coder = *reinterpret_cast<j_decompress_ptr>(common);
        const int64_t pixels = int64_t{coder.image_width} * coder.image_height;
        if (int64_t{coder.input_scan_number} * pixels > kMostScannedPixels) common->err->error_exit(common);
    };
    job.coder.progress = &job.progress;
}

/// Collects what the compressor writes.
struct MemoryDestination : jpeg_destination_mgr {
    MemoryDestination() : jpeg_destination_mgr{} {
        init_destination = [](j_compress_ptr coder) { Of(coder).Flush(0); };
        term_destination = [](j_compress_ptr coder) { Of(coder).Flush(kBufferSize - coder->dest->free_in_buffer); };
        empty_output_buffer = [](j_compress_ptr coder) -> boolean {
            Of(coder).Flush(kBufferSize);
            return TRUE;
        };
    }

    static MemoryDestination& Of(j_compress_ptr coder) { return *static_cast<MemoryDestination*>(coder->dest); }

    void Flush(size_t used) {
        out.WriteBytes({buffer.data(), used});
        next_output_byte = buffer.data();
        free_in_buffer = kBufferSize;
    }

    static constexpr size_t kBufferSize = 4096;
    std::array<uint8_t, kBufferSize> buffer;
    ByteWriter out;
};

/// A one-channel picture is widened to its own greys, not cut to black wherever a sample is 0 and white elsewhere,
/// which would leave a photograph unrecognisable.
void ReadRows(jpeg_decompress_struct& coder, JSAMPROW samples, PixBits& sheet) {
    coder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&coder);
    for (int y = 0; y < sheet.Height(); ++y) {
        jpeg_read_scanlines(&coder, &samples, 1);
        const JSAMPLE* sample = samples;
        for (ColRGBA& pixel : sheet.Row(y)) {
            pixel = {sample[0], sample[1], sample[2], ColRGBA::kOpaque};
            sample += kColorComponents;
        }
    }
    jpeg_finish_decompress(&coder);
}

void WriteRows(jpeg_compress_struct& coder, JSAMPROW samples, const PixBits& sheet) {
    coder.image_width = static_cast<JDIMENSION>(sheet.Width());
    coder.image_height = static_cast<JDIMENSION>(sheet.Height());
    coder.input_components = kColorComponents;
    coder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&coder);
    jpeg_start_compress(&coder, TRUE);
    for (int y = 0; y < sheet.Height(); ++y) {
        JSAMPLE* sample = samples;
        for (const ColRGBA pixel : sheet.Row(y)) {
            const ColRGBA color = SilverIfTransparent(pixel);
            for (const uint8_t channel : {color.r, color.g, color.b}) *sample++ = channel;
        }
        jpeg_write_scanlines(&coder, &samples, 1);
    }
    jpeg_finish_compress(&coder);
}

}  // namespace

bool IsJpegFile(ByteView file) {
    return AsText(file).starts_with("\xFF\xD8");
}

std::optional<Picture> ReadJpeg(ByteView file, PictureDetail detail) {
    JpegJob<jpeg_decompress_struct> job;
    const bool hasHeader = CatchLongJump(job.jump, [&] {
        jpeg_create_decompress(&job.coder);
        jpeg_mem_src(&job.coder, file.data(), file.size());
        jpeg_read_header(&job.coder, TRUE);
    });
    if (!hasHeader) return std::nullopt;

    std::optional<Picture> picture = Picture::OfSize(job.coder.image_width, job.coder.image_height, detail);
    if (!picture || detail == PictureDetail::kSizeOnly) return picture;
    std::vector<JSAMPLE> row(job.coder.image_width * kColorComponents);
    LimitScans(job);
    if (!CatchLongJump(job.jump, [&] { ReadRows(job.coder, row.data(), picture->sheet); })) return std::nullopt;
    return picture;
}

std::optional<IconFileBytes> WriteJpeg(const PixBits& sheet) {
    MemoryDestination destination;
    JpegJob<jpeg_compress_struct> job;
    std::vector<JSAMPLE> row(static_cast<size_t>(sheet.Width()) * kColorComponents);
    const bool isWritten = CatchLongJump(job.jump, [&] {
        jpeg_create_compress(&job.coder);
        job.coder.dest = &destination;
        WriteRows(job.coder, row.data(), sheet);
    });
    return isWritten ? std::optional(destination.out.Take()) : std::nullopt;
}

}  // namespace orvak
