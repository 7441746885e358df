/*
 * Gives the builder shared checks on the arguments of calls and shared ways to enter texts and id
 * arrays into the database. The functions report their own errors, so a caller needs to look only
 * at the result: false, null or `kNoId`. A full table is reported without a node, as no single
 * place in the source is to blame.
 */
#include "builder/database/definition_ops.h"

#include <algorithm>
#include <string>

#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/syntax/syntax_node.h"
#include "utils/game_text/text_macros.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::builder {
namespace {

// `operator+` is such a name, but `operators` and `operator_x` are ordinary ones.
bool IsOperatorName(std::string_view name) {
    if (!ConsumePrefix(name, "operator")) return false;
    return !IsAsciiAlnum(CharAt(name, 0)) && CharAt(name, 0) != '_';
}

}  // namespace

bool CheckArgumentCount(Reporter& report, const SyntaxNode& call, size_t least, size_t most, EmptyArguments empty) {
    // Even when the number of arguments is right, an empty one is refused unless the caller allows
    // it. Allowed empty ones count towards the number found.
    if (empty == EmptyArguments::kRefused && std::ranges::any_of(call.children, &SyntaxNode::IsEmpty)) {
        report.Error(&call, "empty argument not allowed");
        return false;
    }
    const size_t found = call.children.size();
    if (found >= least && (most == kNoMaximum || found <= most)) return true;

    const char* plural = least == 1 ? "" : "s";
    if (least == most) {
        report.Error(&call, "expected %zu argument%s (found %zu)", least, plural, found);
    } else if (most != kNoMaximum) {
        report.Error(&call, "expected %zu to %zu arguments (found %zu)", least, most, found);
    } else {
        report.Error(&call, "expected %zu or more argument%s (found %zu)", least, plural, found);
    }
    return false;
}

// A place that is left empty and one past the end look the same to the caller: both give null.
SyntaxNode* GetArgument(const SyntaxNode& call, size_t index) {
    return index < call.children.size() && !call.children[index]->IsEmpty() ? call.children[index] : nullptr;
}

bool HasUnresolvedDescendant(const SyntaxNode& node) {
    if (node.flags.Has(NodeFlag::kSubtreeResolved)) return false;
    for (const SyntaxNode* child : node.children) {
        if (!child->IsResolved() || HasUnresolvedDescendant(*child)) return true;
    }
    // Remembered only once the whole subtree is resolved, so later calls return at once while
    // unresolved trees are searched again. The node's own state is not looked at.
    node.flags.Set(NodeFlag::kSubtreeResolved);
    return false;
}

void ReportTableFull(Reporter& report, const char* table) {
    report.Error(nullptr, "maximum number of %s exceeded", table);
}

IdArrayId MakeIdArray(WorldDatabase& database, Reporter& report, std::span<const uint32_t> ids) {
    // The length is checked before anything is added, so an array that is too long leaves the
    // table as it was.
    if (ids.size() > kMaxIdArrayLength) {
        ReportTableFull(report, "words in an internal array");
        return kNoId;
    }
    const IdArrayId id = database.idArrays.AddItems(ids);
    if (id == kNoId) ReportTableFull(report, "internal arrays");
    return id;
}

IdArrayId MakeIdArrayFromList(WorldDatabase& database, Reporter& report, std::span<const uint32_t> ids) {
    // An empty list needs no array, so `kNoId` is no error here, unlike the result of a failed
    // MakeIdArray.
    return ids.empty() ? kNoId : MakeIdArray(database, report, ids);
}

StringId EnterText(WorldDatabase& database, Reporter& report, std::string_view text, Keep keep) {
    const StringId id = database.strings.Add(text, keep);
    if (id == kNoId) report.Error(nullptr, "failed to add text string");
    return id;
}

StringId EnterTextLiteral(WorldDatabase& database, Reporter& report, const SyntaxNode* node, std::string_view source) {
    std::string text(source);
    // The macros are applied in place. After a mistake the text is still entered, so the caller
    // gets an id as well as the error.
    const std::string mistake = ApplyTextMacrosExpr(text);
    if (!mistake.empty()) report.Error(node, "%s", mistake.c_str());
    return EnterText(database, report, text);
}

StringId EnterProcName(WorldDatabase& database, Reporter& report, std::string_view name, Keep keep) {
    std::string shown(name);
    // `do_thing` is entered as `do thing`, while the name of an operator is kept as written.
    if (!IsOperatorName(name)) std::ranges::replace(shown, '_', ' ');
    return EnterText(database, report, shown, keep);
}

}  // namespace orvak::builder
