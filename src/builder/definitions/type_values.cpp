/*
 * Turns the settings collected from type bodies into the final fields, flags, hard vars and init
 * procs of the type records. For each type, GenerateTypeInitValues gathers the bodies of its
 * ancestors and replays them through a TypeCompleter from the root down, so that the nearest
 * setting wins; Finish then fills in what was left open and stores the results. A setting is
 * offered to the plain fields, the flags and the mob's fields in turn, and becomes a hard var or
 * init code if none takes it fully. The records must already hold their family's defaults, since
 * settings are written over them.
 */
#include "builder/definitions/type_values.h"

#include <algorithm>
#include <ranges>
#include <vector>

#include "builder/database/compile_options.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/definitions/constant_looks.h"
#include "builder/definitions/hard_vars.h"
#include "builder/definitions/public_symbols.h"
#include "builder/definitions/type_families.h"
#include "builder/definitions/world_values.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/constants.h"
#include "builder/names/node_table.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::builder {
namespace {

uint8_t ValidDir(int32_t dir) {
    constexpr int32_t kDirs[] = {kNorth, kSouth, kEast, kWest, kNortheast, kNorthwest, kSoutheast, kSouthwest};
    // The number is narrowed only after it has matched a direction, so 257 gives south and does
    // not wrap round to 1.
    return std::ranges::count(kDirs, dir) > 0 ? static_cast<uint8_t>(dir) : kSouth;
}

// From here on `kNorth` and the like are the names of procs.
using enum fixed_names::FixedName;

constexpr float kFloatPlane = -32767;
// The most that the flags can hold of a luminosity. ApplyFlag caps the number here and leaves the
// full one to a hard var.
constexpr uint32_t kMaxLuminosityField = 7;
constexpr uint32_t kTileMoverFlag = 0x800;
constexpr uint32_t kTileMoverVersion = 514;

/// Each object needs its own, so the init proc sets them. A subtype inherits that code and not the value.
constexpr StringId kBuiltPerObject[] = {kContents, kOverlays, kUnderlays, kFilters, kParticles};

bool IsBuiltPerObject(StringId name) {
    return std::ranges::count(kBuiltPerObject, name) > 0;
}

// Names the families that are left out, so a family added later counts as placeable until it is
// listed here.
bool IsPlaceable(ValueKind family) {
    return family != ValueKind::kDatumType && family != ValueKind::kClientType;
}

/// What stands for the object on a text map. A leading code, such as \proper, is passed over.
std::string_view FirstCharacter(std::string_view name) {
    constexpr char kCodeLead = '\xFF';
    // The lead byte and the code after it go together. A name that ends right after the lead loses
    // just that one byte.
    if (name.starts_with(kCodeLead)) name.remove_prefix(std::min<size_t>(2, name.size()));
    // Takes one byte and then the continuation bytes that follow, so a two-byte letter such as "é"
    // comes out whole. An empty name gives an empty result.
    size_t length = std::min<size_t>(1, name.size());
    while (length < name.size() && IsUtf8Continuation(name[length])) ++length;
    return name.substr(0, length);
}

/// Completes one type's record.
class TypeCompleter {
public:
    // Keeps references to its arguments, so the body and the record must stay where they are until
    // Finish has run.
    TypeCompleter(const Generation& compile, TypeInitRecord& body, TypeRecord& type, PublicSymbols& publics,
                  ZalkBuilder& host)
        : compile(compile), body(body), node(*body.node), type(type), publics(publics), host(host) {}

    /// Give it the ancestors' bodies from the root down, and last the type's own.
    void Apply(const TypeInitRecord& source);
    void Finish();

private:
    void ApplyValue(KeyedValue setting);
    bool ApplyField(KeyedValue setting);
    bool ApplyFlag(KeyedValue setting);
    bool ApplyMobField(KeyedValue setting);
    void ApplyColor(Value value);
    void SetHardVar(KeyedValue setting);

    void EmitBuiltValues();
    void GiveDefaultLooks();
    void AddPlainPop() const;

    const Generation& compile;
    TypeInitRecord& body;
    const SyntaxNode& node;
    TypeRecord& type;
    PublicSymbols& publics;
    ZalkBuilder& host;
    // Null for a type that is no mob. Members are initialised in the order of their declaration,
    // so `compile` and `node` must stay above this one.
    MobTypeRecord* const mob =
        node.cell.kind == ValueKind::kMobType ? compile.database.mobTypes.Get(node.cell.word) : nullptr;

