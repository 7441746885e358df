/*
 * Plays an operation stream on a stack of values to build or change an icon. A Player takes
 * operations one by one: pushes add values, and other operations change the icon below their
 * operands in place, then drop the operands. The first reference is copied into the result icon,
 * unless playing starts from that icon; later ones are loaded when an operation needs them.
 * Resources reads and caches icons, playing a nested Player for a resource that is itself a
 * stream. All Players of one playing share its cache, depth and pixel budget.
 */
#include "icons/operations/op_stream_player.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "icons/operations/geometry_operations.h"
#include "icons/operations/icon_reading.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak {
namespace {

using enum IconOpcode;

/// Every value can be a whole icon.
constexpr size_t kDeepestStack = 256;

/// The pixels that one playing may read and change, in the resources that it reads and the icons that its operations
/// change (counted before and after each), its nested streams included: those of two operations on the largest icon
/// that a world can record, or of dozens on an icon of a million pixels. A playing that reaches it stops there, so
/// that no stream, however short, takes long.
constexpr int64_t kMostPixelWork = 4 * kLongestRecordedSide * kLongestRecordedSide;

int64_t PixelsOf(const QXIcon& icon) {
    int64_t frames = 0;
    for (const QXGraphic& state : icon.States()) frames += static_cast<int64_t>(state.Frames().size());
    // Multiplied in 64 bits, since large icons with many frames can go beyond 32. A 32x32 icon
    // with 10 frames in all counts 10240.
    return int64_t{icon.width} * icon.height * frames;
}

RefPtr<QXIcon> NewBlankIcon() {
    auto icon = MakeRef<QXIcon>();
    icon->width = getIconSize().w;
    icon->height = getIconSize().h;
    return icon;
}

RefPtr<QXIcon> NewFilledIcon(ColRGBA color) {
    RefPtr<QXIcon> icon = NewBlankIcon();
    PixBits bits;
    std::ranges::fill(bits.Pixels(), color);
    icon->insert(QXGraphic(1, 1, {}, 0, std::move(bits)));
    return icon;
}

/// The resources of one playing and of the streams within it. Each is read once.
class Resources {
public:
    explicit Resources(IconContext& context) : context(context) {}

    /// Not to be changed.
    RefPtr<QXIcon> Get(uint32_t id);

    /// Counts pixels against the budget of the playing.
    void Spend(int64_t pixels) { pixelWork += pixels; }
    /// Says so the first time.
    bool IsSpent();

private:
    RefPtr<QXIcon> Read(uint32_t id);

    IconContext& context;
    // Also keeps the blank icon for ids that could not be read, so they are not tried again in
    // this playing.
    std::unordered_map<uint32_t, RefPtr<QXIcon>> icons;
    // How many streams are being played inside one another; at `kDeepestIconStream` a new id stays
    // blank.
    size_t depth = 0;
    int64_t pixelWork = 0;
    bool hasSaidSpent = false;
};

/// A resource that no operation has needed yet.
struct Unloaded {
    uint32_t id;
};

using IconOpValue = std::variant<std::monostate, Unloaded, RefPtr<QXIcon>, ColRGBA, std::string_view>;

// Plays one stream. The icons on its stack may be changed, so they are the result or copies, while
// resources still shared wait there as `Unloaded`.
class Player {
public:
    Player(QXIcon& result, Resources& resources, bool layoutOnly)
        : result(result), resources(resources), layoutOnly(layoutOnly) {}

    bool Play(ByteView bytes, bool startFromIcon);

private:
    void Push(IconOp& op);
    void PushRef(uint32_t id);
    QXIcon* Realize(IconOpValue& value);
    RefPtr<QXIcon> IconOf(const IconOpValue& value);
    bool ApplyCounted(IconOp& op, QXIcon& icon, size_t target);
    bool Apply(IconOp& op, QXIcon& icon, std::span<const IconOpValue> values);
    bool ChangeColors(IconOp& op, QXIcon& icon, std::span<const IconOpValue> values);
    bool Blend(IconOp& op, QXIcon& icon, const IconOpValue& operand);
    bool Insert(IconOp& op, QXIcon& icon, std::span<const IconOpValue> values);

