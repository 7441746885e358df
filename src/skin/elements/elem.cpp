/*
 * Runs parameters, editor sheets and saving for elements from the tables in ElemClass, so a
 * control mostly supplies data. Each operation builds a ClassChain from Class() and walks it from
 * the root to the element's own class. Setting and answering stop at the first usable row, while
 * listing and writing go through the whole chain. Unless a row is marked to be written always, the
 * writers leave out values equal to those of a freshly made default element.
 */
#include "skin/elements/elem.h"

#include <array>
#include <string>
#include <type_traits>

namespace orvak {
namespace {

// The text form gives the id in its header line, see WriteHeader, so the id row is for XML only.
constexpr ParamRow kElemParams[] = {
    Field<&IElem::runtime>("runtime", {ParamUse::kListRuntime, ParamUse::kNoGet, ParamUse::kNoSet}),
    Field<&IElem::id>("id", {ParamUse::kNoGet, ParamUse::kNoSet, ParamUse::kXmlOnly}),
};

constexpr IElemEditInfo kElemSheet[] = {
    {nullptr, "main", "ID", IParamType::ParamLabel, 0, kNoColumn},
    {"id", "main", nullptr, IParamType::ParamString, 1, kNoColumn},
};

/// The classes from the base down to the element's own.
class ClassChain {
public:
    // Fills from the element's own class upwards and stops at a null base or after four classes. A
    // deeper chain would lose its root classes, so the array must grow with the hierarchy.
    explicit ClassChain(const ElemClass& own) {
        for (const ElemClass* c = &own; c && count < classes.size(); c = c->base) classes[count++] = c;
    }
    // Reverse iteration over the filled part: with own, window and root at 0, 1 and 2, count is 3
    // and rend() - 3 points at the root. The unused null slots are skipped.
    auto begin() const { return classes.rend() - static_cast<std::ptrdiff_t>(count); }
    auto end() const { return classes.rend(); }

    bool ClearsHandled() const {
        for (const ElemClass* c : *this) {
            if (c->clearsHandled) return true;
        }
        return false;
    }

    // Base rows come first, so a derived row of the same name is reached only if the test rejects
    // the base's.
    template <typename Test>
    const ParamRow* Find(std::string_view name, Test test) const {
        for (const ElemClass* c : *this) {
            for (const ParamRow& row : c->params) {
                if (name == row.name && test(row)) return &row;
            }
        }
        return nullptr;
    }

private:
    std::array<const ElemClass*, 4> classes{};
    size_t count = 0;
};

IElem& Mutable(const IElem& elem) {
    // Readers reach fields through the same accessors as the setters; they change nothing.
    return const_cast<IElem&>(elem);
}

// A getter goes before the field. A row with neither must not get here, since the field accessor
// is called unchecked.
void Answer(IElem& elem, const ParamRow& row, IParam& param) {
    if (row.get) {
        row.get(elem, param);
        return;
    }
    std::visit([&param](auto* value) { param = *value; }, row.field(elem));
}

void Assign(const FieldRef& field, const IString& text) {
    std::visit(
        [&text](auto* value) {
            using Value = std::remove_pointer_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, IString>) {
                *value = text;
            } else if constexpr (std::is_same_v<Value, IPositionBase>) {
                value->FromString(text.View());
            } else if constexpr (std::is_same_v<Value, IBool>) {
                *value = IBool(text.View());
            } else {
                *value = text.View();
            }
        },
        field);
}

// Prefers the field, the other way round from Answer, and asks a getter only when the row has no
// field.
QXString FormatOf(IElem& elem, const ParamRow& row) {
    if (row.field) return std::visit([](auto* value) { return value->Format(); }, row.field(elem));
    IParam answer;
    if (row.get) row.get(elem, answer);
    return QXString(answer.value.View());
}

bool Differs(const IString& a, const IString& b) {
    return a.View() != b.View();
}
bool Differs(const IBool& a, const IBool& b) {
    return !(a == b);
}
bool Differs(const IColor& a, const IColor& b) {
    return !(a == b);
}
bool Differs(const IEnum& a, const IEnum& b) {
    return !(a == b);
}
bool Differs(const IValue& a, const IValue& b) {
    return a.DiffersFrom(b);
}
bool Differs(const IPositionBase& a, const IPositionBase& b) {
    return !(a == b);
}

// Rows without a field count as unchanged, which keeps them out of the XML and, without
// kWriteAlways, out of the text form.
bool Differs(IElem& elem, IElem& fallback, const ParamRow& row) {
    if (!row.field) return false;
    return std::visit(
        [](auto* mine, auto* theirs) {
            // std::visit compiles this for every pair of field types, and only pairs of the same
            // type have a comparison to call.
            if constexpr (std::is_same_v<decltype(mine), decltype(theirs)>) {
                return Differs(*mine, *theirs);
            } else {
                return true;
            }
        },
        row.field(elem), row.field(fallback));
}

}  // namespace

