#pragma once

#include <cstddef>
#include <memory>

#include "icons/model/icon.h"
#include "icons/operations/op_stream.h"
#include "world_format/values/ids.h"

namespace orvak::server {

/// What an icon object, or an icon file that scripts look into, consists of.
///
/// It starts deferred: operations only lengthen its recipe, which is played when pixels are asked for. Once the recipe
/// grows too long it is immediate: it has just pixels, and operations change those at once.
class IconRecord {
public:
    static constexpr size_t kLongestRecipe = 256;

    /// For `kNoId`, the icon without states.
    explicit IconRecord(ResourceId file);

    /// Has the same content, and has not been stored.
    std::shared_ptr<IconRecord> Copy() const;

    bool IsDeferred() const { return !recipe.IsMarker(); }
    const IconOpStream& Recipe() const { return recipe; }

    /// The resource with its present content; `kNoId` until there is one.
    ResourceId Resource() const { return resource; }
    /// The record becomes a reference to the resource.
    void NoteStored(ResourceId stored);

    /// Carries out recorded operations, or adds them to the recipe.
    void Apply(const IconOpStream& operations);

    /// The pixels if they are up to date, else null.
    RefPtr<QXIcon> CurrentPixels() const { return appliedLength == recipe.Size() ? pixels : nullptr; }
    /// Brings them up to date.
    const QXIcon& Pixels();
    /// The same, but null when a file that they are made from could not be read: they are then no true picture.
    const QXIcon* ReadablePixels();
    /// Whether the pixels, as far as they were made, stand in for a file that could not be read.
    bool IsUnreadable() const { return isUnreadable; }
    /// The same, to be changed. The record is immediate afterwards.
    QXIcon& EditPixels();
    /// Its size, states and frames, without the work of computing pixels.
    RefPtr<QXIcon> Layout() const;

private:
    ResourceId resource;
    IconOpStream recipe;
    RefPtr<QXIcon> pixels;
    size_t appliedLength = 0;  ///< How much of the recipe the pixels reflect.
    bool isUnreadable = false;
};

using IconRecordPtr = std::shared_ptr<IconRecord>;

}  // namespace orvak::server
