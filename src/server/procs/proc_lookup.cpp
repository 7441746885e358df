#include "server/procs/proc_lookup.h"

#include <algorithm>
#include <array>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/procs/upward_calls.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

struct OperatorName {
    Opcode opcode;
    std::string_view text;
};

// clang-format off
constexpr OperatorName kOperatorNames[] = {
    {Opcode::kFormat, "\"\""},   {Opcode::kOutput, "<<"},     {Opcode::kInput, ">>"},       {Opcode::kTurn, "_turn"},
    {Opcode::kLt, "<"},          {Opcode::kGt, ">"},          {Opcode::kLe, "<="},          {Opcode::kGe, ">="},
    {Opcode::kEquiv, "~="},      {Opcode::kNotEquiv, "~!"},   {Opcode::kListGet, "[]"},     {Opcode::kListSet, "[]="},
    {Opcode::kNeg, "-"},         {Opcode::kBitNot, "~"},      {Opcode::kPreInc, "++"},      {Opcode::kPreDec, "--"},
    {Opcode::kPow, "**"},        {Opcode::kColonAssign, ":="},
    {Opcode::kAdd, "+"},         {Opcode::kAddAssign, "+="},  {Opcode::kSub, "-"},          {Opcode::kSubAssign, "-="},
    {Opcode::kMul, "*"},         {Opcode::kMulAssign, "*="},  {Opcode::kDiv, "/"},          {Opcode::kDivAssign, "/="},
    {Opcode::kMod, "%"},         {Opcode::kModAssign, "%="},  {Opcode::kFMod, "%%"},        {Opcode::kFModAssign, "%%="},
    {Opcode::kBitAnd, "&"},      {Opcode::kAndAssign, "&="},  {Opcode::kBitOr, "|"},        {Opcode::kOrAssign, "|="},
    {Opcode::kBitXor, "^"},      {Opcode::kXorAssign, "^="},
    {Opcode::kShl, "<<"},        {Opcode::kShlAssign, "<<="}, {Opcode::kShr, ">>"},         {Opcode::kShrAssign, ">>="},
};
// clang-format on

struct OperatorNameIds : WorldExtension {
    std::array<std::optional<StringId>, kOpcodeCount> byOpcode;
};

/// A search through lists of procs for the one that has `level` others of its name before it.
class ProcSearch {
public:
    ProcSearch(StringId name, uint32_t level, NameMatch match) : name(name), level(level), match(match) {}

    ProcId In(IdArrayId procs) {
        const auto hasName = [&](const Proc& proc) { return proc.name == name; };
        const uint32_t levelBefore = level;
        const ProcId named = Find(procs, hasName);
        if (named != kNoId || match == NameMatch::kExact) return named;

        level = levelBefore;
        return Find(procs, [&](const Proc& proc) {
            const std::string_view path = StringText(proc.path);
            return hasName(proc) || EqualsNoCase(path.substr(path.rfind('/') + 1), StringText(name));
        });
    }

    /// In that list of the type and then of each ancestor.
    ProcId InTypes(TypeId type, IdArrayId TypeRecord::*procs) {
        for (const Type* record = GetTypeRecord(type); record; record = GetTypeRecord(record->parent)) {
            if (const ProcId found = In(record->*procs); found != kNoId) return found;
        }
        return kNoId;
    }

private:
    ProcId Find(IdArrayId procs, auto matches) {
        for (const ProcId id : IdArrayItems(procs)) {
            const Proc* proc = GetProcRecord(id);
            if (proc && matches(*proc) && level-- == 0) return id;
        }
        return kNoId;
    }

    StringId name;
    uint32_t level;
    NameMatch match;
};

ProcId FindProcOnType(TypeId type, CallFlags flags, StringId name, uint32_t level, NameMatch match) {
    ProcId found = kNoId;
    if (flags.Has(CallFlag::kVerbs)) found = ProcSearch(name, level, match).InTypes(type, &TypeRecord::verbs);
    if (found != kNoId || !flags.Has(CallFlag::kProcs)) return found;

    if (match == NameMatch::kExact) return FindTypeProc(type, name, level, ProcAliases::kRefused);
    found = FindTypeProc(type, name, level, ProcAliases::kAllowed);
    return found != kNoId ? found : ProcSearch(name, level, match).InTypes(type, &TypeRecord::procs);
}

/// A type's table knows a proc by the end of its path too, so nothing need be searched.
ProcId FindOperator(Value object, Opcode opcode) {
    const StringId name = OperatorProcName(opcode);
    if (object.Is(ValueTag::kWorld)) return FindProcByName(CallFlag::kProcs, name, 0, object);
    return FindTypeProc(GetValueTypeId(object), name);
}

}  // namespace

bool HasMethods(Value value) {
    return CanHaveProcs(value) || IsListTag(value.tag) || value.Is(ValueTag::kRefRecord) ||
           value.Is(ValueTag::kSavefile);
}

ProcId FindProcByName(CallFlags flags, StringId name, uint32_t level, Value object, NameMatch match) {
    if (object.Is(ValueTag::kPointer) && flags.Has(CallFlag::kFollowPointers)) {
        return FindProcByName(flags.Without(CallFlag::kFollowPointers), name, level, ReadPointer(object).Get(), match);
    }
    if (!CanHaveProcs(object) || name == kNoId) return kNoId;
    if (object.Is(ValueTag::kWorld)) {
        const bool looks = object == kWorldValue && flags.Has(CallFlag::kProcs);
        return looks ? ProcSearch(name, level, match).In(world.settings.procs) : kNoId;
    }
    if (flags.Has(CallFlag::kVerbs) && (IsAtomTag(object.tag) || object.Is(ValueTag::kClient))) {
        const ProcId verb = ProcSearch(name, level, match).In(OwnVerbs(object));
        if (verb != kNoId || !flags.Has(CallFlag::kProcs)) return verb;
    }
    return FindProcOnType(GetValueTypeId(object), flags, name, level, match);
}

IdArrayId OwnVerbs(Value object) {
    const ClientRecord* client = world.clients.Find(IdIfType(object, ValueTag::kClient));
    const PooledAppearance* appearance = client ? GetAppearance(client->appearance) : GetValueAppearance(object);
    return appearance ? appearance->verbs : kNoId;
}

StringId NameOfProc(ProcId proc) {
    const Proc* record = GetProcRecord(proc);
    return record ? record->name : kNoId;
}

std::string_view OperatorText(Opcode opcode) {
    const auto found = std::ranges::find(kOperatorNames, opcode, &OperatorName::opcode);
    return found == std::end(kOperatorNames) ? std::string_view() : found->text;
}

StringId OperatorProcName(Opcode opcode) {
    std::optional<StringId>& name = world.extensions.Get<OperatorNameIds>().byOpcode[ToUnderlying(opcode)];
    if (!name) name = InternPermanentString(StrCat("operator", OperatorText(opcode)));
    return *name;
}

OperatorProc FindOperatorProc(Value object, Opcode opcode, std::optional<Opcode> fallback) {
    if (!CanHaveProcs(object)) return {};
    const ProcId proc = FindOperator(object, opcode);
    if (proc != kNoId || !fallback) return {proc};
    return {FindOperator(object, *fallback), true};
}

}  // namespace orvak::server
