#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "server/storage/savefiles/block_records.h"
#include "utils/bytes/byte_reader.h"
#include "utils/bytes/byte_writer.h"
#include "utils/geometry/matrix2d.h"
#include "utils/resources/rsc_type.h"

// A node's data is a row of value records, each a code and its payload. These are the pieces that the values of
// scripts and the text form both go through.

namespace orvak::server {

enum class RecordCode : uint8_t {
    kNull = 0,
    kText = 1,
    kFile = 2,
    kTypePath = 3,
    kNumber = 4,
    kOldList = 5,           ///< A count, and the items.
    kOldObject = 6,         ///< A type path, and where the contents are.
    kOldBackReference = 7,  ///< An index among the values read so far.
    kOldTurf = 8,           ///< As `kOldObject`, with coordinates between the two.
    kOldAppearance = 9,     ///< A mask of `OldAppearanceField`, and a record for each bit.
    kAssociation = 10,      ///< A count, and pairs of key and value.
    kObject = 11,           ///< The path of the object's node.
    kReference = 12,        ///< The path of a node, and the position of a record in its data.
    kList = 13,             ///< Runs of items with and without associated values.
    kAppearance = 14,       ///< A type, a count, and pairs of a var's name and its value.
    kMatrix = 15,
};

/// The bits of the mask, in order.
enum OldAppearanceField : uint8_t {
    kOldIcon,
    kOldIconState,
    kOldLayer,
    kOldDir,
    kOldPixelX,
    kOldPixelY,
    kOldText,
    kOldPixelZ,
    kOldAppearanceFieldCount,
};

/// No record holds others more deeply than this.
inline constexpr uint32_t kMaxRecordDepth = 500;

/// Writes records in the forms that the file's version allows, and raises that as far as they need.
class RecordWriter : public ByteWriter {
public:
    explicit RecordWriter(SavefileVersion& version) : version(version) {}

    [[nodiscard]] bool RequireNewForms() { return version.RequireNewForms(); }

    void WriteCode(RecordCode code) { WriteU8(static_cast<uint8_t>(code)); }
    void WriteStoredText(std::string_view text);

    // Whole records.
    void WriteNull() { WriteCode(RecordCode::kNull); }
    void WriteNumberRecord(float number);
    /// `kText` or `kTypePath`. An empty text is null.
    void WriteTextRecord(RecordCode code, std::string_view text);
    /// Null for a resource without data.
    void WriteFileRecord(ResourceId resource);
    void WriteMatrixRecord(const Matrix2D& matrix);
    /// To an object's node or, with a position, to a record in a node's data.
    void WriteReferenceRecord(std::string_view path, std::optional<uint32_t> position);

private:
    SavefileVersion& version;
};

/// Frames the items of a `kList` record. After each key, say whether a value will follow it.
class ListRunWriter {
public:
    explicit ListRunWriter(RecordWriter& out);
    void EndKey(bool isAssociated);
    void EndList();

private:
    void BeginRun();

    RecordWriter& out;
    size_t header = 0;
    uint32_t count = 0;
    bool inAssociatedRun = false;
};

/// Reads the pieces of records. Once one is cut short, it is at the end.
class RecordReader : public ByteReader {
public:
    RecordReader(ByteView data, const SavefileVersion& version) : ByteReader(data), version(version) {}

    uint32_t Format() const { return version.format; }

    RecordCode ReadCode() { return static_cast<RecordCode>(ReadU8()); }
    /// Nothing when it is cut short.
    std::optional<std::string_view> ReadStoredText();
    /// Puts the file into the world's resources. `kNoId`, after a report, on failure.
    ResourceId ReadFile();
    Matrix2D ReadMatrix();

private:
    SavefileVersion version;
};

/// Walks the items of any of the three list records, from just after the code.
///
///     for (ListRunReader runs(in, code); runs.HasItem();) { read a key; if (runs.EndKey()) read its value; }
class ListRunReader {
public:
    ListRunReader(RecordReader& in, RecordCode code);
    bool HasItem() const { return itemsLeft != 0 && !in.AtEnd(); }
    /// Whether an associated value follows.
    [[nodiscard]] bool EndKey();
    uint32_t RunLength() const { return runLength; }

private:
    RecordReader& in;
    uint32_t runLength;
    uint32_t itemsLeft;
    bool hasNextRun;
    bool inAssociatedRun;
};

/// The resource with these contents, which is added if need be. `kNoId` when the cache does not take it.
ResourceId StoreResource(std::string_view name, RscType type, ByteView contents);

}  // namespace orvak::server