    HardVars hardVars;
    bool isInherited = false;
    // Ancestors' settings are replayed too, so `public` passes down to subtypes until one of them
    // sets it to 0.
    bool isPublic = false;
    // Set by any assignment to `text`, even one that leaves no string, so that the default does
    // not replace it.
    bool hasText = false;
};

void TypeCompleter::Apply(const TypeInitRecord& source) {
    // An ancestor's body is told from the type's own by address, so the type's own must be passed
    // as the same object that the constructor got, not as a copy.
    isInherited = &source != &body;
    for (const KeyedValue setting : source.builtinValues) {
        source.node->cell.kind == ValueKind::kClientType ? ApplyClientValue(compile, setting, hardVars)
                                                         : ApplyValue(setting);
    }
}

void TypeCompleter::ApplyValue(KeyedValue setting) {
    if (ApplyField(setting) || ApplyFlag(setting) || ApplyMobField(setting)) return;
    if (!IsBuiltPerObject(setting.key)) return SetHardVar(setting);
    if (isInherited) return;
    body.EmitInit(compile, setting.key, setting.value);
    // `contents` gets init code but no hard var. The others get both, and EmitBuiltValues passes
    // over them so that they are not built twice.
    if (setting.key != kContents) hardVars.Set(setting.key, setting.value);
}

bool TypeCompleter::ApplyField(KeyedValue setting) {
    const Value value = setting.value;
    const StringId text = IdIfType(value, ValueTag::kString);
    // Converting a float beyond the range of int32 is undefined in C++, hence the clamped
    // conversion.
    const int32_t number = FloatToInt32Clamped(ValueToFloat(value));
    // AssignParentTypes has already made links of `parent_type`. Its empty case still matters,
    // because the default would send it on to become a hard var.
    switch (setting.key) {
            // clang-format off
        case kParentType: break;
        case kPublic: isPublic = number != 0; break;
        case kName: type.name = text; break;
        case kDesc: type.desc = text; break;
        case kSuffix: type.suffix = text; break;
        case kMaptext: type.maptext = text; break;
        case kText: type.text = text; hasText = true; break;
        case kIcon: type.icon = IdIfType(value, ValueTag::kResource); break;
        // A false value clears the state, including one that an ancestor has set.
        case kIconState: type.iconState = ValueIsTrue(value) ? text : kNoId; break;
        case kDir: type.dir = ValidDir(number); break;
        case kLayer: type.layer = ValueToFloat(value); break;
        case kQxInterface: type.typeFlags = TypeFlags::FromBits(static_cast<uint16_t>(number)); break;
        case kMaptextWidth: type.maptextWidth = static_cast<uint16_t>(number); break;
        case kMaptextHeight: type.maptextHeight = static_cast<uint16_t>(number); break;
        case kMaptextX: SetMaptextOffset(compile.database, type.maptextX, number); break;
        case kMaptextY: SetMaptextOffset(compile.database, type.maptextY, number); break;
        case kColor: ApplyColor(value); break;
            // clang-format on
        case kTransform:
            type.transform = TransformFromValue(compile.database, value);
            // An identity matrix is stored as no transform at all, which also lets a subtype
            // cancel the transform of its parent.
            if (type.transform == kIdentityTransform) type.transform.reset();
            break;
        default: return false;
    }
    return true;
}

/// False also for the vars whose flags cannot hold all of their value, and which are hard vars besides.
bool TypeCompleter::ApplyFlag(KeyedValue setting) {
    using enum AppearanceFlag;
    AppearanceFlags& flags = type.flags;
    const auto number = static_cast<uint32_t>(FloatToInt32Clamped(ValueToFloat(setting.value)));
    switch (setting.key) {
            // clang-format off
        case kVisibility: flags.Set(kVisible, number != 0); return true;
        case kOpacity: flags.Set(kOpaque, number != 0); return true;
        case kDensity: flags.Set(kDense, number != 0); return true;
        case FixedName::kMouseDropZone: flags.Set(kMouseDropZone, number != 0); return true;
        // Stored as the distance from kNeuter, so kNeuter itself gives 0 and the order of the
        // gender names among the fixed names decides the rest.
        case kGender: SetField(flags, kGenderField, setting.value.datum - kNeuter); return true;
        case kAnimateMovement: SetAnimateMovement(flags, number); return true;
        case kMouseOpacity: SetMouseOpacity(flags, number); return true;
        // A luminosity of 10 puts 7 in the field. Returning false then lets ApplyValue go on to
        // keep the full 10 as a hard var.
        case kLuminosity: SetField(flags, kLuminosityField, std::min(number, kMaxLuminosityField)); return false;
        // Writes the same flag as `visibility`, so the one applied later decides it. Only zero
        // counts as visible, and the level itself is kept as a hard var.
        case kInvisibility: flags.Set(kVisible, number == 0); return false;
        case FixedName::kOverride: flags.Set(kOverride, number != 0); return false;
            // clang-format on
        case kAppearanceFlags:
            SetField(flags, kScriptFlagsField, number);
            if (number & kTileMoverFlag) compile.database.RequireVersions(kTileMoverVersion, kTileMoverVersion);
            return true;
        default: return false;
    }
}

bool TypeCompleter::ApplyMobField(KeyedValue setting) {
    // On a type that is no mob, names such as `key` are not taken here and go on to SetHardVar.
    if (!mob) return false;
    const int32_t number = FloatToInt32Clamped(ValueToFloat(setting.value));
    switch (setting.key) {
            // clang-format off
        case kKey: mob->key = IdIfType(setting.value, ValueTag::kString); return true;
        case kSeeInDark: mob->seeInDark = static_cast<uint8_t>(number); return true;
        case kSeeInvisible: mob->seeInvisible = static_cast<uint8_t>(number); return true;
        case kSeeInfrared: mob->sight.Set(SightFlag::kSeeInfraredVar, number != 0); return true;
            // clang-format on
        case kSight:
            // The flag for `see_infrared` from the case above shares this word, so only the part
            // that belongs to `sight` is cleared before the new bits go in.
            mob->sight = mob->sight.Without(SightFlag::kSightVar) | SightFlags::FromBits(static_cast<uint16_t>(number));
            return true;
        default: return false;
    }
}

void TypeCompleter::ApplyColor(Value value) {
    constexpr float kOpaque = 255;
    auto elements = PlainListElements(compile.database, value);
    // Unwraps lists that hold at most one element, level by level: list(list("red")) becomes
    // "red", and an empty list becomes null.
    while (elements && elements->size() <= 1) {
        value = elements->empty() ? kNullValue : elements->front();
        elements = PlainListElements(compile.database, value);
    }
    // A plain color and a matrix exclude each other, so setting one removes the other that an
    // ancestor may have left.
    if (!value.Is(ValueTag::kConstantExpression)) {
        SetColorMatrix(compile.database, type, std::nullopt);
        return hardVars.Set(kColor, value);
    }
    // Still a constant expression here. One that is not a plain list has no elements, and so ends
    // in the error below.
    std::optional<ColorMatrix> matrix = elements ? ColorMatrixFromElements(compile.database, *elements) : std::nullopt;
    if (!matrix) {
        compile.report.Error(&node, "bad color matrix");
        return;
    }
    hardVars.Take(kColor);
    // Alpha moves out of the hard vars and into the matrix: 51 gives a scale of 51 / 255 = 0.2,
    // unless the list covers alpha itself. This concerns an alpha applied before the color; one
    // that comes afterwards is kept as a hard var.
    const Value alpha = hardVars.Take(kAlpha);
    if (alpha.IsNumber() && !ColorMatrixCoversAlpha(elements->size()))
        matrix->AlphaScale() = alpha.AsNumber() / kOpaque;
    SetColorMatrix(compile.database, type, matrix);
}

void TypeCompleter::SetHardVar(KeyedValue setting) {
    // Only code can cancel the code that an ancestor has for the var.
    const bool wasBuilt = hardVars.Get(setting.key).Is(ValueTag::kConstantExpression);
    // If the parent builds list(1, 2) for the var and the type says 5, the parent's code would put
    // the list back in each new object, so the type's init code stores 5. The old value has to be
    // looked up before Set replaces it.
    if (wasBuilt && !isInherited && !setting.value.Is(ValueTag::kConstantExpression)) {
        body.EmitInit(compile, setting.key, setting.value);
    }
    hardVars.Set(setting.key, setting.value);
}

// The order counts. Built values add to the init code, which must be whole before it is finished,
// and the default looks may add a plane to the hard vars, which must happen before they are
// encoded.
void TypeCompleter::Finish() {
    EmitBuiltValues();
    GiveDefaultLooks();
    type.hardVars = MakeIdArrayFromList(compile.database, compile.report, hardVars.Encode());
    // The code can exist and yet be empty, and then the type gets no init proc of its own.
    if (body.initCode && body.initCode->code.Size() > 0) {
        body.initCode->Finish();
        type.initProc = compile.database.AddProc(body.initCode->record);
    }
    body.initCode.reset();
    if (IsPlaceable(node.cell.kind)) AddPlainPop();
    if (isPublic && node.cell.kind != ValueKind::kImageType && node.cell.kind != ValueKind::kClientType) {
        publics.Add(node);
    }
}

void TypeCompleter::EmitBuiltValues() {
    const auto keep = [&](StringId name, Value value) {
        compile.database.strings.MarkValueUsed(value);
        if (value.Is(ValueTag::kConstantExpression)) body.EmitInit(compile, name, value);
    };
    for (const KeyedValue var : hardVars.Entries()) {
        // ApplyValue has already emitted the code for these, and only for the type's own settings.
        if (!IsBuiltPerObject(var.key)) keep(var.key, var.value);
    }
    // Overrides are keyed by definition id, while the init code stores by name, so the name is
    // looked up first.
    for (const KeyedValue var : body.overrides) keep(compile.database.GetVarDefName(var.key), var.value);
}

void TypeCompleter::GiveDefaultLooks() {
    if (type.typeFlags.Has(TypeFlag::kImage)) {
        // Only a plane that is null gets the default; an explicit 0 stays. Images return here
        // without a default name or text.
        if (hardVars.Get(kPlane).IsNull()) hardVars.Set(kPlane, MakeNumberValue(kFloatPlane));
        return;
    }
    // A mob without a name takes its key, and only if that is missing too does the last part of
    // the path serve.
    if (type.name == kNoId && mob) type.name = mob->key;
    if (type.name == kNoId)
        type.name =
            EnterProcName(compile.database, compile.report, compile.lexer.GetSymbolName(node.symbol), Keep::kAlways);
    // Needs the final name, so it comes after the steps above. A type named "door" is shown as
    // "d".
    if (!hasText)
        type.text = EnterText(compile.database, compile.report,
                              FirstCharacter(compile.database.strings.Text(type.name)), Keep::kAlways);
}

void TypeCompleter::AddPlainPop() const {
    const MapPopId pop = compile.database.mapPops.Add({ConstantToValue(compile.report, node)});
    // The pop is added to the database in either case; only in update mode does the host hear of
    // it and of its icon.
    if (!compile.options.updateMode) return;
    if (type.icon != kNoId) host.NoteMapPopIcon(type.icon);
    host.NoteMapPop(pop);
}

}  // namespace

