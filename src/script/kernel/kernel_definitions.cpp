// The types that a kernel's definitions describe, and the text that the definitions print as.

#include "script/kernel/script_object.h"
#include "script/kernel/script_proc.h"

namespace orvak {
namespace {

/// Parents named through "parent_path" are followed no further than this, which also ends a circle of them.
constexpr uint32_t kMaxParentDepth = 64;

constexpr std::string_view kVarNode = "var";
constexpr std::string_view kParentPathNode = "parent_path";

std::vector<std::string> PathKey(const QXSValue& path) {
    std::vector<std::string> key;
    for (const auto* link = path.As<QXSPathData>(); link; link = link->Next()) key.push_back(link->Name());
    return key;
}

/// The definitions below a "var" node, leaves as variables and inner nodes gone into.
void CopyVarDefinitions(const QXSCodeTree& node, QXSObjectData& object) {
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        const QXSCodeTree& child = *node.ChildAt(i);
        if (child.ChildCount() == 0) {
            object.SetMember(child.Name(), child.value);
        } else {
            CopyVarDefinitions(child, object);
        }
    }
}

void AppendTabs(std::string& out, uint32_t count) {
    out.append(count, '\t');
}

/// A proc's source after the name: its lines after the first indented to the node's depth.
void PrintBodySource(std::string& out, std::string_view source, uint32_t depth) {
    for (size_t start = 0;;) {
        const size_t end = source.find('\n', start);
        if (start > 0) AppendTabs(out, depth);
        out += source.substr(start, end - start);
        if (end == std::string_view::npos) return;
        out += '\n';
        start = end + 1;
    }
}

void ExportNode(std::string& out, const QXSCodeTree& node, uint32_t depth) {
    if (depth >= 2) AppendTabs(out, depth - 1);
    PrintIdentifier(out, node.Name());
    if (!node.value.IsNull()) {
        const auto* proc = node.value.As<QXSProcData>();
        if (proc && !proc->KeepsResult()) {
            PrintBodySource(out, proc->Source().CStr(), depth);
        } else {
            out += " = ";
            node.value.Print(out, depth);
        }
    }
    out += '\n';
    for (const auto& [name, child] : node.ChildrenByName()) ExportNode(out, *child, depth + 1);
}

}  // namespace

QXSValue QXSKernelData::ParentPath(const QXSValue& path) const {
    const QXSCodeTree* node = definitions.FindPath(path);
    const QXSCodeTree* parentNode = node ? node->FindChild(kParentPathNode) : nullptr;
    if (!parentNode || parentNode->value.TypeOf() != ScriptType::kPath) return QXSValue();
    const QXSValue& parent = parentNode->value;
    if (QXSPathData::ComparePaths(parent, path) == 0) return QXSValue();
    if (!definitions.FindPath(parent)) return QXSValue();
    return parent;
}

QXSKernelData::Prototype& QXSKernelData::GetPrototype(const QXSValue& path, uint32_t depth) {
    std::vector<std::string> key = PathKey(path);
    if (const auto found = prototypes.find(key); found != prototypes.end()) return found->second;

    if (depth < kMaxParentDepth) {
        if (const QXSValue parent = ParentPath(path); !parent.IsEmpty()) GetPrototype(parent, depth + 1);
        // The parent's own chain may have made this one meanwhile.
        if (const auto found = prototypes.find(key); found != prototypes.end()) return found->second;
    }

    QXSValue object(new QXSObjectData());
    const QXSCodeTree* node = definitions.FindPath(path, false);
    if (const QXSCodeTree* vars = node ? node->FindChild(kVarNode) : nullptr) {
        CopyVarDefinitions(*vars, *object.As<QXSObjectData>());
    }
    return prototypes.emplace(std::move(key), Prototype{path, std::move(object)}).first->second;
}

QXSValue QXSKernelData::NewObject(const QXSValue& path) {
    const Prototype& prototype = GetPrototype(path, 0);
    const auto* object = prototype.object.As<QXSObjectData>();
    return object ? object->Clone() : QXSValue();
}

QXSValue QXSKernelData::ExportText() const {
    std::string out;
    ExportNode(out, definitions, 0);
    return QXSValue::String(out);
}

}  // namespace orvak
