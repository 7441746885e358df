/*
 * Turns a filter expression such as `mob|obj` into a set of input types, and the set into one
 * literal node. Both entry points split the expression at `|`, look each alternative up by name
 * and unite the results; an empty set marks a name that is not in the table. InputTypeMask then
 * checks how the filter goes with a list and stores a number. ReturnTypeFromAs keeps a type path
 * of several parts, adding a leading slash if need be, and for names prefers a path over the
 * number.
 */
#include "builder/parser/input_filters.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "builder/diagnostics/diagnostics.h"
#include "world_format/values/input_type.h"

namespace orvak::builder {
namespace {

constexpr InputTypes kMovableTypes{InputType::kMob, InputType::kObj};

constexpr std::pair<Symbol, InputTypes> kInputTypeNames[] = {
    {Symbol::kMob, InputType::kMob},           {Symbol::kObj, InputType::kObj},
    {Symbol::kText, InputType::kText},         {Symbol::kNum, InputType::kNum},
    {Symbol::kFile, InputType::kFile},         {Symbol::kTurf, InputType::kTurf},
    {Symbol::kKey, InputType::kKey},           {Symbol::kNull, InputType::kNull},
    {Symbol::kArea, InputType::kArea},         {Symbol::kIcon, InputType::kIcon},
    {Symbol::kSound, InputType::kSound},       {Symbol::kMessage, InputType::kMessage},
    {Symbol::kAnything, InputType::kAnything}, {Symbol::kPassword, InputType::kPassword},
    {Symbol::kColor, InputType::kColor},       {Symbol::kCommandText, InputType::kCommandText},
    {Symbol::kList, InputType::kList},         {Symbol::kMovable, kMovableTypes},
    {Symbol::kAtom, kAtomInputTypes},
};

struct ReturnedType {
    InputTypes types;
    Symbol name;
};

// Searched by whole set, so `mob|obj` finds movable, while `mob|turf` equals no entry and stays a
// number.
constexpr ReturnedType kReturnedTypes[] = {
    {InputType::kTurf, Symbol::kTurf}, {InputType::kArea, Symbol::kArea}, {InputType::kMob, Symbol::kMob},
    {InputType::kObj, Symbol::kObj},   {kMovableTypes, Symbol::kMovable}, {kAtomInputTypes, Symbol::kAtom},
    {InputType::kList, Symbol::kList},
};

InputTypes TypesNamedBy(const ExprNode& node) {
    const auto* entry = std::ranges::find(kInputTypeNames, node.SingleName(), &std::pair<Symbol, InputTypes>::first);
    return entry == std::end(kInputTypeNames) ? InputTypes() : entry->second;
}

// Descends only through `|`, left to right, so a parenthesised group adds its alternatives in
// written order. Anything else, the filter itself included, counts as one alternative.
void CollectAlternatives(const ExprNode& node, std::vector<const ExprNode*>& alternatives) {
    if (!node.Is(Symbol::kBitOr)) return alternatives.push_back(&node);
    for (const ExprNode* child : node.children) CollectAlternatives(*child, alternatives);
}

std::vector<const ExprNode*> Alternatives(const ExprNode& filter) {
    std::vector<const ExprNode*> alternatives;
    CollectAlternatives(filter, alternatives);
    return alternatives;
}

bool ReportBadInputType(Reporter& report, const ExprNode& node) {
    if (!node.IsPlainPath()) return report.ErrorAt(node.position, "Bad input type");
    const std::string text = PathToText(report.Symbols(), node.path);
    if (node.path.size() == 1) return report.ErrorAt(node.position, "Bad input type: %s", text.c_str());
    return report.ErrorAt(node.position, "input type (%s) must be atomic (area, turf, obj, or mob).", text.c_str());
}

/// The list after `in` applies to the type next to it.
void CheckOrderBeforeList(Reporter& report, const ExprNode& filter, InputTypes earlier, InputTypes next) {
    // `earlier` unites the alternatives to the left of `next`: `anything|mob` warns when `mob` is
    // reached, `mob|anything` does not.
    if (earlier.Has(InputType::kAnything)) {
        report.WarningAt(filter.position, Warning::kFilterRightmost, "'anything' should be right-most");
    } else if (earlier.Has(kAtomInputTypes) && !next.Has(kAtomInputTypes | InputType::kAnything)) {
        report.WarningAt(filter.position, Warning::kFilterRightmost, "object type filter should be right-most");
    }
}

void CheckListUse(Reporter& report, const ExprNode& filter, InputTypes types, FilterUse use) {
    if (use == FilterUse::kWithList && !types.Has(kAtomInputTypes | InputType::kAnything)) {
        report.WarningAt(filter.position, Warning::kListWithoutFilter,
                         "it is recommended that you use an object filter or 'anything' when combining constant input "
                         "types with lists");
    } else if (use == FilterUse::kAlone && types.Has(InputType::kAnything)) {
        report.WarningAt(filter.position, Warning::kAnythingNoList, "'anything' has no meaning without a list");
    }
}

// Call this only after the names are read, since a filter without `|` is its own single
// alternative. The list bit is dropped, so `num|list` gives the same number as `num`.
void BecomeNumber(ExprNode& filter, InputTypes types) {
    filter.symbol = Symbol::kNone;
    filter.children.clear();
    filter.literal = LiteralKind::kNumber;
    filter.number = static_cast<float>(types.Without(InputType::kList).Bits());
}

/// A proc returns a text or a file, however a prompt would ask for it.
InputTypes FoldReturnTypes(InputTypes types) {
    if (types.Has(kTextInputTypes)) types = types.Without(kTextInputTypes) | InputType::kText;
    if (types.Has(kFileInputTypes)) types = types.Without(kFileInputTypes) | InputType::kFile;
    return types;
}

bool ConvertNamedReturnTypes(Reporter& report, ExprNode& filter) {
    InputTypes types;
    for (const ExprNode* alternative : Alternatives(filter)) {
        const InputTypes named = TypesNamedBy(*alternative);
        if (named.IsEmpty()) {
            return report.ErrorAt(filter.position,
                                  "return type (%s) must be a type path or atomic (num, text, atom, etc.)",
                                  PathToText(report.Symbols(), alternative->path).c_str());
        }
        types |= named;
    }
    // The number is set first and stays as the result when no path fits below.
    BecomeNumber(filter, FoldReturnTypes(types));

    // The lookup uses the types before folding and ignores null, so `mob|null` becomes `/mob`.
    // With `null` alone nothing is left to match, and the number stands.
    const auto* type = std::ranges::find(kReturnedTypes, types.Without(InputType::kNull), &ReturnedType::types);
    if (type == std::end(kReturnedTypes)) return true;
    filter.literal = LiteralKind::kPath;
    filter.path = {Symbol::kPathSlash, type->name};
    // Put in front of `/movable`, this gives `/atom/movable`.
    if (type->name == Symbol::kMovable) filter.path.insert(filter.path.begin(), {Symbol::kPathSlash, Symbol::kAtom});
    return true;
}

}  // namespace

bool InputTypeMask(Reporter& report, ExprNode& filter, FilterUse use) {
    InputTypes types;
    for (const ExprNode* alternative : Alternatives(filter)) {
        const InputTypes named = TypesNamedBy(*alternative);
        // Returning here leaves the filter as it was parsed.
        if (named.IsEmpty()) return ReportBadInputType(report, *alternative);
        // Must run before the union below, while `types` still holds only what stands to the left.
        if (use == FilterUse::kWithList) CheckOrderBeforeList(report, filter, types, named);
        types |= named;
    }
    CheckListUse(report, filter, types, use);
    BecomeNumber(filter, types);
    return true;
}

bool ReturnTypeFromAs(Reporter& report, ExprNode& filter) {
    // Slashes are elements of the path too: `mob` has one element and is looked up by name, `/mob`
    // has two and is kept as a path.
    const bool isTypePath = filter.IsPlainPath() && filter.path.size() > 1;
    if (!isTypePath && !ConvertNamedReturnTypes(report, filter)) return false;
    // `mob/player` becomes `/mob/player`.
    if (isTypePath && !IsPathOperator(filter.path[0])) filter.path.insert(filter.path.begin(), Symbol::kPathSlash);
    // Set last, because converting names resets the symbol to kNone.
    filter.symbol = Symbol::kReturnType;
    filter.isClause = true;
    return true;
}

}  // namespace orvak::builder
