/*
 * Builds the list of editable vars for one map pop, each with its text, its kind of editor and the
 * level it belongs to. BuildEditBuffer gives an icon pop a single var and hands any other pop to a
 * BufferFiller, whose Fill runs the stages in order. All stages write to the same buffer: Add
 * creates a var or finds the one already there, and ApplySetting changes the value of a var that
 * exists. The order therefore decides both which value wins and which settings find a var to land
 * on.
 */
#include <algorithm>
#include <charconv>

#include "api/zalk_builder.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/definitions/constant_looks.h"
#include "builder/editor/edit_buffers.h"
#include "builder/maps/map_pops.h"
#include "builder/maps/value_text.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/fixed_names.h"
#include "world_format/values/screen_loc.h"
#include "world_format/values/value_words.h"

// How an edit buffer is filled: the built-in vars of the pop's kind of type, the vars that its types declare, what
// they set, and last the pop's own edits.

namespace orvak::builder {
namespace {

// Levels are stored in a uint8_t. With at most 255 ancestors the indexes run from 0 to 254, so the
// cast in AddDeclaredVars cannot wrap. The limit also ends the walk if the parents form a loop.
constexpr size_t kMaxAncestors = 255;

// The levels of the built-in vars.
constexpr uint8_t kEveryObject = 1;
// Shares one scale with the ancestor indexes that AddVarsOf passes as levels, because Add compares
// the two and keeps the smaller.
constexpr uint8_t kMovables = 2;
constexpr uint8_t kMobs = 3;

constexpr EditTypes kFileOrNull{EditType::kFileKinds, EditType::kNullAllowed};

// The inner quotes belong to the text, since a var's val is written as a constant expression. The
// order matters, because AddCommonVars indexes this array with the gender's number.
constexpr const char* kGenders[] = {"\"neuter\"", "\"male\"", "\"female\"", "\"plural\""};

struct Range {
    int32_t low;
    int32_t high;
};

// Fills one buffer, once. It keeps references to everything it is given, so the pop, the type
// record, the host and the buffer must outlive it; BuildEditBuffer uses it as a temporary within a
// single statement.
class BufferFiller {
public:
    BufferFiller(const Generation& compile, ZalkBuilder& host, MapPopEditBuf& buffer, const MapPop& pop,
                 const TypeRecord& type)
        : compile(compile), database(compile.database), host(host), buffer(buffer), pop(pop), type(type) {}

    void Fill();

private:
    VarEditBuf& Add(std::string_view name, uint8_t level, EditTypes editType, std::optional<std::string> text = {});
    void AddText(std::string_view name, uint8_t level, StringId text);
    void AddInteger(std::string_view name, uint8_t level, Range range, int32_t value);
    void AddNumber(std::string_view name, uint8_t level, float value);
    void AddFlags(std::string_view name, uint8_t level, std::span<const NamedNumber> bits, uint32_t value);
    void AddFromValue(std::string_view name, uint8_t level, EditTypes editType, std::optional<Value> value);

    void AddCommonVars();
    void AddMobVars();
    void AddMovableVars();
    void AddAtomVars();
    void AddDeclaredVars();
    void AddVarsOf(const TypeRecord& declaring, uint8_t level);
    void ApplySetting(StringId name, Value value, bool isEdit);
    void ExpandBounds(Value value, bool isEdit);

    // Dereferences without a check. This holds because AncestorsRootFirst keeps only ids that have
    // a type record.
    const TypeRecord& Ancestor(size_t index) const { return *database.types.Get(ancestorIds[index]); }
    std::string TextOf(StringId id) const { return std::string(database.strings.Text(id)); }