void GenerateTypeInitValues(const Generation& compile, std::span<TypeInitRecord> bodies, PublicSymbols& publics,
                            ZalkBuilder& host) {
    NodeTable<const TypeInitRecord*> bodiesByNode;
    for (const TypeInitRecord& body : bodies) {
        // A body without built-in settings has nothing to pass on, and is left out of the lineage
        // of its subtypes.
        if (body.builtinValues.empty()) continue;
        if (const TypeInitRecord** known = bodiesByNode.Find(*body.node)) {
            *known = &body;
        } else {
            bodiesByNode.Add(*body.node, &body);
        }
    }

    std::vector<const TypeInitRecord*> lineage;
    for (TypeInitRecord& body : bodies) {
        if (body.node == compile.tree.types.world) {
            for (const KeyedValue setting : body.builtinValues) ApplyWorldValue(compile, setting);
        }
        TypeRecord* type = compile.database.types.Get(TypeIdOfNode(compile, *body.node));
        // Also where `/world` leaves the loop, since it has settings in place of a type record.
        if (!type) continue;

        const SyntaxNode* parent = compile.tree.GetParentType(*body.node);
        if (parent && parent->cell.kind != ValueKind::kClientType) type->parent = TypeIdOfNode(compile, *parent);

        lineage.clear();
        // Collects from the type up to the root, nearest first.
        for (const SyntaxNode* node = body.node; node; node = compile.tree.GetParentType(*node)) {
            if (const TypeInitRecord* const* found = bodiesByNode.Find(*node)) lineage.push_back(*found);
        }
        TypeCompleter completer(compile, body, *type, publics, host);
        // Reversed, so the type's own body comes last. If `/obj/door` sets `density` to 1 and
        // `/obj/door/glass` sets it to 0, the lineage of the latter is glass, door; door is
        // applied first and the flag ends cleared.
        for (const TypeInitRecord* source : std::views::reverse(lineage)) completer.Apply(*source);
        completer.Finish();
    }
}

}  // namespace orvak::builder
