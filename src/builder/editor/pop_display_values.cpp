/*
 * Works out how a map pop looks in the editor, from its name and icon to its bounds, overlays and
 * text. Most answers start from a `PopLook`, which pairs the pop with its type: the pop's own edit
 * comes first, then the type. Vars with a field in the type's record fall back to that field, the
 * others to the type's initial value through `EditOrInitial`. The compilation is read only after
 * `BecomeHost`. A color matrix is returned as a pointer into the editor state, so it lasts until
 * the next one is stored there.
 */
#include <algorithm>

#include "api/zalk_builder.h"
#include "builder/database/world_database.h"
#include "builder/definitions/constant_looks.h"
#include "builder/driver/compilation.h"
#include "builder/driver/editor_state.h"
#include "builder/editor/filter_values.h"
#include "builder/editor/pop_looks.h"
#include "builder/maps/map_pops.h"
#include "utils/numbers/conversions.h"
#include "world_format/code/fixed_names.h"
#include "world_format/values/screen_loc.h"

// The facade's answers to how a map pop looks.

namespace orvak {

using namespace builder;

namespace builder {

std::optional<std::vector<MapPopId>> PopsOfList(const Generation& compile, Value value) {
    const WorldDatabase& database = compile.database;
    const std::optional<Construction> list = database.ConstructionOf(value);
    if (!list || (list->operation != Opcode::kNewList && list->operation != Opcode::kList)) return std::nullopt;
    // An empty list gives an empty vector rather than nothing, so that `AppendPops` still knows it
    // for a list.
    std::vector<MapPopId> pops;
    for (const Value element : list->operands) pops.push_back(ValueToMapPop(compile, element));
    return pops;
}

// The members are initialized in the order of their declaration, and `type` is looked up from
// `pop`, so `pop` must stay declared before it. The look holds references, so it must not outlive
// the database.
PopLook::PopLook(const WorldDatabase& database, MapPopId id)
    : database(database), pop(MapPopOrEmpty(database, id)), type(database.TypeOfValue(pop.type)) {}

std::optional<Value> PopLook::EditOrInitial(StringId name) const {
    // An edit hides the type's value even when the caller cannot use it: an alpha edited to a text
    // ends as `kOpaque`, not as the type's alpha.
    if (const auto edit = Edit(name)) return edit;
    return type ? FindTypeInitValue(database, *type, name) : std::nullopt;
}

}  // namespace builder

namespace {

constexpr uint8_t kBlendModes = 6;
constexpr float kMaxOffset = 32767;

std::string TextOf(const WorldDatabase& database, StringId id) {
    return std::string(database.strings.Text(id));
}

/// A text edit gives its text, any other edit nothing; without an edit, the type's text.
std::string EditedText(const WorldDatabase& database, uint32_t pop, StringId name, StringId TypeRecord::*field) {
    const PopLook look(database, pop);
    if (const auto edit = look.Edit(name)) return TextOf(database, IdIfType(*edit, ValueTag::kString));
    // `field` is null for a var that takes no text from the type's record, as with the tag.
    return look.type && field ? TextOf(database, look.type->*field) : "";
}

// A value that is no number counts as missing here, so the caller's own default applies.
// `NumberOrZero` turns the same value into 0.
std::optional<float> NumberOf(std::optional<Value> value) {
    if (!value || !value->IsNumber()) return std::nullopt;
    return value->AsNumber();
}

/// The value's number, or 0 for a value that is no number; nothing without a value.
std::optional<float> NumberOrZero(std::optional<Value> value) {
    if (!value) return std::nullopt;
    return ValueToFloat(*value);
}

int16_t ClampedOffset(float number) {
    // The clamp comes before the cast, since a float beyond the range of the integer has no
    // defined conversion. The limits are symmetric: -40000 gives -32767.
    return static_cast<int16_t>(std::clamp(number, -kMaxOffset, kMaxOffset));
}

/// The truth of the pop's edit, else the type's flag.
bool EditedFlag(const WorldDatabase& database, uint32_t pop, StringId name, AppearanceFlag flag) {
    const PopLook look(database, pop);
    if (const auto edit = look.Edit(name)) return ValueIsTrue(*edit);
    return look.type && look.type->flags.Has(flag);
}

void AppendPops(const Generation& compile, Value value, std::vector<uint32_t>& pops) {
    if (const std::optional<std::vector<MapPopId>> listed = PopsOfList(compile, value)) {
        pops.insert(pops.end(), listed->begin(), listed->end());
        return;
    }
    // A single value that names no type is dropped, while the elements of a list are taken over as
    // they are, so `pops` may hold `kNoId`.
    if (const MapPopId pop = ValueToMapPop(compile, value); pop != kNoId) pops.push_back(pop);
}

/// The box of a `bounds` text: two corners, or from the first tile to one corner.
std::optional<SimpleBounds> BoundsFromText(std::string_view text, PixelSize iconSize) {
    ScreenLoc corners;
    const int count = ParseScreenLoc({.iconWidth = iconSize.w, .iconHeight = iconSize.h}, text, corners);
    if (count == 0) return std::nullopt;
    // With one location given, the box runs from the first tile to `corners.second`.
    if (count == 1) corners.first = {.x = 1, .y = 1};
    // The corners may come in either order, so each axis is sorted first. Positions count from 1
    // and both ends belong to the box: 1 and 32 on one axis give position 0 and size 32.
    const auto [left, right] = std::minmax(corners.first.x, corners.second.x);
    const auto [bottom, top] = std::minmax(corners.first.y, corners.second.y);
    return SimpleBounds(left - 1, bottom - 1, right - left + 1, top - bottom + 1);
}

void ApplyBounds(const WorldDatabase& database, Value value, PixelSize iconSize, SimpleBounds& bounds) {
    // The box starts over as one whole icon, so parts set earlier are lost, and a text that cannot
    // be read leaves this default. The number 16 gives a square of 16 at position 0, 0.
    bounds = SimpleBounds(0, 0, iconSize.w, iconSize.h);
    if (value.IsNumber()) {
        const uint16_t side = FloatToU16Clamped(value.AsNumber());
        bounds.size = PixelSize(side, side);
    } else if (value.IsString()) {
        if (const auto box = BoundsFromText(database.strings.Text(value.datum), iconSize)) bounds = *box;
    }
}

/// Sets one of the vars of a movable's steps and bounds. `bounds` stands for all four of its parts.
void ApplyStepVar(const WorldDatabase& database, StringId name, Value value, PixelSize iconSize, bool fromEdit,
                  CartesianPoint& step, SimpleBounds& bounds, float& stepSize) {
    const float number = ValueToFloat(value);
    // Steps from an edit pass through a short, while those from the type keep their fraction.
    const auto stepOf = [&](float given) { return fromEdit ? static_cast<float>(RoundFloatToShort(given)) : given; };
    switch (name) {
        case FixedName::kBounds: ApplyBounds(database, value, iconSize, bounds); break;
        case FixedName::kStepX: step.x = stepOf(number); break;
        case FixedName::kStepY: step.y = stepOf(number); break;
        case FixedName::kStepSize: stepSize = number; break;
        case FixedName::kBoundX: bounds.pos.x = FloatToInt16Clamped(number); break;
        case FixedName::kBoundY: bounds.pos.y = FloatToInt16Clamped(number); break;
        case FixedName::kBoundWidth: bounds.size.w = FloatToU16Clamped(number); break;
        case FixedName::kBoundHeight: bounds.size.h = FloatToU16Clamped(number); break;
        default: break;
    }
}

}  // namespace

std::string ZalkBuilder::GetMapPopName(uint32_t pop) {
    BecomeHost();
    return EditedText(compilation->database, pop, FixedName::kName, &TypeRecord::name);
}

std::string ZalkBuilder::GetMapPopTag(uint32_t pop) {
    BecomeHost();
    // A tag comes from the pop's edit alone; without one the text is empty.
    return EditedText(compilation->database, pop, FixedName::kTag, nullptr);
}

std::string ZalkBuilder::GetMapPopIconState(uint32_t pop) {
    BecomeHost();
    return EditedText(compilation->database, pop, FixedName::kIconState, &TypeRecord::iconState);
}

uint32_t ZalkBuilder::GetMapPopIcon(uint32_t pop) {
    BecomeHost();
    return MapPopIcon(compilation->database, pop);
}

uint8_t ZalkBuilder::GetMapPopAlpha(uint32_t pop) {
    BecomeHost();
    const auto alpha = NumberOf(PopLook(compilation->database, pop).EditOrInitial(FixedName::kAlpha));
    // Without a number the pop is opaque; a number outside the byte is clamped, so 300 gives 255.
    return alpha ? FloatToU8Clamped(*alpha) : ColRGBA::kOpaque;
}

uint8_t ZalkBuilder::GetMapPopBlendMode(uint32_t pop) {
    BecomeHost();
    const auto mode = NumberOf(PopLook(compilation->database, pop).EditOrInitial(FixedName::kBlendMode));
    // A mode out of range becomes 0 and is not clamped to the nearest one: -1 and 6 both give 0,
    // while 2.9 is cut to 2. The check comes before the cast, which is undefined for numbers that
    // do not fit.
    return mode && *mode >= 0 && *mode < kBlendModes ? static_cast<uint8_t>(*mode) : 0;
}

int16_t ZalkBuilder::GetMapPopPlane(uint32_t pop) {
    BecomeHost();
    return FloatToInt16Clamped(
        NumberOf(PopLook(compilation->database, pop).EditOrInitial(FixedName::kPlane)).value_or(0));
}

float ZalkBuilder::GetMapPopLayer(uint32_t pop) {
    BecomeHost();
    const PopLook look(compilation->database, pop);
    // An edit that is no number gives layer 0 and does not fall back to the type's layer.
    if (const auto layer = NumberOrZero(look.Edit(FixedName::kLayer))) return *layer;
    return look.type ? look.type->layer : 0;
}

uint8_t ZalkBuilder::GetMapPopDir(uint32_t pop) {
    BecomeHost();
    const PopLook look(compilation->database, pop);
    if (const auto dir = NumberOrZero(look.Edit(FixedName::kDir))) return FloatToU8Clamped(*dir);
    // `kSouth` is the answer for a pop that has neither an edit nor a type.
    return look.type ? look.type->dir : kSouth;
}

uint8_t ZalkBuilder::GetMapPopIDir(uint32_t pop) {
    constexpr std::pair<uint8_t, uint8_t> kIconDirections[] = {
        {kSouth, 0},     {kNorth, 1},     {kEast, 2},      {kWest, 3},
        {kSoutheast, 4}, {kSouthwest, 5}, {kNortheast, 6}, {kNorthwest, 7},
    };
    const uint8_t dir = GetMapPopDir(pop);
    // The direction must match an entry exactly, so any other value gives 0, the same index as
    // south. `GetMapPopDir` has already called `BecomeHost`.
    const auto found = std::ranges::find(kIconDirections, dir, &std::pair<uint8_t, uint8_t>::first);
    return found == std::end(kIconDirections) ? 0 : found->second;
}

bool ZalkBuilder::GetMapPopOpacity(uint32_t pop) {
    BecomeHost();
    return EditedFlag(compilation->database, pop, FixedName::kOpacity, AppearanceFlag::kOpaque);
}

bool ZalkBuilder::GetMapPopDensity(uint32_t pop) {
    BecomeHost();
    return EditedFlag(compilation->database, pop, FixedName::kDensity, AppearanceFlag::kDense);
}

uint8_t ZalkBuilder::GetMapPopLighting(uint32_t pop) {
    BecomeHost();
    const PopLook look(compilation->database, pop);
    if (const auto luminosity = NumberOrZero(look.Edit(FixedName::kLuminosity))) return FloatToU8Clamped(*luminosity);
    // The type keeps its luminosity as a bit field within its flags, so it is extracted and not
    // tested like a single flag.
    return look.type ? static_cast<uint8_t>(GetField(look.type->flags, AppearanceFlag::kLuminosityField)) : 0;
}

uint16_t ZalkBuilder::GetMapPopAppearanceFlags(uint32_t pop) {
    BecomeHost();
    const PopLook look(compilation->database, pop);
    if (const auto flags = NumberOrZero(look.Edit(FixedName::kAppearanceFlags))) {
        // These are bits, so the number is cut to its low 16 bits and not clamped: 65537 gives 1,
        // where clamping would set them all.
        return static_cast<uint16_t>(TruncateToInt32(*flags));
    }
    return look.type ? static_cast<uint16_t>(GetField(look.type->flags, AppearanceFlag::kScriptFlagsField)) : 0;
}

ColRGBA ZalkBuilder::GetMapPopColor(uint32_t pop) {
    BecomeHost();
    const std::optional<Value> color = PopLook(compilation->database, pop).EditOrInitial(FixedName::kColor);
    const std::optional<ColRGBA> parsed = color ? ColorFromValue(compilation->database, *color) : std::nullopt;
    // The color's own alpha is dropped, since `GetMapPopAlpha` answers for it. A color that cannot
    // be read gives white.
    return parsed ? parsed->WithAlpha(ColRGBA::kOpaque) : kOpaqueWhite;
}

const float* ZalkBuilder::GetMapPopColorMatrix(uint32_t pop) {
    BecomeHost();
    const std::optional<ColorMatrix> matrix = MapPopColorMatrix(compilation->database, pop);
    if (!matrix) return nullptr;
    // The matrix is copied into the editor state, because a pointer into the local one would
    // dangle after the return.
    compilation->editor.colorMatrix = *matrix;
    return compilation->editor.colorMatrix.elements.data();
}

bool ZalkBuilder::GetMapPopTransform(uint32_t pop, float transform[6]) {
    BecomeHost();
    const std::optional<TransformElements> elements = MapPopTransform(compilation->database, pop);
    // Without a transform the array stays untouched, so the caller must look at the result before
    // reading it.
    if (elements) std::ranges::copy(*elements, transform);
    return elements.has_value();
}

std::unique_ptr<FilterChain> ZalkBuilder::GetMapPopFilters(uint32_t pop) {
    BecomeHost();
    const std::optional<Value> filters = PopLook(compilation->database, pop).EditOrInitial(FixedName::kFilters);
    std::string error;
    std::unique_ptr<FilterChain> chain = filters ? FiltersFromValue(compilation->database, *filters, error) : nullptr;
    // A fault gives null, and its text ends here. The move must be written out, as a conditional
    // expression does not move a local by itself and a `unique_ptr` cannot be copied.
    return error.empty() ? std::move(chain) : nullptr;
}

void ZalkBuilder::GetMapPopOverlays(uint32_t pop, std::vector<uint32_t>& pops, int& underlayCount) {
    BecomeHost();
    const PopLook look(compilation->database, pop);
    pops.clear();
    if (const auto underlays = look.EditOrInitial(FixedName::kUnderlays))
        AppendPops(compilation->GenerationState(), *underlays, pops);
    // Underlays and overlays share one vector, and this count marks the border, so it is taken
    // between the two steps. Two underlays and three overlays give five pops and a count of 2.
    underlayCount = static_cast<int>(pops.size());
    if (const auto overlays = look.EditOrInitial(FixedName::kOverlays))
        AppendPops(compilation->GenerationState(), *overlays, pops);
}

uint8_t ZalkBuilder::GetMapPopPixelOffsets(uint32_t pop, PixelOffsets* offsets) {
    BecomeHost();
    const PopLook look(compilation->database, pop);
    // A missing offset, or one that is no number, counts as 0.
    const auto offset = [&](StringId name) { return ClampedOffset(NumberOf(look.EditOrInitial(name)).value_or(0)); };
    *offsets = PixelOffsets(offset(FixedName::kPixelX), offset(FixedName::kPixelY), offset(FixedName::kPixelW),
                            offset(FixedName::kPixelZ));
    return 1;
}

uint8_t ZalkBuilder::GetMapPopStepOffsets(uint32_t pop, CartesianPoint* step, SimpleBounds* bounds, float* stepSize) {
    BecomeHost();
    uint16_t iconWidth = 0;
    uint16_t iconHeight = 0;
    GetMapIconSize(&iconWidth, &iconHeight);
    const PixelSize iconSize(iconWidth, iconHeight);
    *step = {};
    *bounds = SimpleBounds(0, 0, iconWidth, iconHeight);
    *stepSize = 0;

    const PopLook look(compilation->database, pop);
    if (look.type) {
        // The type's values go in first, in their stored order, so that the pop's edits can
        // overwrite them.
        for (const KeyedValue initial : DecodeKeyedValues(compilation->database.GetIdArray(look.type->hardVars))) {
            ApplyStepVar(compilation->database, initial.key, initial.value, iconSize, false, *step, *bounds, *stepSize);
        }
    }
    // The order matters: `kBounds` resets all four parts of the box, so standing last it wins over
    // edits of the single parts.
    constexpr StringId kEditedVars[] = {FixedName::kStepX,  FixedName::kStepY,      FixedName::kBoundX,
                                        FixedName::kBoundY, FixedName::kBoundWidth, FixedName::kBoundHeight,
                                        FixedName::kBounds};
    for (const StringId name : kEditedVars) {
        if (const auto edit = look.Edit(name))
            ApplyStepVar(compilation->database, name, *edit, iconSize, true, *step, *bounds, *stepSize);
    }
    return 1;
}

void ZalkBuilder::GetMapPopText(uint32_t pop, TmovieFrame* frame) {
    BecomeHost();
    *frame = {};
    const PopLook look(compilation->database, pop);
    const std::optional<Value> edit = look.Edit(FixedName::kText);
    // Unlike in `EditedText`, an edit that is no string is passed over here, and the type's text
    // shows.
    const StringId textId = edit && edit->IsString() ? edit->datum : look.type ? look.type->text : kNoId;
    const std::string text = TextOf(compilation->database, textId);
    // The frame was cleared above, so a pop without text leaves an empty frame and nothing stale.
    if (text.empty()) return;
    const std::shared_ptr<const TextMovie> movie = compilation->editor.textMovies.Get(text);
    if (movie->Frames().empty()) return;
    *frame = movie->Frames().front();
    // Only the first frame is shown. Both of its layers are set to the pop's, so that the text and
    // its background sort together with it.
    frame->layer = frame->backgroundLayer = GetMapPopLayer(pop);
}

}  // namespace orvak
