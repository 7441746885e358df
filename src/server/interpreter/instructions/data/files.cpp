// Files on disk and their digests, databases, and commands of the host.

#include "server/builtins/database_builtin.h"
#include "server/builtins/files/file_builtins.h"
#include "server/builtins/files/shell.h"
#include "server/interpreter/operation.h"
#include "server/players/output/text_files.h"

namespace orvak::server {
namespace {

void IsFileValue(Operation& op) {
    op.ReturnTruth(op[0].Is(ValueTag::kResource) || op[0].Is(ValueTag::kFile));
}

void Text2File(Operation& op) {
    const bool namesFile = (op[1].IsString() || op[1].Is(ValueTag::kFile)) && !StringText(op[1].datum).empty();
    op.ReturnTruth(namesFile && AppendTextToFile(op.Text(0), op[1].datum, LineEnd::kNone));
}

void Copy(Operation& op) {
    op.ReturnTruth(CopyFile(op[0], op[1]));
}

void Delete(Operation& op) {
    op.ReturnTruth(DeleteFile(op[0]));
}

void Time(Operation& op) {
    op.Return(FileTime(op[0], ValueIsTrue(op[1]) ? FileTimeKind::kCreated : FileTimeKind::kModified));
}

void Database(Operation& op) {
    op.Return(DatabaseQueryBuiltin(op[0], static_cast<DatabaseOperation>(FloatToU8Clamped(op.Number(1))), op[2]));
}

void Shell(Operation& op) {
    RunShell(op.Text(0));
}

constexpr HandlerRow kRows[] = {
    {Opcode::kIsFile, IsFileValue},
    {Opcode::kFile2Text, OfValue<FileToText>},
    {Opcode::kText2File, Text2File},
    {Opcode::kFCopy, Copy},
    {Opcode::kFCopyRsc, OfValue<ResourceFromValue>},
    {Opcode::kFDel, Delete},
    {Opcode::kFExists, OfValue<FileExists>},
    {Opcode::kFList, OfValue<FileList>},
    {Opcode::kFTime, Time},
    {Opcode::kMd5, OfValue<Md5OfValue>},
    {Opcode::kSha1, OfValue<Sha1OfValue>},
    {Opcode::kDatabase, Database},
    {Opcode::kShell, Shell},
};

}  // namespace

HandlerRows FileInstructions() {
    return kRows;
}

}  // namespace orvak::server
