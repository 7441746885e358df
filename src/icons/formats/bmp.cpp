#include "icons/formats/bmp.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "utils/bytes/byte_writer.h"

namespace orvak {
namespace {

constexpr std::string_view kMagic = "BM";
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kLongInfoHeaderSize = 64;
constexpr uint16_t kTrueColorBits = 24;
constexpr uint32_t kPixelsPerMetre = 2925;
constexpr uint32_t kOpaqueSilverSince = 360;

enum class Compression : uint32_t { kNone = 0, kByteRuns = 1, kNibbleRuns = 2 };
enum Escape : uint8_t { kEndOfRow = 0, kEndOfPicture = 1, kMove = 2 };

struct BmpHeader {
    uint32_t pixelOffset = 0;
    bool isShort = false;  ///< The oldest form, with 16-bit sizes and palette entries of three bytes.
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t planes = 0;
    uint16_t bits = 0;
    Compression compression = Compression::kNone;
    uint32_t colorsUsed = 0;

    bool IsSupported() const {
        if (planes != 1) return false;
        if (compression == Compression::kNone) return bits == 1 || bits == 4 || bits == 8 || bits == kTrueColorBits;
        return (compression == Compression::kByteRuns && bits == 8) ||
               (compression == Compression::kNibbleRuns && bits == 4);
    }
};

/// An index beyond the file's entries is transparent.
using Palette = std::array<ColRGBA, 256>;

size_t RowSize(int width, int bits) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
}

BmpHeader ReadHeader(ByteReader& in) {
    BmpHeader header;
    in.Skip(kMagic.size() + 8);  // The file's size and two reserved words.
    header.pixelOffset = in.ReadU32();
    const uint32_t size = in.ReadU32();
    header.isShort = size != kInfoHeaderSize && size != kLongInfoHeaderSize;
    header.width = header.isShort ? in.ReadU16() : in.ReadU32();
    header.height = header.isShort ? in.ReadU16() : in.ReadU32();
    header.planes = in.ReadU16();
    header.bits = in.ReadU16();
    if (header.isShort) return header;
    header.compression = static_cast<Compression>(in.ReadU32());
    in.Skip(12);  // The picture's size in bytes and its resolution.
    header.colorsUsed = in.ReadU32();
    in.Seek(kFileHeaderSize + size);
    return header;
}

ColRGBA ReadColor(ByteReader& in) {
    ColRGBA color = kOpaqueBlack;
    color.b = in.ReadU8();
    color.g = in.ReadU8();
    color.r = in.ReadU8();
    const bool isKey = color == kSilver && GetIconWorldVersion() != 0 && GetIconWorldVersion() < kOpaqueSilverSince;
    return isKey ? color.WithAlpha(0) : color;
}

Palette ReadPalette(ByteReader& in, const BmpHeader& header) {
    Palette palette{};
    if (header.bits == kTrueColorBits) return palette;
    const uint32_t count = header.colorsUsed != 0 ? header.colorsUsed : 1u << header.bits;
    if (count > palette.size()) in.Fail();
    for (uint32_t index = 0; index < count && in.Ok(); ++index) {
        palette[index] = ReadColor(in);
        if (!header.isShort) in.Skip(1);
    }
    return palette;
}

/// The first pixel of a byte is in its highest bits.
uint8_t PackedIndex(ByteView bytes, int pixel, int bits) {
    const int bit = pixel * bits;
    return static_cast<uint8_t>(bytes[static_cast<size_t>(bit / 8)] >> (8 - bits - bit % 8) & ((1 << bits) - 1));
}

void ReadRows(ByteReader& in, int bits, const Palette& palette, PixBits& sheet) {
    for (int y = sheet.Height(); y-- > 0;) {
        ByteReader row(in.ReadBytes(RowSize(sheet.Width(), bits)));
        if (!in.Ok()) return;
        for (int x = 0; x < sheet.Width(); ++x) {
            sheet.At(x, y) = bits == kTrueColorBits ? ReadColor(row) : palette[PackedIndex(row.Rest(), x, bits)];
        }
    }
}

void ReadRuns(ByteReader& in, int bits, const Palette& palette, PixBits& sheet) {
    int x = 0;
    int y = sheet.Height() - 1;
    const auto put = [&](uint8_t index) {
        if (sheet.Contains(x, y)) sheet.At(x++, y) = palette[index];
    };
    while (y >= 0 && in.Ok()) {
        const uint8_t count = in.ReadU8();
        const uint8_t code = in.ReadU8();
        if (count > 0) {
            for (int pixel = 0; pixel < count; ++pixel) put(PackedIndex({&code, 1}, pixel % (8 / bits), bits));
        } else if (code == kEndOfPicture) {
            return;
        } else if (code == kEndOfRow) {
            x = 0;
            --y;
        } else if (code == kMove) {
            x = std::min(x + in.ReadU8(), sheet.Width());
            y -= in.ReadU8();
        } else {
            const ByteView literals = in.ReadBytes(static_cast<size_t>(code * bits + 15) / 16 * 2);
            for (int pixel = 0; pixel < code && in.Ok(); ++pixel) put(PackedIndex(literals, pixel, bits));
        }
    }
}

void WriteHeader(ByteWriter& out, const PixBits& sheet) {
    const auto pixelBytes =
        static_cast<uint32_t>(RowSize(sheet.Width(), kTrueColorBits) * static_cast<size_t>(sheet.Height()));
    out.WriteText(kMagic);
    out.WriteU32(kFileHeaderSize + kInfoHeaderSize + pixelBytes);
    out.WriteU32(0);
    out.WriteU32(kFileHeaderSize + kInfoHeaderSize);
    out.WriteU32(kInfoHeaderSize);
    out.WriteI32(sheet.Width());
    out.WriteI32(sheet.Height());
    out.WriteU16(1);  // Planes.
    out.WriteU16(kTrueColorBits);
    out.WriteU32(ToUnderlying(Compression::kNone));
    out.WriteU32(pixelBytes);
    out.WriteU32(kPixelsPerMetre);
    out.WriteU32(kPixelsPerMetre);
    out.WriteU64(0);  // Colours used, and important ones.
}

}  // namespace

bool IsBmpFile(ByteView file) {
    return AsText(file).starts_with(kMagic);
}

std::optional<Picture> ReadBmp(ByteView file, PictureDetail detail) {
    ByteReader in(file);
    const BmpHeader header = ReadHeader(in);
    if (!IsBmpFile(file) || !header.IsSupported()) return std::nullopt;
    const Palette palette = ReadPalette(in, header);
    if (header.pixelOffset > in.Position()) in.Seek(header.pixelOffset);
    if (!in.Ok()) return std::nullopt;

    std::optional<Picture> picture = Picture::OfSize(header.width, header.height, detail);
    if (!picture) return std::nullopt;
    (header.compression == Compression::kNone ? ReadRows : ReadRuns)(in, header.bits, palette, picture->sheet);
    return in.Ok() ? std::move(picture) : std::nullopt;
}

IconFileBytes WriteBmp(const PixBits& sheet) {
    ByteWriter out;
    WriteHeader(out, sheet);
    for (int y = sheet.Height(); y-- > 0;) {
        const size_t rowEnd = out.Size() + RowSize(sheet.Width(), kTrueColorBits);
        for (const ColRGBA pixel : sheet.Row(y)) {
            const ColRGBA color = SilverIfTransparent(pixel);
            out.WriteBytes(std::array{color.b, color.g, color.r});
        }
        while (out.Size() < rowEnd) out.WriteU8(0);
    }
    return out.Take();
}

}  // namespace orvak
