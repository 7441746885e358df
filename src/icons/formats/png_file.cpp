/*
 * Reads and writes PNG pictures in memory through libpng, with the icon's description in a text
 * chunk. Libpng reports an error by a long jump, so calls that can fail run inside PngJob::Try,
 * which turns the jump into false. Reading checks the chunk lengths first, then takes the header
 * and the description, and decodes pixels only when they are asked for. Writing chooses between a
 * palette and full colour before libpng starts.
 */
#include "icons/formats/png_file.h"

#include <png.h>

#include <algorithm>
#include <string_view>

#include "icons/formats/icon_description.h"
#include "icons/formats/long_jump.h"
#include "icons/formats/png_palette.h"
#include "utils/bytes/byte_writer.h"

namespace orvak {
namespace {

constexpr size_t kSignatureSize = 8;
constexpr size_t kChunkTypeSize = 4;
constexpr size_t kChunkCrcSize = 4;
constexpr std::string_view kLastChunk = "IEND";
constexpr int kBitsPerSample = 8;

/// Whether each chunk up to the last lies whole in the file. libpng allocates and clears what a chunk's length claims
/// before it finds that the bytes are not there, so a file of a few bytes could cost gigabytes.
bool ChunksFitInFile(ByteView file) {
    // Bytes after the last chunk are not looked at.
    ByteReader in(file);
    in.Skip(kSignatureSize);
    while (in.Ok() && !in.AtEnd()) {
        // The length counts only the data: a chunk that claims 13 bytes takes 4 + 4 + 13 + 4 = 25
        // in the file.
        const uint32_t length = in.ReadBigU32();
        const std::string_view type = in.ReadText(kChunkTypeSize);
        in.Skip(length);
        in.Skip(kChunkCrcSize);
        if (type == kLastChunk) break;
    }
    return in.Ok();
}

// Libpng does not expect its error handler to return. The jump skips destructors, so whatever owns
// memory, such as the reader, the writer, the sheet and the palette, is made before Try is
// entered.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Without a handler libpng would print its warnings to stderr.
void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep data, size_t size) {
    auto& in = *static_cast<ByteReader*>(png_get_io_ptr(png));
    std::ranges::copy(in.ReadBytes(size), data);
    if (!in.Ok()) png_error(png, "file cut short");
}

void WriteToMemory(png_structp png, png_bytep data, size_t size) {
    static_cast<ByteWriter*>(png_get_io_ptr(png))->WriteBytes({data, size});
}

/// libpng's state for one file.
struct PngJob {
    enum Direction { kRead, kWrite };

    // When libpng cannot make the first struct, the second is null too, so Try needs to test only
    // `info`.
    explicit PngJob(Direction direction)
        : direction(direction),
          png((direction == kRead ? png_create_read_struct : png_create_write_struct)(PNG_LIBPNG_VER_STRING, nullptr,
                                                                                      JumpOnError, IgnoreWarning)),
          info(png_create_info_struct(png)) {}
    // A copy would destroy the same structs a second time.
    PngJob(const PngJob&) = delete;
    ~PngJob() {
        direction == kRead ? png_destroy_read_struct(&png, &info, nullptr) : png_destroy_write_struct(&png, &info);
    }

    template <typename Calls>
    [[nodiscard]] bool Try(const Calls& calls) {
        return info && CatchLongJump(png_jmpbuf(png), calls);
    }

