#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/kernel/script_value.h"

namespace orvak {

class QXSKernelData;

struct QXSVariable {
    QXSValue value;
    uint32_t flags = 0;
};

/// An object of the script language: named variables, in the order of their names. While it is registered in its
/// kernel, clearing the kernel clears it too, which breaks the cycles that objects may form.
class QXSObjectData : public QXSValueData {
public:
    using Variables = std::map<std::string, QXSVariable, std::less<>>;

    QXSObjectData() = default;
    explicit QXSObjectData(QXSKernelData* kernel);
    ~QXSObjectData() override;

    /// `NewObject`, then `CopyFrom` this object.
    QXSValue Clone() const override;
    bool IsNullValue() const override { return isCleared; }
    ScriptType TypeCode() const override { return ScriptType::kObject; }
    /// Empties the object for good: it counts as null from now on.
    void Clear() override;
    void Print(std::string&, uint32_t) const override {}
    bool Equals(const QXSValueData& other) const override { return this == &other; }
    QXSValue GetMember(std::string_view name, bool* found) const override;

    /// A new empty object, registered in this object's kernel if it has one.
    virtual QXSValue NewObject() const;
    /// Takes the other's variables, when it is an object.
    virtual void CopyFrom(const QXSValueData& other);
    /// Empties every variable that holds a cleared object.
    virtual void DropClearedRefs();
    virtual void SetVariableValue(QXSVariable& variable, const QXSValue& value) { variable.value = value; }
    virtual QXSValue GetVariableValue(const QXSVariable& variable) const { return variable.value; }
    virtual QXSVariable* FindVariable(std::string_view name);

    /// Adds the variable if it is new.
    void SetMember(std::string_view name, const QXSValue& value);
    const Variables& GetVariables() const { return variables; }

    QXSKernelData* GetKernel() const { return kernel; }

protected:
    void ClearVariables();

private:
    friend class QXSKernelData;

    Variables variables;
    bool isCleared = false;
    QXSKernelData* kernel = nullptr;
    QXSObjectData* previous = nullptr;
    QXSObjectData* next = nullptr;
};

/// One node of a kernel's definitions: a name, a value and the children, which are kept both in the order they came
/// and in the order of their names.
class QXSCodeTree {
public:
    QXSCodeTree() = default;
    QXSCodeTree(std::string name, uint32_t depth) : name(std::move(name)), depth(depth) {}

    const std::string& Name() const { return name; }

    QXSCodeTree* FindChild(std::string_view childName) const;
    /// The child of that name, added if it is new; null where the tree would grow too deep.
    QXSCodeTree* AddChild(std::string_view childName);
    /// In the order they came; null past the end.
    QXSCodeTree* ChildAt(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }
    size_t ChildCount() const { return children.size(); }
    const std::map<std::string, QXSCodeTree*, std::less<>>& ChildrenByName() const { return byName; }

    /// Follows the names of the path's components from this node; an empty path, or no path, gives this node. Missing
    /// nodes are made when `create` is set, else the result is null.
    QXSCodeTree* FindPath(const QXSValue& path, bool create);
    const QXSCodeTree* FindPath(const QXSValue& path) const {
        return const_cast<QXSCodeTree*>(this)->FindPath(path, false);
    }

    QXSValue value;

private:
    std::string name;
    uint32_t depth = 0;
    std::vector<std::unique_ptr<QXSCodeTree>> children;
    std::map<std::string, QXSCodeTree*, std::less<>> byName;
};

/// Asked before a script text reads a file through `#include` or `fexists`. Without one, texts see no files.
using ScriptFileCheck = std::function<bool(const std::string& path)>;

/// A world's instance of the script language: its own variables, the tree of definitions that texts load into it, the
/// prototypes of the types defined there, and the objects that are registered in it. It does not own those objects;
/// each one leaves the list when it is destroyed.
class QXSKernelData : public QXSObjectData {
public:
    QXSKernelData();
    ~QXSKernelData() override;

    /// Clears its own variables and every registered object.
    void Clear() override;
    void DropClearedRefs() override;

    void Register(QXSObjectData& object);
    void Unregister(QXSObjectData& object);

    QXSCodeTree& Definitions() { return definitions; }

    using QXSObjectData::NewObject;

    /// A new object of the type at this path, with copies of the variables that its definition gives; empty when
    /// there is none.
    QXSValue NewObject(const QXSValue& path);

    /// The definitions as text, as a string value.
    QXSValue ExportText() const;

    void SetFileCheck(ScriptFileCheck check) { fileCheck = std::move(check); }
    bool MayReadFile(const std::string& path) const { return fileCheck && fileCheck(path); }

    size_t RegisteredCount() const;

private:
    struct Prototype {
        QXSValue path;
        QXSValue object;
    };

    using Prototypes = std::map<std::vector<std::string>, Prototype>;

    Prototype& GetPrototype(const QXSValue& path, uint32_t depth);
    QXSValue ParentPath(const QXSValue& path) const;
    template <typename Visit>
    void ForEachRegistered(Visit visit);

    QXSCodeTree definitions;
    Prototypes prototypes;
    QXSObjectData head;
    QXSObjectData tail;
    QXSObjectData* cursor = nullptr;  ///< The object of the walk under way.
    ScriptFileCheck fileCheck;
};

}  // namespace orvak