    QXIcon& result;
    Resources& resources;
    bool layoutOnly;
    // Whether the result icon is already on the stack, so that a reference must not overwrite it.
    bool hasPushedResult = false;
    std::vector<IconOpValue> stack;
};

RefPtr<QXIcon> Resources::Get(uint32_t id) {
    // The blank icon stands in while it is being read, which ends any cycle.
    const auto [entry, isNew] = icons.try_emplace(id, NewBlankIcon());
    // Three cases end here: an id seen before, the blank icon, and a stream nested too deep.
    if (!isNew || id == kBlankIconRef || depth == kDeepestIconStream) return entry->second;
    const RefPtr<QXIcon> known = context.Check(id);
    const RefPtr<QXIcon> icon = known ? known : Read(id);
    // Looks the id up afresh, because Read can play streams that add to the map, and a rehash
    // makes `entry` invalid. When reading failed, the blank icon stays.
    return icon ? icons[id] = icon : icons[id];
}

RefPtr<QXIcon> Resources::Read(uint32_t id) {
    const std::optional<IconFileBytes> file = context.File(id);
    if (!file) return nullptr;
    auto icon = MakeRef<QXIcon>();
    if (const std::optional<IconOpStream> stream = IconOpStream::Read(*file)) {
        ++depth;
        // Plays with pixels even if the outer playing is for layout only, because the icon goes
        // into the context as the whole resource.
        Player(*icon, *this, false).Play(stream->Bytes(), false);
        --depth;
    } else if (!ReadStreamResource(*file, *icon, context)) {
        InternalBugPrinter("Unable to read icon %u\n", id);
        context.NoteUnreadable(id);
        return nullptr;
    }
    Spend(PixelsOf(*icon));
    context.Save(id, icon);
    return icon;
}

bool Resources::IsSpent() {
    // Only going over the limit stops the playing. The limit is 67108864 pixels; one operation on
    // a single frame of 4096x4096 costs 33554432, before and after together, so two of them just
    // fit.
    if (pixelWork <= kMostPixelWork) return false;
    if (!std::exchange(hasSaidSpent, true)) InternalBugPrinter("Icon operations stopped: too many pixels to make\n");
    return true;
}

IconSelection ReadSelection(ByteReader& in, const IconOpValue& state) {
    const auto* name = std::get_if<std::string_view>(&state);
    // Braces make the three reads run from left to right, as the bytes lie in the stream; the
    // arguments of a plain call have no such order. A value that is not text means no name.
    return {name ? std::optional(*name) : std::nullopt, in.ReadI8(), in.ReadI8(), in.ReadI8()};
}

ColRGBA ColorOf(const IconOpValue& value) {
    const auto* color = std::get_if<ColRGBA>(&value);
    // An operand of another kind counts as transparent black.
    return color ? *color : kTransparentBlack;
}

template <size_t kCount>
std::array<int, kCount> ReadShorts(ByteReader& in) {
    std::array<int, kCount> numbers;
    for (int& number : numbers) number = in.ReadI16();
    return numbers;
}

/// All that are left.
std::vector<float> ReadFloats(ByteReader& in) {
    std::vector<float> numbers(in.Remaining() / sizeof(float));
    for (float& number : numbers) number = in.ReadFloat();
    return numbers;
}

bool Player::Play(ByteView bytes, bool startFromIcon) {
    // When starting from the icon, the result is the bottom of the stack and even the first
    // reference is a separate value.
    hasPushedResult = startFromIcon;
    if (startFromIcon) {
        stack.emplace_back(RefPtr(&result));
    } else {
        result.clear();
    }

    bool hasChanged = false;
    ByteReader in(bytes);
    // Stops at the end of the stream, at an operation with too few values below it, at a full
    // stack or at a spent budget. What was done until then stays in the result.
    for (std::optional<IconOp> op;
         (op = NextIconOp(in)) && stack.size() >= op->needs && stack.size() < kDeepestStack && !resources.IsSpent();) {
        if (!op->isKnown) {
            ReportUnknownIconOp();
        } else if (op->needs == 0) {
            Push(*op);
        } else {
            // With five values on the stack, `kSwapColor` needs 3: the target is at index 2, its
            // colours at 3 and 4, and three values remain afterwards.
            const size_t target = stack.size() - op->needs;
            // A text or number can't be a target; the operation is then skipped, but its operands
            // are still dropped.
            if (QXIcon* icon = Realize(stack[target])) hasChanged |= ApplyCounted(*op, *icon, target);
            stack.resize(target + 1);
        }
    }
    // Pushes don't count as changes, so a lone reference fills the result and still gives false.
    // So does a playing that ran out of budget.
    return hasChanged && !resources.IsSpent();
}

void Player::Push(IconOp& op) {
    switch (op.opcode) {
        case kPushRef: return PushRef(op.operands.ReadU32());
        case kPushColor: return stack.push_back(u4cToColor(op.operands.ReadU32()));
        case kPushText: return stack.push_back(op.operands.ReadCString());
        case kPushNumber: return stack.push_back({});  // No operation reads one: it stands for a missing name.
        case kDuplicate:
            if (!stack.empty()) {
                const auto* icon = std::get_if<RefPtr<QXIcon>>(&stack.back());
                // An icon is copied in full, since operations change icons in place and the two
                // must stay apart. On an empty stack nothing is pushed.
                stack.push_back(icon ? IconOpValue(MakeRef<QXIcon>(**icon)) : IconOpValue(stack.back()));
            }
            return;
        default: return;
    }
}

void Player::PushRef(uint32_t id) {
    // For two references and a blend, the result becomes a copy of the first, while the second
    // waits as an id and is read without a copy when the blend runs.
    if (std::exchange(hasPushedResult, true)) return stack.push_back(Unloaded{id});
    result = *resources.Get(id);
    stack.emplace_back(RefPtr(&result));
}

/// The value as an icon that may be changed; null when it can be none.
QXIcon* Player::Realize(IconOpValue& value) {
    // Copies the resource, as the cached icon is shared with later references and with the
    // context.
    if (const auto* reference = std::get_if<Unloaded>(&value)) value = MakeRef<QXIcon>(*resources.Get(reference->id));
    const RefPtr<QXIcon> icon = IconOf(value);
    // Keeps a colour's new icon on the stack; otherwise the change would be lost when this
    // returns.
    if (icon) value = icon;
    return icon.Get();
}

// For operands that are only read: a resource comes back uncopied and must not be changed.
RefPtr<QXIcon> Player::IconOf(const IconOpValue& value) {
    if (const auto* reference = std::get_if<Unloaded>(&value)) return resources.Get(reference->id);
    if (const auto* color = std::get_if<ColRGBA>(&value)) return NewFilledIcon(*color);
    const auto* icon = std::get_if<RefPtr<QXIcon>>(&value);
    return icon ? *icon : nullptr;
}

/// An operation that only lays the icon out touches no pixels.
bool Player::ApplyCounted(IconOp& op, QXIcon& icon, size_t target) {
    // Counted on both sides, so that growing an icon costs its new size as well: one frame scaled
    // from 32x32 to 64x64 costs 1024 + 4096 = 5120.
    if (!layoutOnly) resources.Spend(PixelsOf(icon));
    // The span points into the stack, so nothing that Apply calls may push to it.
    const bool hasChanged = Apply(op, icon, std::span(stack).subspan(target + 1));
    if (!layoutOnly) resources.Spend(PixelsOf(icon));
    return hasChanged;
}

// `values` holds one fewer than the operation's `needs` in the table of shapes; the fixed indexes
// below rely on that.
bool Player::Apply(IconOp& op, QXIcon& icon, std::span<const IconOpValue> values) {
    ByteReader& in = op.operands;
    switch (op.opcode) {
        case kExtract: return extractIcon(icon, ReadSelection(in, values[0]));
        case kInsert:
        case kInsertFractional: return Insert(op, icon, values);
        case kBlend:
        case kBlendAt: return Blend(op, icon, values[0]);
        case kFlip: return flipIcon(icon, in.ReadI8(), layoutOnly);
        case kTurn:
        case kTurnSmooth: return turnIcon(icon, in.ReadFloat(), op.opcode == kTurnSmooth, layoutOnly);
        case kShift: {
            // Read in statements of their own, since the order in which a call's arguments are
            // evaluated is not fixed.
            const int dir = in.ReadI8();
            const int offset = in.ReadI16();
            return shiftIcon(icon, dir, offset, in.ReadU8() != 0, layoutOnly);
        }
        case kScale: {
            const auto [width, height] = ReadShorts<2>(in);
            return IsRecordableSize(width, height) && scaleIcon(icon, width, height, layoutOnly);
        }
        case kCrop: {
            const auto [x1, y1, x2, y2] = ReadShorts<4>(in);
            // From -3000 to 3000 is a side of 6000, above 4096, so such a crop does nothing.
            return IsRecordableSize(int64_t{x2} - x1, int64_t{y2} - y1) && cropIcon(icon, x1, y1, x2, y2, layoutOnly);
        }
        // Colours don't affect the layout, so a playing for layout only counts these as done
        // without running them.
        default: return layoutOnly || ChangeColors(op, icon, values);
    }
}

bool Player::ChangeColors(IconOp& op, QXIcon& icon, std::span<const IconOpValue> values) {
    ByteReader& in = op.operands;
    switch (op.opcode) {
        case kSwapColor: return substIconCol(icon, ColorOf(values[0]), ColorOf(values[1]), in.ReadU8() != 0);
        case kDrawBox: {
            const auto [x1, y1, x2, y2] = ReadShorts<4>(in);
            return drawBoxIcon(icon, ColorOf(values[0]), x1, y1, x2, y2);
        }
        case kIntensity: {
            const std::vector<float> factors = ReadFloats(in);
            // The shape of `kIntensity` has 12 operand bytes, hence three factors.
            return multIcon(icon, factors[0], factors[1], factors[2]);
        }
        // Only `kMapColors` gets here. Its count byte is skipped because the operands were already
        // cut to that many floats.
        default: in.Skip(1); return mapIconCol(icon, ReadFloats(in));
    }
}

bool Player::Blend(IconOp& op, QXIcon& icon, const IconOpValue& operand) {
    const auto mode = static_cast<IconBlendMode>(op.operands.ReadU8());
    // A mode that is none of the blends leaves the target as it is, its layout too.
    if (!IsIconBlendMode(mode)) return false;
    // A colour covers the whole icon, so the position of `kBlendAt` goes unused.
    if (const auto* color = std::get_if<ColRGBA>(&operand)) return layoutOnly || BlendIconColor(icon, *color, mode);
    const auto [x, y] = op.opcode == kBlendAt ? ReadShorts<2>(op.operands) : std::array{1, 1};
    const RefPtr<QXIcon> other = IconOf(operand);
    return other && BlendIcons(icon, *other, mode, x, y, layoutOnly);
}

bool Player::Insert(IconOp& op, QXIcon& icon, std::span<const IconOpValue> values) {
    // The selection must be read before the delay, which follows it in the operands.
    const IconSelection place = ReadSelection(op.operands, values[1]);
    const float delay = op.opcode == kInsert ? static_cast<float>(op.operands.ReadI32()) : op.operands.ReadFloat();
    const RefPtr<QXIcon> other = IconOf(values[0]);
    return other && insertIcon(icon, *other, place, delay);
}

}  // namespace

bool PlayIconOpStream(const IconOpStream& stream, QXIcon& icon, IconContext& context, IconPlayOptions options) {
    // A start at or past the end leaves the icon untouched, not even cleared. Otherwise `start`
    // must be the first byte of an operation: after one leading reference, which takes 6 bytes,
    // that is 6.
    if (options.start >= stream.Size()) return false;
    // Made anew for each call, so the cache and the budget last for one playing.
    Resources resources(context);
    return Player(icon, resources, options.layoutOnly)
        .Play(stream.Bytes().subspan(options.start), options.startFromIcon);
}

}  // namespace orvak
