/*
 * Stores script objects as maps of named variables, keeps definitions as a depth-limited tree, and
 * links registered objects into their kernel's list. Objects join that list through `Register` and
 * leave it through `Unregister`, which their destructor calls. Clearing a kernel walks the list
 * and empties each object; since emptying one can destroy others, the walk and `Unregister` share
 * the kernel's cursor. Member reads and writes pass through virtual hooks, so a subclass can
 * change how a value is read or stored.
 */
#include "script/kernel/script_object.h"

namespace orvak {
namespace {

/// The tree of definitions grows no deeper.
constexpr uint32_t kMaxTreeDepth = 256;

}  // namespace

QXSObjectData::QXSObjectData(QXSKernelData* owner) {
    if (owner) owner->Register(*this);
}

QXSObjectData::~QXSObjectData() {
    if (kernel) kernel->Unregister(*this);
}

QXSValue QXSObjectData::Clone() const {
    QXSValue copy = NewObject();
    if (auto* object = copy.As<QXSObjectData>()) object->CopyFrom(*this);
    return copy;
}

void QXSObjectData::Clear() {
    // The variables may hold the last reference to this object, so this one keeps it alive until
    // the clearing is done.
    const QXSValue hold(this);
    isCleared = true;
    ClearVariables();
}

void QXSObjectData::ClearVariables() {
    // Values that go may reach back to this object.
    Variables old = std::move(variables);
    // A moved-from map has no guaranteed contents, so it is emptied explicitly.
    variables.clear();
}

QXSValue QXSObjectData::GetMember(std::string_view name, bool* found) const {
    const auto variable = variables.find(name);
    if (found) *found = variable != variables.end();
    return variable != variables.end() ? GetVariableValue(variable->second) : QXSValue();
}

QXSValue QXSObjectData::NewObject() const {
    return QXSValue(new QXSObjectData(kernel));
}

void QXSObjectData::CopyFrom(const QXSValueData& other) {
    const auto* object = dynamic_cast<const QXSObjectData*>(&other);
    if (!object || object == this) return;
    Variables copies = object->variables;
    // The old variables end up in `copies` and are destroyed on return, when the new ones are
    // already in place.
    std::swap(variables, copies);
}

void QXSObjectData::DropClearedRefs() {
    const QXSValue hold(this);
    for (auto& [name, variable] : variables) {
        if (variable.value.TypeOf() == ScriptType::kObject && variable.value.IsNull()) variable.value.Reset();
    }
}

QXSVariable* QXSObjectData::FindVariable(std::string_view name) {
    const auto variable = variables.find(name);
    return variable != variables.end() ? &variable->second : nullptr;
}

void QXSObjectData::SetMember(std::string_view name, const QXSValue& value) {
    QXSVariable* variable = FindVariable(name);
    if (!variable) variable = &variables.emplace(std::string(name), QXSVariable()).first->second;
    SetVariableValue(*variable, value);
}

QXSCodeTree* QXSCodeTree::FindChild(std::string_view childName) const {
    const auto child = byName.find(childName);
    return child != byName.end() ? child->second : nullptr;
}

QXSCodeTree* QXSCodeTree::AddChild(std::string_view childName) {
    if (QXSCodeTree* found = FindChild(childName)) return found;
    if (depth >= kMaxTreeDepth) return nullptr;
    // Each node sits behind its own pointer, so the addresses in `byName` stay valid when
    // `children` reallocates.
    QXSCodeTree* child = children.emplace_back(std::make_unique<QXSCodeTree>(std::string(childName), depth + 1)).get();
    byName.emplace(child->name, child);
    return child;
}

QXSCodeTree* QXSCodeTree::FindPath(const QXSValue& path, bool create) {
    QXSCodeTree* node = this;
    for (const auto* link = path.As<QXSPathData>(); link && node; link = link->Next()) {
        node = create ? node->AddChild(link->Name()) : node->FindChild(link->Name());
    }
    return node;
}

QXSKernelData::QXSKernelData() {
    head.next = &tail;
    tail.previous = &head;
}

// `prototypes` is destroyed after `head` and `tail`, so its objects must have lost their kernel by
// then, or their destructors would touch a dead list.
QXSKernelData::~QXSKernelData() {
    Clear();
    DropClearedRefs();
    // Objects that outlive their kernel go on without one.
    while (head.next != &tail) Unregister(*head.next);
}

template <typename Visit>
void QXSKernelData::ForEachRegistered(Visit visit) {
    QXSObjectData* outer = cursor;
    for (cursor = head.next; cursor != &tail; cursor = cursor->next) visit(*cursor);
    cursor = outer;
}

void QXSKernelData::Clear() {
    const QXSValue hold(IsBeingDestroyed() ? nullptr : this);
    // Unlike the base `Clear`, this leaves `isCleared` unset, so the kernel itself does not turn
    // null.
    ClearVariables();
    ForEachRegistered([](QXSObjectData& object) { object.Clear(); });
}

void QXSKernelData::DropClearedRefs() {
    ForEachRegistered([](QXSObjectData& object) { object.DropClearedRefs(); });
}

void QXSKernelData::Register(QXSObjectData& object) {
    if (object.kernel) object.kernel->Unregister(object);
    object.kernel = this;
    object.previous = &head;
    object.next = head.next;
    head.next->previous = &object;
    head.next = &object;
}

void QXSKernelData::Unregister(QXSObjectData& object) {
    if (object.kernel != this) return;
    // Stepping back keeps the walk on a linked object: with A, B, C in the list, if B goes during
    // its own visit, the cursor returns to A and the loop moves on to C.
    if (cursor == &object) cursor = object.previous;
    object.previous->next = object.next;
    object.next->previous = object.previous;
    object.kernel = nullptr;
    object.previous = object.next = nullptr;
}

size_t QXSKernelData::RegisteredCount() const {
    size_t count = 0;
    for (const QXSObjectData* object = head.next; object != &tail; object = object->next) ++count;
    return count;
}

}  // namespace orvak
