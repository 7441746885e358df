/*
 * Answers script questions about an icon's state names, pixel colours and size. Names and colours
 * are read from a played record, so an icon made from an unreadable file is refused; sizes come
 * from the store or a layout, without computing pixels. For a colour, PixelOf finds the state,
 * then the tile, then the cell.
 */
#include "server/builtins/icons/icon_queries.h"

#include <algorithm>
#include <optional>

#include "icons/formats/icon_files.h"
#include "icons/model/big_icons.h"
#include "server/builtins/icons/icon_store.h"
#include "server/builtins/icons/icon_values.h"
#include "server/builtins/icons/server_icon_context.h"
#include "server/builtins/receivers.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "utils/markup/color_text.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

enum SizeQuestion : int32_t { kWidth = 1, kHeight = 2, kBothSides = 3 };
constexpr int32_t kSizeQuestionMask = 7;

OwnedValue RefuseIcon() {
    RuntimeError("bad icon");
    return {};
}

const QXGraphic* FindState(const QXIcon& icon, const IconSelection& selection) {
    for (const QXGraphic& state : icon.States()) {
        const bool hasMovement = selection.moving < 0 || state.IsMoving() == (selection.moving != 0);
        if (hasMovement && state.name == selection.state.value_or("")) return &state;
    }
    // A state that was asked for by name and is missing gives null. With no name asked for, the
    // first state stands in, whatever its movement.
    return selection.state || icon.StateCount() == 0 ? nullptr : &icon.State(0);
}

/// `x` and `y` are from 0, at the bottom left.
ColRGBA PixelOf(const QXIcon& icon, const IconSelection& selection, int x, int y) {
    const QXGraphic* state = FindState(icon, selection);
    if (!state || x >= icon.fullWidth() || y >= icon.fullHeight()) return {};
    if (icon.TileStateCount() > 0 && !state->IsTilePart()) {
        if (!IsWholeGroup(icon, state->index)) return {};
        // The tiles follow their whole state, row by row from the bottom left. With tiles of 32 in
        // an icon of 64 by 64, x = 40 and y = 40 give index + 1 + 2 + 1, and then the pixel (8, 8)
        // in that tile.
        state = &icon.State(state->index + 1 + y / icon.tileHeight() * icon.widthInTiles() + x / icon.tileWidth());
        x %= icon.tileWidth();
        y %= icon.tileHeight();
    }
    if (selection.dir >= state->DirCount() || selection.frame >= state->FrameCount() || state->CellCount() == 0)
        return {};
    const PixBits& bits = state->At(std::max(selection.frame, 0), std::max(selection.dir, 0)).Bits();
    // Bitmap rows run from the top, so y = 0 in a cell 32 high is row 31. A tile part that was
    // picked directly is smaller than the full icon, so x and y may still lie outside its bits.
    const int row = bits.Height() - 1 - y;
    return bits.Contains(x, row) ? bits.At(x, row) : ColRGBA();
}

int64_t PixelCount(Value icon, const IconRecord& record) {
    if (icon.Is(ValueTag::kResource)) {
        const std::optional<IconFileBytes> file = ServerIconContext().File(icon.datum);
        if (file && !IconOpStream::IsFile(*file)) return getIconFullPixelCount(*file);
    }
    const RefPtr<QXIcon> layout = record.Layout();
    return int64_t{layout->fullWidth()} * layout->fullHeight() * layout->BaseFrameCount();
}

}  // namespace

OwnedValue IconStatesList(Value icon, IconStatesMode mode) {
    if (icon.IsNull()) return {};
    const IconRecordPtr record = GetIconRecord(icon);
    const QXIcon* played = record ? record->ReadablePixels() : nullptr;
    if (!played) return RefuseIcon();
    // The pixels belong to the record, which has to stay alive through the loop.
    const QXIcon& pixels = *played;
    const bool listsAll =
        pixels.TileStateCount() == 0 || (mode != IconStatesMode::kTiles && mode != IconStatesMode::kWholeStates);

    OwnedValue names = NewList();
    ListRecord* list = GetList(names.Get());
    for (const QXGraphic& state : pixels.States()) {
        if (list && (listsAll || state.IsTilePart() == (mode == IconStatesMode::kTiles)))
            AppendListItem(*list, InternStringValue(state.name));
    }
    return names;
}

OwnedValue IconGetPixel(Value icon, int32_t x, int32_t y, const IconPartArguments& part) {
    if (icon.IsNull()) return {};
    const IconRecordPtr record = GetIconRecord(icon);
    const QXIcon* pixels = record ? record->ReadablePixels() : nullptr;
    if (!pixels) return RefuseIcon();
    if (x < 1 || y < 1) return {};
    const ColRGBA color = PixelOf(*pixels, part.ToSelection(), x - 1, y - 1);
    return color.a == 0 ? OwnedValue() : TextResult(RGBToString(color));
}

OwnedValue IconSize(Value icon, int32_t which) {
    if (icon.IsNull()) return {};
    const IconRecordPtr record = GetIconRecord(icon);
    if (!record) return RefuseIcon();
    // Just the low three bits count, so 8 asks the same as 0. Whatever then exceeds 3 asks for the
    // pixel count.
    which &= kSizeQuestionMask;
    if (which > kBothSides) return NumberResult(PixelCount(icon, *record));

    const PixelSize size =
        (icon.Is(ValueTag::kResource) ? Icons().IconSize(icon.datum) : Icons().SizeOf(*record)).value_or(PixelSize());
    if (which == kHeight) return NumberResult(size.h);
    // 0 and 3 end here: a square icon gives one number, another a text such as 64x32.
    return which == kWidth || size.w == size.h ? NumberResult(size.w) : TextResult(StrFormat("%dx%d", size.w, size.h));
}

}  // namespace orvak::server
