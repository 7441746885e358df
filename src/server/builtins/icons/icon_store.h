#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/builtins/icons/icon_record.h"
#include "server/model/world/icon_cache.h"

namespace orvak::server {

/// One world's decoded icon files, and the way from icons made in code into its resources.
class IconStore final : public IconCache {
public:
    /// The record of a resource, which stays unchanged; null unless it has an icon's type. The latest few are kept.
    IconRecordPtr FileRecord(ResourceId resource);
    /// Only one that is being kept.
    IconRecordPtr FindFileRecord(ResourceId resource);

    /// The resource with the record's content, written now if need be: as its recipe if it has one, or as a native icon
    /// file. A failure is a runtime error, and gives `kNoId`. So, without an error, does the icon that nothing was done
    /// to.
    ResourceId Store(IconRecord& record);

    /// Of a frame, without computing pixels where that can be done.
    std::optional<PixelSize> SizeOf(const IconRecord& record);

    /// `kNoId` has the world's icon size, and a resource of another type than a picture's has 0 by 0.
    std::optional<PixelSize> IconSize(ResourceId icon) override;
    ResourceId GetConvertedResource(ResourceId resource) override;

private:
    struct KnownRecipe {
        ResourceId resource;
        std::time_t lastUse;
    };

    std::optional<PixelSize> ReadIconSize(ResourceId icon);
    /// As a native icon file. One of a single tile is noted in the world, with the time.
    ResourceId StorePixels(IconRecord& record);
    ResourceId StoreRecipe(const IconOpStream& recipe, int depth);
    int RecipeDepth(const IconOpStream& recipe) const;
    void TrimRecipeIndex(std::time_t now);

    std::list<IconRecordPtr> fileRecords;  ///< The most recently used first.
    std::unordered_map<ResourceId, std::optional<PixelSize>> sizes;
    std::unordered_map<ResourceId, ResourceId> pixelForms;  ///< Of stored recipes.
    std::unordered_map<ResourceId, int> recipeDepths;  ///< How many stored recipes each goes through, itself included.
    std::map<std::vector<uint8_t>, KnownRecipe> recipeIndex;
};

/// For the loader, once the settings are known: hands them to the icon code, and gives the world a store.
void InstallIconStore();

/// That of the loaded world.
IconStore& Icons();

}  // namespace orvak::server
