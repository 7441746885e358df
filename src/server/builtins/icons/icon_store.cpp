/*
 * Stores icons as resources and remembers file records, recipes, sizes and pixel forms. Store
 * writes a record's recipe, or its pixels when the record is immediate or its recipe nests too
 * deeply, and then makes the record a reference to the result. A failed write raises a runtime
 * error and gives kNoId, leaving the record without a new reference.
 */
#include "server/builtins/icons/icon_store.h"

#include <algorithm>

#include "icons/formats/icon_files.h"
#include "icons/operations/op_stream_shape.h"
#include "server/builtins/icons/server_icon_context.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/world.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

constexpr size_t kMostFileRecords = 21;
constexpr size_t kMostKnownRecipes = 1000;
constexpr std::time_t kRecipeIdleSeconds = 600;
/// An icon that is changed and stored again and again would otherwise take ever longer to replay.
constexpr int kDeepestRecipe = 16;
constexpr uint32_t kMostResources = 0xFFFFFF;

ResourceId FailToStore(std::string_view message) {
    RuntimeError(message);
    return kNoId;
}

ResourceId WriteIconCacheEntry(const std::optional<IconFileBytes>& file, RscType type) {
    if (!file) return FailToStore("ORVAK Error: failed to write new icon.");
    RscTable& resources = *world.resources;
    const std::optional<uint32_t> crc = resources.WritableCache().AddBytes(*file, "", type);
    if (!crc) return FailToStore("ORVAK Error: failed to add new icon cache entry.");
    const ResourceId id = resources.GetId(CacheFile{*crc, type});
    if (id != kNoId) return id;
    return FailToStore(resources.GetCount() >= kMostResources ? "Maximum number of rsc entries exceeded."
                                                              : "Failed to get rsc id for saved icon.");
}

std::optional<RscType> TypeOf(ResourceId resource) {
    const CacheEntry* entry = world.resources->GetEntry(resource);
    return entry ? std::optional(PlainRscType(entry->type)) : std::nullopt;
}

PixelSize ToPixelSize(int width, int height) {
    // Capped, not wrapped: 70000 becomes 65535, where a bare cast would give 4464.
    return {static_cast<uint16_t>(std::min(width, UINT16_MAX)), static_cast<uint16_t>(std::min(height, UINT16_MAX))};
}

}  // namespace

IconRecordPtr IconStore::FindFileRecord(ResourceId resource) {
    const auto found = std::ranges::find(fileRecords, resource, &IconRecord::Resource);
    if (found == fileRecords.end()) return nullptr;
    // Moving the entry to the front keeps the list in order of use, so pop_back in FileRecord
    // drops the one unused for longest. The iterator stays valid after splice.
    fileRecords.splice(fileRecords.begin(), fileRecords, found);
    return *found;
}

IconRecordPtr IconStore::FileRecord(ResourceId resource) {
    if (IconRecordPtr kept = FindFileRecord(resource)) return kept;
    if (resource != kNoId && !HasIconType(resource)) return nullptr;
    if (fileRecords.size() == kMostFileRecords) fileRecords.pop_back();
    return fileRecords.emplace_front(std::make_shared<IconRecord>(resource));
}

ResourceId IconStore::Store(IconRecord& record) {
    // An unchanged or already stored record is a single reference, so its resource is given back
    // and nothing is written.
    if (const std::optional<uint32_t> single = record.Recipe().SingleRef()) return *single;
    const int depth = RecipeDepth(record.Recipe());
    // Recipes of depth 17 and up are flattened to pixels. A new pixel resource has no noted depth,
    // so the next recipe built on it starts at 1 again.
    const ResourceId stored =
        record.IsDeferred() && depth <= kDeepestRecipe ? StoreRecipe(record.Recipe(), depth) : StorePixels(record);
    if (stored == kNoId) return kNoId;
    // Measured before NoteStored, which replaces the recipe with a reference to the new resource.
    const std::optional<PixelSize> size = getNativeIcons() ? SizeOf(record) : getIconSize();
    sizes[stored] = size;
    record.NoteStored(stored);
    return stored;
}

ResourceId IconStore::StorePixels(IconRecord& record) {
    const QXIcon& pixels = record.Pixels();
    const ResourceId stored = WriteIconCacheEntry(writeIcon(IconType::kNative, pixels), RscType::kIcon);
    if (stored != kNoId && pixels.numTiles() < 2) world.SetResourceEntry({stored, std::time(nullptr)});
    return stored;
}

