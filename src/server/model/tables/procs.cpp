#include <memory>
#include <string_view>

#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

constexpr TableKind kProcTable{"procs", 128};

void AddProcToGroups(ProcGroups& groups, ProcId id) {
    const Proc* proc = GetProcRecord(id);
    if (!proc) return;
    groups.byName[proc->name].procs.push_back(id);

    const std::string_view path = StringText(proc->path);
    const std::string_view ending = path.substr(path.rfind('/') + 1);
    if (ending.find('_') == ending.npos) return;
    const StringId alias = InternPermanentString(ending);
    if (alias == proc->name) return;
    groups.byName.try_emplace(alias, ProcGroup{.isAlias = true}).first->second.procs.push_back(id);
}

uint32_t HashProc(const ProcRecord& record) {
    return static_cast<uint32_t>(ProcRecordHash{}(record));
}

ProcId FindIndexedProc(const ProcRecord& record) {
    return world.procIndex.Find(HashProc(record), [&](ProcId id) { return record == *world.procs[id]; });
}

/// Few worlds make procs at run time, so the index is built only when one does.
void IndexNewProcs() {
    for (ProcId& id = world.indexedProcCount; id < world.procs.size(); ++id) {
        const Proc* proc = GetProcRecord(id);
        if (proc && FindIndexedProc(*proc) == kNoId) world.procIndex.Insert(HashProc(*proc), id);
    }
}

}  // namespace

const ProcGroups& BuildTypeProcGroups(Type& type) {
    auto groups = std::make_unique<ProcGroups>();
    for (const Type* owner = &type; owner; owner = GetTypeRecord(owner->parent)) {
        for (const ProcId proc : IdArrayItems(owner->procs)) AddProcToGroups(*groups, proc);
    }
    groups->hasNew = groups->byName.contains(FixedName::kNew);
    groups->hasDel = groups->byName.contains(FixedName::kDel);
    type.procGroups = std::move(groups);
    return *type.procGroups;
}

ProcId FindTypeProc(TypeId type, StringId name, uint32_t level, ProcAliases aliases) {
    Type* record = GetTypeRecord(type);
    if (!record) return kNoId;
    const auto& groups = GetTypeProcGroups(*record).byName;
    const auto found = groups.find(name);
    if (found == groups.end()) return kNoId;
    const ProcGroup& group = found->second;
    if (group.isAlias && aliases == ProcAliases::kRefused) return kNoId;
    return level < group.procs.size() ? group.procs[level] : kNoId;
}

ProcId FindOrAddProcRecord(const ProcRecord& record) {
    IndexNewProcs();
    if (const ProcId known = FindIndexedProc(record); known != kNoId) return known;
    if (world.procs.size() >= kMaxTableSize) {
        ReportTableLimit(kProcTable);
        return kNoId;
    }

    if (world.procs.size() == kNoId) world.procs.push_back(std::make_unique<Proc>());
    world.procs.push_back(std::make_unique<Proc>(Proc{record}));
    for (const StringId text : {record.path, record.name, record.desc, record.category}) {
        if (world.strings.Find(text)) InternPermanentString(StringText(text));
    }
    return static_cast<ProcId>(world.procs.size() - 1);
}

void ResetProcProfiles() {
    for (const std::unique_ptr<Proc>& proc : world.procs) {
        if (proc) proc->profile = {};
    }
}

}  // namespace orvak::server
