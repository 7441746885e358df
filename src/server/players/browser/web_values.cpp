/*
 * Encodes server values into the bytes a browser reads. WriteWebValue starts from a value in
 * memory; CopyWebValue starts from the server's own encoding, rebuilds strings, numbers, resources
 * and atoms as values and passes them to WriteWebValue, while it walks lists itself. Resources
 * travel as cache URLs, and whatever has no browser form becomes null. Naming an atom first sends
 * the client its appearance definition, which can end the client, so callers must not assume that
 * the client outlives a write.
 */
#include "server/players/browser/web_values.h"

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/tables/lists.h"
#include "server/model/values/owned_value.h"
#include "server/model/values/strings.h"
#include "server/model/world/icon_cache.h"
#include "server/model/world/world.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/browser/web_definitions.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/file_sending.h"
#include "utils/files/paths.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

// Depth counts from 0, so a list and the lists directly inside it are written, and a list at depth
// 2 becomes null. This also ends the recursion for a list that contains itself.
constexpr int kDeepestList = 1;
/// What stands before an atom's packed reference.
constexpr uint8_t kAtomMark = 2;

/// What the server's own encoding carries after the id of an atom.
constexpr size_t kTurfOrAreaTail = 4;
constexpr size_t kMovableTail = 6;

void PutNull(NetMsg& message) {
    message.PutByte(static_cast<uint8_t>(ValueTag::kNull));
}

// The URL is looked up before any byte is written, so that a missing resource yields a complete
// null and not a resource tag with no string behind it.
void PutResource(NetMsg& message, uint32_t resource) {
    const std::optional<std::string> url = ResourceCacheUrl(resource);
    if (!url) return PutNull(message);
    message.PutByte(static_cast<uint8_t>(ValueTag::kResource));
    message.PutLongString(*url);
}

}  // namespace

std::optional<std::string> ResourceCacheUrl(uint32_t resource) {
    const CacheEntry* entry = world.resources->GetEntry(resource);
    if (!entry) return std::nullopt;
    // A recipe of icon operations is fetched as the pixels that it makes.
    const ResourceId converted = world.iconCache ? world.iconCache->GetConvertedResource(resource) : resource;
    // The second lookup is needed only when the conversion led to another id.
    const CacheEntry* fetched = converted == resource ? entry : world.resources->GetEntry(converted);
    // Only the CRC comes from the converted entry, and if that entry is missing the original's CRC
    // is used. Type and name below are still those of the resource asked for.
    std::string url = "/cache/" + std::to_string((fetched ? fetched : entry)->crc);
    const RscType type = PlainRscType(entry->type);
    const std::string_view extension = GetFileExt(entry->name);
    // A picture's own extension is ignored: with a CRC of 1234 the result is "/cache/1234.png"
    // whatever the file was called.
    if (IsPictureRscType(type)) return url + ".png";
    if (type == RscType::kMusic || type == RscType::kSound)
        return url + std::string(extension.empty() ? ".wav" : extension);
    return url + std::string(extension);
}

void WriteWebValue(ServerClient& client, NetMsg& message, Value value, int depth) {
    if (value.IsString()) {
        message.PutByte(static_cast<uint8_t>(ValueTag::kString));
        return message.PutLongString(StringText(value.datum));
    }
    if (value.IsNumber()) {
        message.PutByte(static_cast<uint8_t>(ValueTag::kNumber));
        return message.PutFloat(value.AsNumber());
    }
    if (value.Is(ValueTag::kResource)) return PutResource(message, value.datum);
    if (value.Is(ValueTag::kDatum) || value.Is(ValueTag::kInternalObject)) {
        // These objects are sent as the resource they stand for, or as null when they have none.
        const Value resource = ResourceOfObject(value);
        return resource.Is(ValueTag::kResource) ? PutResource(message, resource.datum) : PutNull(message);
    }
    if (IsAtomTag(value.tag)) {
        const AppearanceId appearance = GetValueAppearanceId(value);
        // Sending the appearance may drop the client, after which the reference must not be read.
        // The index is copied first so that the client can be looked up again.
        const ClientId index = client.index;
        if (!SendWebAppearance(client, appearance)) return;
        if (!GetServerClient(index)) return;
        message.PutByte(kAtomMark);
        // Only 24 bits of the id survive: a tag of 0x02 with id 0x1234 packs to 0x02001234.
        message.PutLong(PackedWebRef(value));
        return message.PutCompactLong(appearance);
    }
    if (IsListTag(value.tag) && depth <= kDeepestList) {
        const ValueArray items = ItemsOf(value);
        message.PutByte(static_cast<uint8_t>(ValueTag::kList));
        // The count has 16 bits, and the loop stops at the same limit so that the two agree: of
        // 70000 items, 65535 are announced and written and the rest are left out.
        message.PutShort(static_cast<uint16_t>(std::min<size_t>(items.size(), 0xFFFF)));
        for (size_t index = 0; index < items.size() && index < 0xFFFF; ++index) {
            WriteWebValue(client, message, items[index], depth + 1);
        }
        return;
    }
    PutNull(message);
}

void CopyWebValue(ServerClient& client, NetMsgReader& input, NetMsg& output, int depth) {
    const auto tag = static_cast<ValueTag>(input.GetByte());
    switch (tag) {
        case ValueTag::kTurf:
        case ValueTag::kArea: {
            const uint32_t id = input.GetLong();
            // The tail has no place in the browser's encoding, but it must be read past, or the
            // next value would start in the middle of this one.
            input.GetBytes(kTurfOrAreaTail);
            return WriteWebValue(client, output, {tag, id}, depth);
        }
        case ValueTag::kObj:
        case ValueTag::kMob: {
            const uint32_t id = input.GetLong();
            input.GetBytes(kMovableTail);
            return WriteWebValue(client, output, {tag, id}, depth);
        }
        case ValueTag::kString: {
            // The text is interned because WriteWebValue takes strings by id, and the OwnedValue
            // holds it until it has been written.
            const OwnedValue text(InternStringValue(input.GetString()));
            return WriteWebValue(client, output, text.Get(), depth);
        }
        case ValueTag::kResource:
        // Both carry four bytes, which become the value's datum unchanged.
        case ValueTag::kNumber: return WriteWebValue(client, output, {tag, input.GetLong()}, depth);
        case ValueTag::kList: {
            const uint16_t count = input.GetShort();
            output.PutByte(static_cast<uint8_t>(ValueTag::kList));
            output.PutShort(count);
            for (uint16_t index = 0; index < count && input.Ok(); ++index)
                CopyWebValue(client, input, output, depth + 1);
            return;
        }
        // Null has no case of its own and ends here, with nothing read beyond its tag.
        default: return PutNull(output);
    }
}

void ForgetWebAppearance(ServerClient& client, uint32_t appearance) {
    if (WebClientState* state = WebStateOf(client)) state->sentAppearances.erase(appearance);
}

NetMsg WebControlParameter(std::string_view control, std::string_view name, std::string_view value) {
    NetMsg message(MessageType::kWebControlParameters);
    message.PutShort(1);
    message.PutLongString(control);
    message.PutShort(1);
    message.PutLongString(name);
    message.PutLongString(value);
    return message;
}

}  // namespace orvak::server
