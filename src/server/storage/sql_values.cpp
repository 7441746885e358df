/*
 * Script values cross into SQL text and back here. SqlLiteral picks a form by the value's type,
 * and FillPlaceholders splices those literals into a statement one token at a time, using
 * TokenLength to step over quotes and comments whole. Resources travel as blobs: BlobLiteral
 * writes the head and data, and ResourceFromBlob must read the same layout, so the two change
 * together.
 */
#include "server/storage/sql_values.h"

#include <algorithm>
#include <cmath>

#include "server/model/objects/variables.h"
#include "server/model/values/strings.h"
#include "utils/bytes/byte_writer.h"
#include "utils/bytes/checksums.h"
#include "utils/numbers/conversions.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

constexpr const char* kNull = "NULL";
// Checksum 4, resource CRC 4, type 1 and flags 1 make 10 bytes; the data starts right after.
constexpr size_t kBlobHeadSize = 10;
constexpr uint8_t kTypeBits = 0x7F;

/// What opens and closes a stretch in which a question mark is only a character.
constexpr std::pair<std::string_view, std::string_view> kQuotings[] = {
    {"'", "'"}, {"\"", "\""}, {"`", "`"}, {"[", "]"}, {"--", "\n"}, {"/*", "*/"},
};

/// Of the quoted stretch that begins the text, or else of its first byte.
size_t TokenLength(std::string_view sql) {
    for (const auto& [opener, closer] : kQuotings) {
        if (!sql.starts_with(opener)) continue;
        const size_t end = sql.find(closer, opener.size());
        return end == std::string_view::npos ? sql.size() : end + closer.size();
    }
    return 1;
}

std::string NumberLiteral(float number) {
    if (std::isnan(number)) return kNull;
    // SQL has no word for infinity, but 1e2000 is too large for a double and SQLite reads it as
    // infinite.
    if (std::isinf(number)) return number < 0 ? "-1e2000" : "1e2000";
    const int32_t whole = TruncateToInt32(number);
    // 3.0 equals its truncation and gives "3"; 2.5 truncates to 2, differs, and keeps its
    // fraction.
    return static_cast<float>(whole) == number ? std::to_string(whole) : RoundTripNumberText(number);
}

std::string BlobLiteral(ResourceId resource) {
    const std::optional<std::vector<uint8_t>> data = world.resources->ReadContents(resource);
    const CacheEntry* entry = world.resources->GetEntry(resource);
    if (!data || !entry) return kNull;

    ByteWriter blob;
    blob.WriteU32(0);
    blob.WriteU32(entry->crc);
    blob.WriteU8(ToUnderlying(entry->type) & kTypeBits);
    blob.WriteU8(entry->flags.Bits());
    blob.WriteBytes(*data);
    // The checksum covers everything after its own four bytes, so it can only be filled in once
    // the rest is written.
    blob.PatchU32(0, Crc32Update(kCrc32Start, blob.Bytes().subspan(sizeof(uint32_t))));
    return StrCat("X'", AsciiUppered(StringEditor().AddHex(blob.Bytes())), "'");
}

}  // namespace

std::string SqlLiteral(Value value) {
    const Datum* datum = GetDatum(IdIfType(value, ValueTag::kDatum));
    // Swapping in the datum's icon has to precede the type tests below, which then treat it like
    // any other value.
    if (datum && datum->flags.Has(TypeFlag::kIcon)) value = GetVarValueQuiet(value, FixedName::kIcon);

    if (value.IsNumber()) return NumberLiteral(value.AsNumber());
    if (value.IsString() || value.Is(ValueTag::kFile)) {
        return StringEditor().Add('\'').AddEscaped(StringText(value.datum), "'", "'").Add('\'').DetachStr();
    }
    if (value.Is(ValueTag::kResource)) return BlobLiteral(value.datum);
    const InternalObject* object = GetInternalObj(IdIfType(value, ValueTag::kInternalObject));
    return object && object->kind == InternalKind::kIcon ? BlobLiteral(object->data->StoreAsResource()) : kNull;
}

std::string FillPlaceholders(std::string_view sql, std::span<const Value> values) {
    std::string filled;
    while (!sql.empty()) {
        const std::string_view token = sql.substr(0, TokenLength(sql));
        sql.remove_prefix(token.size());
        // Marks left over once the values run out stay in the text. Inserted literals are never
        // scanned again, so a question mark inside a string value takes no value.
        if (token != "?" || values.empty()) {
            filled += token;
            continue;
        }
        // After a minus, another would open a comment.
        const std::string literal = SqlLiteral(values.front());
        // With -3, "5-?" becomes "5- -3".
        filled += literal.starts_with('-') ? " " + literal : literal;
        values = values.subspan(1);
    }
    return filled;
}

Value ResourceFromBlob(ByteView blob) {
    ByteReader reader(blob);
    const uint32_t checksum = reader.ReadU32();
    if (blob.size() < kBlobHeadSize || checksum != Crc32Update(kCrc32Start, reader.Rest())) return kNullValue;

    RscTable& resources = *world.resources;
    // A resource already known by its CRC is reused, and the blob's type and data go unread.
    if (const RscId known = resources.FindId(reader.ReadU32()); known != kNoRscId) return {ValueTag::kResource, known};
    const auto type = static_cast<RscType>(reader.ReadU8() & kTypeBits);
    // The flags byte is skipped, not restored.
    const std::optional<uint32_t> crc = resources.WritableCache().AddBytes(blob.subspan(kBlobHeadSize), "", type);
    return crc ? MakeRefValue(resources.GetId(CacheFile{*crc, type}), ValueTag::kResource) : kNullValue;
}

}  // namespace orvak::server
