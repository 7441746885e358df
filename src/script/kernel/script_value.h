#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "utils/game_text/grammar.h"

// The values of the script language that worlds embed: reference-counted data held through handles. Everything here
// belongs to one thread; the counts are plain.

namespace orvak {

class QXSValue;

/// What `QXSValue::TypeOf` tells.
enum class ScriptType : uint8_t {
    kNull = 0,  ///< An empty handle.
    kNumber = 1,
    kString = 2,
    kPath = 3,
    kObject = 4,
    kExpression = 5,  ///< Only while code is being compiled.
};

/// The base of every value of the script language. It is destroyed when the last handle lets it go.
class QXSValueData {
public:
    QXSValueData() = default;
    QXSValueData(const QXSValueData&) = delete;
    QXSValueData& operator=(const QXSValueData&) = delete;
    virtual ~QXSValueData() = default;

    void AddRef() { ++refCount; }
    /// Destroys the data at the last reference, unless it is being destroyed already.
    void Release();
    uint32_t RefCount() const { return refCount; }
    bool IsShared() const { return refCount > 1; }

    /// A new copy that nothing else holds; empty for data that cannot be copied.
    virtual QXSValue Clone() const = 0;
    virtual bool IsNullValue() const { return false; }
    virtual bool IsFalse() const { return false; }
    virtual ScriptType TypeCode() const = 0;
    virtual void Clear() = 0;
    virtual double ToNumber() const { return 0; }
    /// A string, or an empty handle.
    virtual QXSValue ToString() const;
    /// The text of a string; null for anything else, and for a string with no text.
    virtual const std::string* Text() const { return nullptr; }
    virtual uint32_t Length() const { return 0; }
    /// Appends the value as the definition text writes it.
    virtual void Print(std::string& out, uint32_t depth) const = 0;

    // In place, on data that no one else holds.
    virtual void AddAssign(const QXSValueData&) {}
    virtual void AppendRaw(std::string_view) {}
    virtual void SubAssign(const QXSValueData&) {}
    virtual void MulAssign(const QXSValueData&) {}
    virtual void DivAssign(const QXSValueData&) {}
    virtual void Negate() {}

    /// `other` is of the same type.
    virtual bool Equals(const QXSValueData& other) const = 0;
    virtual Gender GetGender() const { return Gender::kNeuter; }
    /// An empty handle, and `found` false, when there is no such member.
    virtual QXSValue GetMember(std::string_view name, bool* found) const;

protected:
    bool IsBeingDestroyed() const { return isBeingDestroyed; }

private:
    uint32_t refCount = 0;
    bool isBeingDestroyed = false;
};

/// Holds one reference to value data, or nothing (null).
class QXSValue {
public:
    QXSValue() = default;
    explicit QXSValue(QXSValueData* data);
    QXSValue(const QXSValue& other) : QXSValue(other.data) {}
    QXSValue(QXSValue&& other) noexcept : data(std::exchange(other.data, nullptr)) {}
    QXSValue& operator=(const QXSValue& other) { return *this = other.data; }
    QXSValue& operator=(QXSValue&& other) noexcept;
    /// Takes the new reference before it lets the old one go.
    QXSValue& operator=(QXSValueData* newData);
    ~QXSValue();

    static QXSValue Number(double number);
    static QXSValue String(std::string_view text);
    /// A string with no text, which counts as null.
    static QXSValue NullString();

    QXSValueData* Data() const { return data; }
    template <typename Data>
    Data* As() const {
        return dynamic_cast<Data*>(data);
    }
    bool IsEmpty() const { return data == nullptr; }
    void Reset() { *this = nullptr; }

    ScriptType TypeOf() const { return data ? data->TypeCode() : ScriptType::kNull; }
    /// Empty, a string with no text, or a cleared object.
    bool IsNull() const { return !data || data->IsNullValue(); }
    bool IsFalse() const { return IsNull() || data->IsFalse(); }
    double ToNumber() const { return data ? data->ToNumber() : 0; }
    QXSValue ToString() const;
    /// The text of a string; empty for anything else.
    std::string_view CStr() const;
    Gender GetGender() const { return Gender::kNeuter; }

    bool Equals(const QXSValue& other) const;
    QXSValue GetMember(std::string_view name, bool* found = nullptr) const;