std::string HeaderId(const IString& id) {
    return id.IsEmpty() ? std::string() : std::string(id.Format().View());
}

const ElemClass kElemClass{
    .params = kElemParams,
    .sheet = kElemSheet,
    .makeDefault = &MakeDefault<IElem>,
};

const ElemClass& IElem::Class() const {
    return kElemClass;
}

void IElem::SetParams(std::span<IParam> params) {
    const ClassChain chain(Class());
    const bool clears = chain.ClearsHandled();
    for (IParam& param : params) {
        // Without clearsHandled, as for a plain IElem, an unknown name keeps whatever flag the
        // caller left.
        if (clears) param.handled = 0;
        const ParamRow* row = chain.Find(param.name.View(), [](const ParamRow& r) { return r.CanSet(); });
        if (!row) continue;
        if (row->set) {
            // A setter that refuses, as SetCellCount does for a grid that is no list, leaves the
            // flag alone.
            if (row->set(*this, param)) param.handled = 1;
            continue;
        }
        Assign(row->field(*this), param.value);
        param.handled = 1;
    }
}

void IElem::GetParams(std::span<IParam> params) {
    const ClassChain chain(Class());
    const bool clears = chain.ClearsHandled();
    for (IParam& param : params) {
        if (clears) param.handled = 0;
        const ParamRow* row = chain.Find(param.name.View(), [](const ParamRow& r) { return r.CanGet(); });
        if (!row) continue;
        Answer(*this, *row, param);
        param.handled = 1;
    }
}

void IElem::ListParams(std::vector<IParam>& params, bool runtime) const {
    params.clear();
    for (const ElemClass* c : ClassChain(Class())) {
        for (const ParamRow& row : c->params) {
            if (row.IsListed(runtime)) params.emplace_back(row.name, FormatOf(Mutable(*this), row).View());
        }
    }
}

// Returns a copy, or an empty IEnum when the name is unknown, has a getter or belongs to a field
// of another type.
IEnum IElem::GetEnum(std::string_view name) const {
    const ParamRow* row = ClassChain(Class()).Find(name, [](const ParamRow& r) { return r.field && r.get == nullptr; });
    if (!row) return IEnum();
    const FieldRef field = row->field(Mutable(*this));
    if (IEnum* const* choice = std::get_if<IEnum*>(&field)) return **choice;
    return IEnum();
}

void IElem::EditParams(QXArray<IElemEditInfo>& rows) const {
    for (const ElemClass* c : ClassChain(Class())) {
        for (const IElemEditInfo& row : c->sheet) rows.Add(row);
    }
}

void IElem::Write(StringEditor& out) const {
    WriteHeader(out);
    // One default of the element's own class serves the whole chain, so base values changed by its
    // constructor count as defaults too.
    const std::unique_ptr<IElem> fallback = Class().makeDefault();
    for (const ElemClass* c : ClassChain(Class())) WriteParamsOf(out, *c, *fallback);
}

void IElem::WriteHeader(StringEditor& out) const {
    out << "\telem " << HeaderId(id) << '\n';
    WriteTypeLine(out);
}

void IElem::WriteParamsOf(StringEditor& out, const ElemClass& part, const IElem& fallback) const {
    for (const ParamRow& row : part.params) {
        if (!row.IsWrittenAsText()) continue;
        if (!row.use.Has(ParamUse::kWriteAlways) && !Differs(Mutable(*this), Mutable(fallback), row)) continue;
        out << "\t\t" << row.name << " = " << FormatOf(Mutable(*this), row).View() << '\n';
    }
}

void IElem::AddXmlStartTag(StringEditor& out) const {
    out << '<' << XmlTagName() << '>';
}

void IElem::FormatXML(StringEditor& out, std::string_view indent) const {
    const std::string inner = std::string(indent) + '\t';
    out << indent;
    AddXmlStartTag(out);
    out << '\n';
    FormatXMLBody(out, inner);
    out << indent << "</" << XmlTagName() << ">\n";
}

void IElem::FormatXMLBody(StringEditor& out, std::string_view indent) const {
    // Each class's own parameters are compared with a default of that class, not of the element's.
    for (const ElemClass* c : ClassChain(Class())) {
        // The accessors reach members of class c, so the default has to be at least of that class.
        // A base field changed by a derived constructor can therefore be written here though Write
        // leaves it out.
        const std::unique_ptr<IElem> fallback = c->makeDefault();
        for (const ParamRow& row : c->params) {
            if (!row.IsWrittenAsXml() || !Differs(Mutable(*this), *fallback, row)) continue;
            out << indent << '<';
            AddSkinXmlText(out, row.name);
            out << '>';
            // The field accessor is non-null here, because Differs returned true.
            std::visit([&out](auto* value) { value->FormatXML(out); }, row.field(Mutable(*this)));
            out << "</";
            AddSkinXmlText(out, row.name);
            out << ">\n";
        }
    }
}

}  // namespace orvak