ResourceId IconStore::StoreRecipe(const IconOpStream& recipe, int depth) {
    const std::time_t now = std::time(nullptr);
    std::vector<uint8_t> key(recipe.Bytes().begin(), recipe.Bytes().end());
    // A remembered id counts just while the resource table still has an entry for it; otherwise
    // the recipe is written anew.
    if (const auto known = recipeIndex.find(key); known != recipeIndex.end() && TypeOf(known->second.resource)) {
        known->second.lastUse = now;
        return known->second.resource;
    }
    const ResourceId stored = WriteIconCacheEntry(recipe.Write(), RscType::kIconOperations);
    if (stored == kNoId) return kNoId;
    recipeDepths[stored] = depth;
    recipeIndex[std::move(key)] = {stored, now};
    TrimRecipeIndex(now);
    return stored;
}

int IconStore::RecipeDepth(const IconOpStream& recipe) const {
    // References without a noted depth count as 0, so a recipe over plain files has depth 1, and
    // one over a recipe of depth 3 has depth 4.
    int deepest = 0;
    for (const ResourceId named : IconOpStreamRefs(recipe)) {
        if (const auto depth = recipeDepths.find(named); depth != recipeDepths.end())
            deepest = std::max(deepest, depth->second);
    }
    return deepest + 1;
}

void IconStore::TrimRecipeIndex(std::time_t now) {
    if (recipeIndex.size() <= kMostKnownRecipes) return;
    // Entries idle for over 600 seconds go together. If there are none, the one used longest ago
    // goes, which keeps the index from growing past its limit.
    if (std::erase_if(recipeIndex, [&](const auto& known) { return now - known.second.lastUse > kRecipeIdleSeconds; }) >
        0)
        return;
    recipeIndex.erase(
        std::ranges::min_element(recipeIndex, {}, [](const auto& known) { return known.second.lastUse; }));
}

std::optional<PixelSize> IconStore::SizeOf(const IconRecord& record) {
    // Only playing tells how a recipe is padded to whole tiles.
    if (record.CurrentPixels() || !getNativeIcons()) {
        const RefPtr<QXIcon> layout = record.Layout();
        return ToPixelSize(layout->fullWidth(), layout->fullHeight());
    }
    const std::optional<IconExtent> extent = IconOpStreamSize(record.Recipe(), [this](ResourceId named) {
        const std::optional<PixelSize> size = IconSize(named);
        return size ? std::optional(IconExtent{size->w, size->h}) : std::nullopt;
    });
    return extent ? std::optional(ToPixelSize(extent->width, extent->height)) : std::nullopt;
}

std::optional<PixelSize> IconStore::IconSize(ResourceId icon) {
    if (icon == kNoId) return getIconSize();
    if (const auto known = sizes.find(icon); known != sizes.end()) return known->second;
    // A missing resource is not remembered, so it can be found once it exists. A failed read of a
    // present one is remembered.
    if (!TypeOf(icon)) return std::nullopt;
    return sizes[icon] = ReadIconSize(icon);
}

std::optional<PixelSize> IconStore::ReadIconSize(ResourceId icon) {
    // A kOther resource may still hold an icon, so its contents are examined; further types that
    // are no icons get a default size unread.
    if (TypeOf(icon) != RscType::kOther && !HasIconType(icon)) return PixelSize();
    const std::optional<IconFileBytes> file = world.resources->ReadContents(icon);
    if (!file) return std::nullopt;
    // A file that cannot be read is played as a blank icon of the world's tile size, and is measured as one too.
    if (!IconOpStream::IsFile(*file)) return getIconPixelSize(*file).value_or(getIconSize());
    const RefPtr<QXIcon> layout = IconRecord(icon).Layout();
    return ToPixelSize(layout->tileWidth(), layout->tileHeight());
}

ResourceId IconStore::GetConvertedResource(ResourceId resource) {
    if (TypeOf(resource) != RscType::kIconOperations) return resource;
    if (const auto known = pixelForms.find(resource); known != pixelForms.end()) return known->second;
    IconRecord record(resource);
    // Without this the record is a lone reference, and Store would hand the same recipe back. An
    // immediate record goes to StorePixels instead.
    record.EditPixels();
    const ResourceId stored = Store(record);
    if (stored != kNoId) pixelForms[resource] = stored;
    return stored;
}

void InstallIconStore() {
    // The sizes that a store remembers depend on these settings, so they are set before the new
    // store is made, which starts with none remembered.
    setIconSize(world.settings.iconWidth, world.settings.iconHeight);
    setNativeIcons(!world.settings.mapFormat.HasTiledIcons());
    SetIconWorldVersion(WorldVersion());
    world.iconCache = std::make_unique<IconStore>();
}

IconStore& Icons() {
    // Relies on InstallIconStore having put an IconStore there, as the cast is unchecked.
    return static_cast<IconStore&>(*world.iconCache);
}

}  // namespace orvak::server
