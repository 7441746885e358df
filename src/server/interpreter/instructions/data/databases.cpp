// The older database procs, over connections to SQL servers.

#include "server/interpreter/object_creation.h"
#include "server/interpreter/operation.h"
#include "server/model/tables/lists.h"
#include "server/storage/legacy_database.h"
#include "world_format/values/value_tag.h"

namespace orvak::server {
namespace {

// The database function is a template argument, so each use becomes a plain function that fits in
// a handler row. The two templates below do the same for one and two arguments.
template <OwnedValue (*kProc)()>
void Make(Operation& op) {
    op.Return(kProc());
}

template <OwnedValue (*kProc)(Value)>
void OnOne(Operation& op) {
    op.Return(kProc(op[0]));
}

template <OwnedValue (*kProc)(Value, Value)>
void OnTwo(Operation& op) {
    op.Return(kProc(op[0], op[1]));
}

void Connect(Operation& op) {
    op.Return(DbProcConnect(op[0], op[1], op[2], op[3], op[4], op[5]));
}

/// The fifth argument is for the script library's own use.
void Execute(Operation& op) {
    op.Return(DbProcExecute(op[0], op[1], op[2], op[3]));
}

void NextRow(Operation& op) {
    op.Return(DbProcNextRow(op[0], op[1], op[2]));
}

// An object can be made from a type path or from text; `Columns` gives up on anything else before
// it allocates a list.
bool IsTypeValue(Value type) {
    return IsTypePathTag(type.tag) || type.IsString();
}

/// The new object that describes a column, made with its name, table, index, type, flags, length and longest length.
OwnedValue DescribeColumn(Value type, const DbField& field, uint32_t index) {
    ValueArray args;
    args.Push(InternStringValue(field.name));
    args.Push(InternStringValue(field.table));
    for (const double number :
         {static_cast<double>(index), static_cast<double>(field.type), static_cast<double>(field.flags),
          static_cast<double>(field.length), static_cast<double>(field.maxLength)}) {
        // Script numbers are floats, so whole numbers above 16777216 may be rounded.
        args.Push(MakeNumberValue(static_cast<float>(number)));
    }
    // Keeps the argument values alive while the new object is made, which may run script code.
    const RootedSpan rooted(args);
    return NewObject(type, {args.begin(), args.end()});
}

/// A list of the columns' names, each associated with a new object of the given type.
void Columns(Operation& op) {
    const std::optional<std::vector<std::optional<DbField>>> fields = DbQueryFields(op[0]);
    // Without fields or a usable type, the handler ends before setting a result.
    if (!fields || !IsTypeValue(op[1])) return;
    // The list gets its full length at once, so each name can go to its column's own index. It is
    // rooted because the loop makes objects while it is held.
    const RootedValue columns(OwnedValue::Adopt(MakeRefValue(AllocListId(fields->size()), ValueTag::kList)));
    const CallingOut calling(op.frame);
    for (uint32_t index = 0; index < fields->size(); ++index) {
        // A missing column is passed over without moving the others: if the second of three is
        // missing, only entries 0 and 2 are filled.
        if (!(*fields)[index]) continue;
        const OwnedValue name(InternStringValue((*fields)[index]->name));
        const OwnedValue description = DescribeColumn(op[1], *(*fields)[index], index);
        // Looked up afresh on each pass and only after the object is made, since the script code
        // run by that may delete or shorten the list. In either case the loop ends.
        ListRecord* list = GetList(columns.Get());
        if (!list || index >= list->length) break;
        ValueAssign(list->items[index], name.Get());
        SetListAssociation(*list, name.Get(), description.Get());
    }
    op.Return(columns.Get());
}

// `CollectHandlers` copies these rows into the table by opcode, so their order here does not
// matter.
constexpr HandlerRow kRows[] = {
    {Opcode::kDbNewConnection, Make<DbProcNewCon>},
    {Opcode::kDbNewQuery, Make<DbProcNewQuery>},
    {Opcode::kDbConnect, Connect},
    {Opcode::kDbExecute, Execute},
    {Opcode::kDbNextRow, NextRow},
    {Opcode::kDbErrorMsg, OnOne<DbProcErrorMsg>},
    {Opcode::kDbClose, OnOne<DbProcClose>},
    {Opcode::kDbIsConnected, OnOne<DbProcIsConnected>},
    {Opcode::kDbRowsAffected, OnOne<DbProcRowsAffected>},
    {Opcode::kDbRowCount, OnOne<DbProcRowCount>},
    {Opcode::kDbQuote, OnTwo<DbProcQuote>},
    {Opcode::kDbColumns, Columns},
};

}  // namespace

HandlerRows DatabaseInstructions() {
    return kRows;
}

}  // namespace orvak::server
