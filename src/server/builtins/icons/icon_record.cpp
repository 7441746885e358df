/*
 * Plays an icon's recipe into pixels on demand, resuming after the part already played, and keeps
 * recipe, pixels and appliedLength in step. Apply lengthens the recipe while it fits; past that,
 * or after EditPixels, the pixels are the sole content. A change clears the resource, which no
 * longer matches.
 */
#include "server/builtins/icons/icon_record.h"

#include <algorithm>
#include <utility>

#include "icons/model/icon_directions.h"
#include "icons/operations/op_stream_player.h"
#include "icons/operations/op_stream_shape.h"
#include "server/builtins/icons/server_icon_context.h"

namespace orvak::server {

static_assert(kNoId == kBlankIconRef);

IconRecord::IconRecord(ResourceId file) : resource(file) {
    recipe.AddRef(file, file == kNoId ? 1 : kIconDirectionCount);
}

IconRecordPtr IconRecord::Copy() const {
    auto copy = std::make_shared<IconRecord>(kNoId);
    copy->recipe = recipe;
    // A deferred copy can replay its recipe, but an immediate record has nothing except its
    // pixels, so they are cloned.
    if (!IsDeferred()) {
        copy->pixels = MakeRef<QXIcon>(*pixels);
        copy->appliedLength = appliedLength;
        copy->isUnreadable = isUnreadable;
    }
    return copy;
}

void IconRecord::NoteStored(ResourceId stored) {
    pixels = CurrentPixels();
    // Has to be worked out before the recipe is cleared.
    const int dirs = pixels ? pixels->MostDirs() : IconOpStreamDirs(recipe);
    resource = stored;
    recipe.Clear();
    recipe.AddRef(stored, static_cast<uint8_t>(std::clamp(dirs, 1, kIconDirectionCount)));
    appliedLength = pixels ? recipe.Size() : 0;
}

void IconRecord::Apply(const IconOpStream& operations) {
    resource = kNoId;
    // With 250 recorded, 6 more still fit; 7 more are played on the pixels instead.
    if (IsDeferred() && recipe.Size() + operations.Size() <= kLongestRecipe) return recipe.AddStream(operations);
    ServerIconContext context;
    PlayIconOpStream(operations, EditPixels(), context, {.startFromIcon = true});
    isUnreadable = isUnreadable || context.HasMetUnreadable();
}

const QXIcon& IconRecord::Pixels() {
    if (CurrentPixels()) return *pixels;
    // The record shows no pixels while they are being made, since the context may ask it for them.
    RefPtr<QXIcon> played = pixels ? std::exchange(pixels, nullptr) : MakeRef<QXIcon>();
    const size_t start = std::exchange(appliedLength, 0);
    ServerIconContext context(this);
    PlayIconOpStream(recipe, *played, context, {.start = start, .startFromIcon = start > 0});
    // An unreadable file met in the earlier part still shows in resumed pixels, while a replay
    // from the start judges afresh.
    isUnreadable = (start > 0 && isUnreadable) || context.HasMetUnreadable();
    pixels = std::move(played);
    appliedLength = recipe.Size();
    return *pixels;
}

const QXIcon* IconRecord::ReadablePixels() {
    const QXIcon& played = Pixels();
    return isUnreadable ? nullptr : &played;
}

QXIcon& IconRecord::EditPixels() {
    Pixels();
    resource = kNoId;
    // Leaves the marker that makes IsDeferred false. appliedLength must follow it, or the pixels
    // would count as out of date.
    recipe.Begin();
    appliedLength = recipe.Size();
    return *pixels;
}

RefPtr<QXIcon> IconRecord::Layout() const {
    if (RefPtr<QXIcon> current = CurrentPixels()) return current;
    auto layout = MakeRef<QXIcon>();
    ServerIconContext context;
    PlayIconOpStream(recipe, *layout, context, {.layoutOnly = true});
    return layout;
}

}  // namespace orvak::server