    const Generation& compile;
    const WorldDatabase& database;
    ZalkBuilder& host;
    MapPopEditBuf& buffer;
    const MapPop& pop;
    const TypeRecord& type;
    std::vector<TypeId> ancestorIds;  ///< Root first.
};

// A missing text is written as the bare word null, a present one as a quoted string, so the two
// stay distinct in the buffer.
std::string QuotedText(const WorldDatabase& database, StringId id) {
    return id == kNoId ? "null" : QuoteText(database.strings.Text(id), '"');
}

std::string NumberText(const Generation& compile, float number) {
    return ConstValueToText(compile, MakeNumberValue(number));
}

/// A declaration's `in` and `as` clauses, as an edit type.
EditTypes EditTypeOfDeclaration(const VarInfo& info) {
    // The first match wins, so the order is a ranking. A value list beats a range, and a var
    // declared with both text and num input becomes kText, because the text test comes before the
    // number test.
    if (info.hasValueList) return EditType::kChoice;
    if (info.hasRange) return EditType::kIntegerRange;
    if (info.inputTypes.Has(InputType::kText)) return EditType::kText;
    if (info.inputTypes.Has({InputType::kFile, InputType::kIcon, InputType::kSound})) return EditType::kFileKinds;
    if (info.inputTypes.Has(InputType::kNum)) return EditType::kNumber;
    if (info.inputTypes.Has(InputType::kColor)) return EditType::kColor;
    return EditType::kNone;
}

std::vector<TypeId> AncestorsRootFirst(const WorldDatabase& database, TypeId own) {
    std::vector<TypeId> ancestors;
    // Starts at the type itself and climbs through the parents until an id has no record. When the
    // limit cuts a chain short, the ancestors nearest the root are the ones left out.
    for (TypeId id = own; ancestors.size() < kMaxAncestors; id = database.types.Get(id)->parent) {
        if (!database.types.Get(id)) break;
        ancestors.push_back(id);
    }
    // The climb collects the type first and the root last. Reversing makes the index equal the
    // depth, with the root at 0, which AddDeclaredVars uses as the level.
    std::ranges::reverse(ancestors);
    return ancestors;
}

/// A box from a `bounds` text: a size alone, or two corners such as "3,5 to 20,30".
std::optional<SimpleBounds> ParseBoundsText(std::string_view text, uint16_t iconWidth, uint16_t iconHeight) {
    int32_t side = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    // The whole text must be one number: "32" gives a box of 32 by 32 at 0,0. In "3,5 to 20,30"
    // the number ends at the first comma, so the text is read as corners instead.
    if (error == std::errc{} && end == text.data() + text.size() && side != 0) return SimpleBounds(0, 0, side, side);
    ScreenLoc corners;
    if (ParseScreenLoc({.iconWidth = iconWidth, .iconHeight = iconHeight}, text, corners) < 2) return std::nullopt;
    // The two corners may come in either order; sorting each axis keeps the size from turning
    // negative.
    const auto [left, right] = std::minmax(corners.first.x, corners.second.x);
    const auto [bottom, top] = std::minmax(corners.first.y, corners.second.y);
    // Corners count from 1 and include both ends, while a box starts at 0. Corners with x 3 and 20
    // and y 5 and 30 give position 2,4 and size 18 by 26, as 20 - 3 + 1 = 18 and 30 - 5 + 1 = 26.
    return SimpleBounds(left - 1, bottom - 1, right - left + 1, top - bottom + 1);
}

}  // namespace

// For a known name only the level and the edit type are looked at, and the text argument goes
// unused, so a caller that wants a new value must set it on the result. The reference points into
// a vector and may dangle after the next Add or a removal.
VarEditBuf& BufferFiller::Add(std::string_view name, uint8_t level, EditTypes editType,
                              std::optional<std::string> text) {
    if (VarEditBuf* known = buffer.Find(name)) {
        // The var stays with the level nearest the root. A built-in var of level 1 that a type at
        // depth 4 declares again stays at 1, while one declared at depth 0 drops to 0.
        known->level = std::min(known->level, level);
        if (known->editType != editType) known->FreeType();
        return *known;
    }
    VarEditBuf& var = buffer.vars.emplace_back();
    var.Init(name);
    var.level = level;
    var.editType = editType;
    var.val = std::move(text);
    return var;
}

void BufferFiller::AddText(std::string_view name, uint8_t level, StringId text) {
    Add(name, level, EditType::kText, QuotedText(database, text));
}

void BufferFiller::AddInteger(std::string_view name, uint8_t level, Range range, int32_t value) {
    // The value is kept twice, as text in val and as bits in word, and both must agree. The range
    // is only recorded here; the value is not clamped to it.
    VarEditBuf& var = Add(name, level, EditType::kIntegerRange, std::to_string(value));
    var.low = range.low;
    var.high = range.high;
    var.word = static_cast<uint32_t>(value);
    var.valueClass = ValueClass::kInteger;
}

void BufferFiller::AddNumber(std::string_view name, uint8_t level, float value) {
    Add(name, level, EditType::kNumber, NumberText(compile, value));
}

void BufferFiller::AddFlags(std::string_view name, uint8_t level, std::span<const NamedNumber> bits, uint32_t value) {
    VarEditBuf& var = Add(name, level, EditType::kBitFlags);
    var.names = bits;
    var.word = value;
    var.valueClass = ValueClass::kInteger;
    // Add was given no text, so this call comes last, once the names, the word and the value class
    // are all in place.
    var.SanitizeVal(compile);
}

void BufferFiller::AddFromValue(std::string_view name, uint8_t level, EditTypes editType, std::optional<Value> value) {
    // The var reads null when the type has no initial value; otherwise SetVarFromValue replaces
    // that text.
    VarEditBuf& var = Add(name, level, editType, "null");
    if (value) SetVarFromValue(compile, var, *value);
}

void BufferFiller::AddCommonVars() {
    const AppearanceFlags flags = type.flags;
    Add("tag", 0, EditType::kText, "\"\"");
    AddText("name", kEveryObject, type.name);
    AddText("desc", kEveryObject, type.desc);
    AddText("suffix", kEveryObject, type.suffix);
    AddText("text", kEveryObject, type.text);

    VarEditBuf& gender = Add("gender", kEveryObject, EditType::kChoice);
    gender.choices.assign(std::begin(kGenders), std::end(kGenders));
    // The remainder keeps the index inside the four names: a stored value of 5 would pick index 1
    // instead of reading past the end.
    gender.val = kGenders[ToUnderlying(GetGender(flags)) % std::size(kGenders)];

    // Both kNoId and 0 stand for no icon here, and either one gives the text null.
    const bool hasIcon = type.icon != kNoId && type.icon != 0;
    Add("icon", kEveryObject, kFileOrNull,
        hasIcon ? ConstValueToText(compile, MakeRawValue(type.icon, ValueTag::kResource)) : "null");
    AddText("icon_state", kEveryObject, type.iconState);

    VarEditBuf& dir = Add("dir", kEveryObject, {EditType::kNamedValues, EditType::kInteger});
    dir.names = kDirNames;
    dir.word = type.dir;
    dir.valueClass = ValueClass::kInteger;
    dir.SanitizeVal(compile);

    for (const char* pointer : {"mouse_over_pointer", "mouse_drag_pointer", "mouse_drop_pointer"}) {
        Add(pointer, kEveryObject, EditType::kNone, "null");
    }
    AddInteger("mouse_drop_zone", kEveryObject, {0, 1}, flags.Has(AppearanceFlag::kMouseDropZone));
    AddInteger("mouse_opacity", kEveryObject, {0, 2}, static_cast<int32_t>(GetMouseOpacity(flags)));
    // Starts from a fixed number instead of a field of the type record, as do blend_mode and plane
    // below. A type's own setting arrives later, through AddDeclaredVars.
    AddInteger("alpha", kEveryObject, {0, 255}, 255);

    VarEditBuf& color = Add("color", kEveryObject, EditType::kColor, "null");
    // The numbers are copied, so the buffer does not depend on the type record afterwards. A type
    // without a matrix keeps the text null and gets no float data.
    if (type.colorMatrix) {
        color.numbers.assign(type.colorMatrix->begin(), type.colorMatrix->end());
        color.valueClass = ValueClass::kFloats;
        color.SanitizeVal(compile);
    }
    VarEditBuf& transform = Add("transform", kEveryObject, EditType::kMatrix, "null");
    if (type.transform) {
        transform.numbers.assign(type.transform->begin(), type.transform->end());
        transform.valueClass = ValueClass::kFloats;
        transform.SanitizeVal(compile);
    }
    AddInteger("blend_mode", kEveryObject, {0, 5}, 0);
    AddFlags("appearance_flags", kEveryObject, kAppearanceFlagNames,
             GetField(flags, AppearanceFlag::kScriptFlagsField));
    AddInteger("plane", kEveryObject, {-10000, 10000}, 0);
}

void BufferFiller::AddMobVars() {
    const MobTypeRecord* mob = database.mobTypes.Get(pop.type.datum);
    // A type without a mob record gets the defaults of MobTypeRecord, so the vars below are
    // present for every mob pop.
    const MobTypeRecord record = mob ? *mob : MobTypeRecord{};
    AddText("key", kMobs, record.key);
    // The mask keeps only the bits that belong to the sight var. The infrared bit is read from the
    // same field but shown as its own var, see_infrared.
    AddInteger("sight", kMobs, {0, 127}, static_cast<int32_t>((record.sight & SightFlag::kSightVar).Bits()));
    AddInteger("see_invisible", kMobs, {0, 101}, record.seeInvisible);
    AddInteger("see_in_dark", kMobs, {2, 255}, record.seeInDark);
    AddInteger("see_infrared", kMobs, {0, 1}, record.sight.Has(SightFlag::kSeeInfraredVar));
}

void BufferFiller::AddMovableVars() {
    uint16_t iconWidth = 0;
    uint16_t iconHeight = 0;
    host.GetMapIconSize(&iconWidth, &iconHeight);
    Add("screen_loc", kMovables, EditType::kText, "\"\"");
    Add("contents", kMovables, EditType::kTypeList, "null");
    AddInteger("animate_movement", kMovables, {0, 3}, static_cast<int32_t>(GetAnimateMovement(type.flags)));
    AddNumber("bound_x", kMovables, 0);
    AddNumber("bound_y", kMovables, 0);
    // By default the bounds cover one map icon. With icons of 32 by 48 the width is 32, the height
    // is 48, and step_size below follows the width, 32.
    AddNumber("bound_width", kMovables, iconWidth);
    AddNumber("bound_height", kMovables, iconHeight);
    AddNumber("step_x", kMovables, 0);
    AddNumber("step_y", kMovables, 0);
    AddNumber("step_size", kMovables, iconWidth);
}

void BufferFiller::AddAtomVars() {
    // Looks up the initial value by name, for the vars whose lists are not read from a field of
    // the type record.
    const auto initial = [&](StringId name) { return FindTypeInitValue(database, type, name); };
    AddFromValue("overlays", kEveryObject, EditType::kTypeList, initial(FixedName::kOverlays));
    AddFromValue("underlays", kEveryObject, EditType::kTypeList, initial(FixedName::kUnderlays));
    AddInteger("opacity", kEveryObject, {0, 1}, type.flags.Has(AppearanceFlag::kOpaque));
    AddInteger("density", kEveryObject, {0, 1}, type.flags.Has(AppearanceFlag::kDense));
    AddInteger("luminosity", kEveryObject, {0, 255}, 0);
    AddInteger("infra_luminosity", kEveryObject, {0, 255}, 0);
    AddInteger("invisibility", kEveryObject, {0, 101}, 0);
    AddNumber("layer", kEveryObject, type.layer);
    for (const char* offset : {"pixel_x", "pixel_y", "pixel_z", "pixel_w"}) AddNumber(offset, kEveryObject, 0);
    AddFromValue("filters", kEveryObject, EditType::kValueList, initial(FixedName::kFilters));
    AddFlags("vis_flags", kEveryObject, kVisFlagNames, 0);
}

void BufferFiller::AddVarsOf(const TypeRecord& declaring, uint8_t level) {
    const std::span<const uint32_t> declarations = database.GetIdArray(declaring.declarations);
    // Declarations lie in pairs of definition id and flags. The bound i + 1 leaves out an unpaired
    // last entry: with five entries, only the pairs at 0 and 2 are read.
    for (size_t i = 0; i + 1 < declarations.size(); i += 2) {
        const VarDefinition* definition = database.varDefs.Get(declarations[i]);
        if (!definition) continue;
        const VarFlags varFlags = VarFlags::FromBits(declarations[i + 1]);
        const VarInfo& info = definition->info;
        const EditTypes editType = EditTypeOfDeclaration(info);
        VarEditBuf& var = Add(TextOf(definition->name), level, editType, "null");
        if (editType == EditType::kChoice) {
            // Add may have returned a var that a built-in or an ancestor already gave choices, and
            // these would otherwise stay in front of the new ones.
            var.choices.clear();
            for (const Value choice : info.allowedValues) var.choices.push_back(ConstValueToText(compile, choice));
        }
        if (editType == EditType::kIntegerRange) {
            var.low = static_cast<int32_t>(info.low);
            var.high = static_cast<int32_t>(info.high);
        }
        const bool isShared = definition->isConst || definition->isGlobal || varFlags.Has(VarFlag::kConst) ||
                              varFlags.Has(VarFlag::kGlobal);
        // Constant and global vars are read-only only when the declaration names no edit type. One
        // with a value list, for example, keeps its choices and does not get this flag.
        if (editType.IsEmpty() && isShared) var.flags.Set(VarEditFlag::kReadOnly);
        if (info.isTmp || varFlags.Has(VarFlag::kTmp)) var.flags.Set(VarEditFlag::kTmp);
        // Set on the var itself because Add ignores its text for a known name. This is how a
        // repeated declaration replaces the value of an ancestor.
        SetVarFromValue(compile, var, definition->value);
    }
    // Settings follow the declarations of the same type, so that a var both declared and set here
    // already exists and ends with the set value.
    const std::span<const uint32_t> settings = database.GetIdArray(declaring.overrides);
    for (const KeyedValue setting : DecodeKeyedValues(settings)) {
        ApplySetting(database.GetVarDefName(setting.key), setting.value, false);
    }
    // The keys here are already name ids, while those of the overrides above are var definitions
    // whose name must be looked up first.
    for (const KeyedValue initial : DecodeKeyedValues(database.GetIdArray(declaring.hardVars))) {
        ApplySetting(initial.key, initial.value, false);
    }
}

void BufferFiller::AddDeclaredVars() {
    // Going from the root down lets each type overwrite what its ancestors set, so the value
    // nearest the pop's own type wins.
    for (size_t level = 0; level < ancestorIds.size(); ++level) AddVarsOf(Ancestor(level), static_cast<uint8_t>(level));
}

void BufferFiller::ApplySetting(StringId name, Value value, bool isEdit) {
    const bool isMovable = pop.type.Is(ValueTag::kObjType) || pop.type.Is(ValueTag::kMobType);
    // Only objs and mobs have the four bound vars, so for other types bounds is treated like any
    // other name.
    if (name == FixedName::kBounds && isMovable) return ExpandBounds(value, isEdit);
    VarEditBuf* var = buffer.Find(database.strings.Text(name));
    // A name without a var in the buffer is passed over; settings never create vars, apart from
    // the parts of bounds.
    if (!var) return;
    SetVarFromValue(compile, *var, value);
    // Only the pop's own edits are marked. CompileEditBuffer writes out modified vars alone, so
    // marking an inherited value would turn it into an edit of the pop.
    if (isEdit) var->flags.Set(VarEditFlag::kModified);
}

void BufferFiller::ExpandBounds(Value value, bool isEdit) {
    uint16_t iconWidth = 0;
    uint16_t iconHeight = 0;
    host.GetMapIconSize(&iconWidth, &iconHeight);
    // The icon-sized box is the fallback: it stands for a zero, for a value that is neither number
    // nor text, and for a text that does not parse.
    SimpleBounds bounds(0, 0, iconWidth, iconHeight);
    if (value.IsNumber() && value.AsNumber() != 0) {
        // The fraction is cut off, so 24.7 gives a box of 24 by 24 at 0,0.
        const auto side = static_cast<int>(value.AsNumber());
        bounds = SimpleBounds(0, 0, side, side);
    } else if (value.IsString()) {
        bounds = ParseBoundsText(database.strings.Text(value.datum), iconWidth, iconHeight).value_or(bounds);
    }
    // The four parts replace bounds, so a var of that name must not stay beside them. Removal
    // shifts the vector, which is why it comes before the references taken below.
    RemoveVarEdit(buffer.vars, "bounds");
    const std::pair<const char*, int> kParts[] = {{"bound_x", bounds.pos.x},
                                                  {"bound_y", bounds.pos.y},
                                                  {"bound_width", bounds.size.w},
                                                  {"bound_height", bounds.size.h}};
    for (const auto& [name, number] : kParts) {
        VarEditBuf& var = Add(name, kMovables, EditType::kNumber);
        var.val = std::to_string(number);
        // One edit of bounds marks all four parts, so they are compiled as four separate
        // overrides.
        if (isEdit) var.flags.Set(VarEditFlag::kModified);
    }
}

void BufferFiller::Fill() {
    for (TypeId id : AncestorsRootFirst(database, database.TypeIdOfValue(pop.type))) {
        // Both lists grow together, so the level of a declared var is also the index of its type's
        // path in buffer.ancestors.
        ancestorIds.push_back(id);
        buffer.ancestors.push_back(TextOf(database.types.Get(id)->path));
    }
    AddCommonVars();
    switch (pop.type.tag) {
        // The cases fall through on purpose: a mob gets the mob, movable and atom vars, an obj the
        // last two, a turf or area only the atom vars. Other tags keep just the common ones.
        case ValueTag::kMobType: AddMobVars(); [[fallthrough]];
        case ValueTag::kObjType: AddMovableVars(); [[fallthrough]];
        case ValueTag::kTurfType:
        case ValueTag::kAreaType: AddAtomVars(); break;
        default: break;
    }
    AddDeclaredVars();
    // Edits run last because ApplySetting needs the vars to exist, and because the pop's own
    // values must overrule those of its types.
    for (const KeyedValue& edit : pop.overrides) ApplySetting(edit.key, edit.value, true);
}

std::unique_ptr<MapPopEditBuf> BuildEditBuffer(const Generation& compile, ZalkBuilder& host, MapPopId id) {
    const WorldDatabase& database = compile.database;
    const MapPop* pop = database.mapPops.Get(id);
    if (!pop) return nullptr;
    auto buffer = std::make_unique<MapPopEditBuf>();
    buffer->pop = id;
    // An icon pop has no type record, so it gets one var named icon. CompileEditBuffer recognises
    // such a buffer by exactly this shape.
    if (pop->type.Is(ValueTag::kResource)) {
        VarEditBuf& icon = buffer->vars.emplace_back();
        icon.Init("icon");
        icon.editType = kFileOrNull;
        icon.val = ConstValueToText(compile, pop->type);
        return buffer;
    }
    const TypeRecord* type = database.TypeOfValue(pop->type);
    if (!type) return nullptr;
    BufferFiller(compile, host, *buffer, *pop, *type).Fill();
    return buffer;
}

}  // namespace orvak::builder