    // The order of these members matters: `png` is made from `direction`, and `info` from `png`.
    Direction direction;
    png_structp png;
    png_infop info;
};

// The first match wins. The text belongs to libpng, so the view is good only while the job lives.
// Only chunks ahead of the pixels have been read by then.
std::string_view FindDescription(const PngJob& job) {
    png_textp texts = nullptr;
    const int count = png_get_text(job.png, job.info, &texts, nullptr);
    for (const png_text& text : std::span(texts, static_cast<size_t>(count))) {
        const std::string_view key = text.key;
        if (text.text && (key == "Description" || key == "Comment")) return text.text;
    }
    return {};
}

void ReadPixels(const PngJob& job, PixBits& sheet) {
    // These steps bring every kind of PNG to 8-bit RGBA: 16-bit samples are cut to 8, palettes and
    // small greys are expanded, grey becomes RGB, and pictures without alpha get an opaque one.
    png_set_strip_16(job.png);
    png_set_expand(job.png);
    png_set_gray_to_rgb(job.png);
    png_set_filler(job.png, ColRGBA::kOpaque, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    // Libpng writes whole rows into the sheet, so a row of another size must stop here.
    if (png_get_rowbytes(job.png, job.info) != sheet.Row(0).size_bytes()) png_error(job.png, "not four channels");
    // An interlaced picture takes several passes, each of which adds to the rows that the earlier
    // ones left in the sheet.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < sheet.Height(); ++y)
            png_read_row(job.png, reinterpret_cast<png_bytep>(sheet.Row(y).data()), nullptr);
    }
    png_read_end(job.png, nullptr);
}

int BitDepthFor(size_t colors) {
    if (colors <= 2) return 1;
    if (colors <= 4) return 2;
    return colors < 16 ? 4 : kBitsPerSample;
}

void SetHeader(const PngJob& job, const PixBits& sheet, const std::optional<PngPalette>& palette) {
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(sheet.Width()), static_cast<png_uint_32>(sheet.Height()),
                 palette ? BitDepthFor(palette->colors.size()) : kBitsPerSample,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette) return;
    png_color entries[PNG_MAX_PALETTE_LENGTH];
    std::ranges::transform(palette->colors, entries, [](ColRGBA color) {
        return png_color{color.r, color.g, color.b};
    });
    png_set_PLTE(job.png, job.info, entries, static_cast<int>(palette->colors.size()));
    // Entries that tRNS does not list are opaque. One value is enough because BuildPngPalette
    // leaves no other transparent colour in use.
    if (palette->colors[0].a == 0) png_set_tRNS(job.png, job.info, &palette->colors[0].a, 1, nullptr);
}

void SetDescription(const PngJob& job, std::string& description) {
    // Libpng wants pointers to writable text, hence the array and the description that is not
    // const. It makes its own copy.
    char key[] = "Description";
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_zTXt;
    text.key = key;
    text.text = description.data();
    png_set_text(job.png, job.info, &text, 1);
}

}  // namespace

bool IsPngFile(ByteView file) {
    // The size comes first because the comparison reads all 8 bytes.
    return file.size() >= kSignatureSize && png_sig_cmp(file.data(), 0, kSignatureSize) == 0;
}

std::optional<Picture> ReadPngIcon(ByteView file, PictureDetail detail, QXIcon& icon) {
    if (!ChunksFitInFile(file)) return std::nullopt;
    PngJob job(PngJob::kRead);
    ByteReader in(file);
    const auto readHeader = [&] {
        png_set_read_fn(job.png, &in, ReadFromMemory);
        png_read_info(job.png, job.info);
    };
    // The icon may have been filled from the description by the time that the pixels turn out to
    // be broken.
    if (!job.Try(readHeader) || !ParseIconDescription(FindDescription(job), icon)) return std::nullopt;

    auto picture =
        Picture::OfSize(png_get_image_width(job.png, job.info), png_get_image_height(job.png, job.info), detail);
    if (picture && detail == PictureDetail::kPixels && !job.Try([&] { ReadPixels(job, picture->sheet); }))
        return std::nullopt;
    return picture;
}

std::optional<IconFileBytes> WritePngIcon(const PixBits& sheet, std::string description) {
    const std::optional<PngPalette> palette = BuildPngPalette(sheet.Pixels());
    PngJob job(PngJob::kWrite);
    ByteWriter out;
    const bool isWritten = job.Try([&] {
        // The empty flush function is needed: given none, libpng would use its own, which takes
        // the writer for a FILE.
        png_set_write_fn(job.png, &out, WriteToMemory, [](png_structp) {});
        SetHeader(job, sheet, palette);
        if (!description.empty()) SetDescription(job, description);
        png_write_info(job.png, job.info);
        // The palette rows hold one byte for each pixel, and libpng packs them to the bit depth of
        // the header.
        png_set_packing(job.png);
        for (int y = 0; y < sheet.Height(); ++y) {
            png_write_row(job.png, palette ? palette->indexes.data() + y * sheet.Width()
                                           : reinterpret_cast<png_const_bytep>(sheet.Row(y).data()));
        }
        png_write_end(job.png, job.info);
    });
    return isWritten ? std::optional(out.Take()) : std::nullopt;
}

}  // namespace orvak