    // Arithmetic. A value is never changed while it is shared: the result is a copy where it must be.
    static QXSValue Add(const QXSValue& a, const QXSValue& b);
    static QXSValue Subtract(const QXSValue& a, const QXSValue& b);
    static QXSValue Multiply(const QXSValue& a, const QXSValue& b);
    static QXSValue Divide(const QXSValue& a, const QXSValue& b);
    static QXSValue Negated(const QXSValue& a);
    /// Adds to this value in place: builds texts and paths.
    void Append(const QXSValue& other);

    /// "null" for an empty handle.
    void Print(std::string& out, uint32_t depth) const;
    std::string Printed(uint32_t depth = 0) const;

    /// Byte by byte, an empty handle or a value that is no string counting as "".
    static int CompareNames(const QXSValue& a, const QXSValue& b);

private:
    /// Takes a copy of its own first, where the data is shared.
    void CloneIfShared();
    /// Applies the operation to `a`, unshared first, with a `b` that is not null.
    static QXSValue Combined(QXSValue a, void (QXSValueData::*combine)(const QXSValueData&), const QXSValue& b);

    QXSValueData* data = nullptr;
};

/// The handles that are meant to hold strings and paths.
using QXSString = QXSValue;
using QXSPath = QXSValue;

class QXSNumberData final : public QXSValueData {
public:
    explicit QXSNumberData(double number) : number(number) {}

    QXSValue Clone() const override;
    bool IsFalse() const override { return number == 0; }
    ScriptType TypeCode() const override { return ScriptType::kNumber; }
    void Clear() override {}
    double ToNumber() const override { return number; }
    QXSValue ToString() const override;
    void Print(std::string& out, uint32_t depth) const override;
    void AddAssign(const QXSValueData& other) override { number += other.ToNumber(); }
    void SubAssign(const QXSValueData& other) override { number -= other.ToNumber(); }
    void MulAssign(const QXSValueData& other) override { number *= other.ToNumber(); }
    void DivAssign(const QXSValueData& other) override { number /= other.ToNumber(); }
    void Negate() override { number = -number; }
    bool Equals(const QXSValueData& other) const override { return number == other.ToNumber(); }

private:
    double number;
};

class QXSStringData final : public QXSValueData {
public:
    QXSStringData() = default;
    explicit QXSStringData(std::string_view text) : text(std::string(text)) {}

    QXSValue Clone() const override;
    bool IsNullValue() const override { return !text; }
    bool IsFalse() const override { return Length() == 0; }
    ScriptType TypeCode() const override { return ScriptType::kString; }
    void Clear() override {}
    double ToNumber() const override;
    QXSValue ToString() const override;
    const std::string* Text() const override { return text ? &*text : nullptr; }
    uint32_t Length() const override { return text ? static_cast<uint32_t>(text->size()) : 0; }
    void Print(std::string& out, uint32_t depth) const override;
    void AddAssign(const QXSValueData& other) override;
    void AppendRaw(std::string_view bytes) override;
    bool Equals(const QXSValueData& other) const override;

private:
    std::optional<std::string> text;
};

/// One component of a path such as /obj/thing, and through `next` the rest of it. No two paths share a component, so
/// changing one changes no other.
class QXSPathData final : public QXSValueData {
public:
    /// The separator is '/', '.', ':' or NUL for none.
    QXSPathData(char separator, std::string name) : separator(separator), name(std::move(name)) {}
    ~QXSPathData() override;

    /// Copies the whole chain.
    QXSValue Clone() const override;
    ScriptType TypeCode() const override { return ScriptType::kPath; }
    void Clear() override {}
    QXSValue ToString() const override;
    void Print(std::string& out, uint32_t depth) const override;
    /// Attaches a copy of the other path after the last component.
    void AddAssign(const QXSValueData& other) override;
    bool Equals(const QXSValueData& other) const override;

    char Separator() const { return separator; }
    const std::string& Name() const { return name; }
    /// The next component, or null.
    const QXSPathData* Next() const;

    /// Three-way, by the names of the components; a path sorts after a value that is no path.
    static int ComparePaths(const QXSValue& a, const QXSValue& b);

private:
    char separator;
    std::string name;
    QXSValue next;
};

/// Appends a name as the definition text writes an identifier.
void PrintIdentifier(std::string& out, std::string_view name);

}  // namespace orvak
