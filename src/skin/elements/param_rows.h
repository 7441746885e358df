#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "skin/values/param.h"
#include "utils/containers/flags.h"

namespace orvak {

class IElem;

/// Where a parameter of an element takes part. A parameter that none of these name is still answered and set.
enum class ParamUse : uint8_t {
    kList = 1 << 0,         ///< Listed by `ListParams`.
    kListRuntime = 1 << 1,  ///< Listed only when runtime parameters are asked for.
    kNoGet = 1 << 2,        ///< Not answered by `GetParams`.
    kNoSet = 1 << 3,        ///< Read-only: `SetParams` leaves it unhandled.
    kWrite = 1 << 4,        ///< Written in both forms when it differs from a default element.
    kWriteAlways = 1 << 5,  ///< Written in text form even when it equals the default.
    kXmlOnly = 1 << 6,      ///< Written in XML form only, when it differs.
};

inline constexpr Flags<ParamUse> kListedAndWritten{ParamUse::kList, ParamUse::kWrite};
inline constexpr Flags<ParamUse> kAlwaysWritten{ParamUse::kList, ParamUse::kWrite, ParamUse::kWriteAlways};
inline constexpr Flags<ParamUse> kRuntimeOnly{ParamUse::kListRuntime};
inline constexpr Flags<ParamUse> kAnsweredOnly{ParamUse::kNoSet};
inline constexpr Flags<ParamUse> kUnlisted{};

/// The value that a parameter row stands for inside one element.
using FieldRef = std::variant<IString*, IBool*, IColor*, IValue*, IEnum*, IPositionBase*>;

/// One parameter of an element class: a field read and written by its type, or a computed answer and setting.
struct ParamRow {
    const char* name;
    FieldRef (*field)(IElem&) = nullptr;
    Flags<ParamUse> use;
    void (*get)(IElem&, IParam&) = nullptr;
    /// Whether the element took the record.
    bool (*set)(IElem&, const IParam&) = nullptr;

    bool CanGet() const { return !use.Has(ParamUse::kNoGet) && (field || get); }
    bool CanSet() const { return !use.Has(ParamUse::kNoSet) && (field || set); }
    bool IsListed(bool runtime) const {
        return use.Has(ParamUse::kList) || (runtime && use.Has(ParamUse::kListRuntime));
    }
    bool IsWrittenAsText() const { return use.Has(ParamUse::kWrite); }
    bool IsWrittenAsXml() const { return use.Has(ParamUse::kWrite) || use.Has(ParamUse::kXmlOnly); }
};

namespace param_rows {

template <typename Member>
struct MemberOf;
template <typename Class, typename Field>
struct MemberOf<Field Class::*> {
    using Owner = Class;
    using Type = Field;
};

template <auto kMember>
auto& MemberIn(IElem& elem) {
    using Owner = typename MemberOf<decltype(kMember)>::Owner;
    return static_cast<Owner&>(elem).*kMember;
}

template <auto kMember>
FieldRef FieldAt(IElem& elem) {
    return &MemberIn<kMember>(elem);
}

enum class Axis : uint8_t { kX, kY };

template <auto kMember, Axis kAxis>
void GetComponent(IElem& elem, IParam& param) {
    const auto& pair = MemberIn<kMember>(elem);
    param = IValue(kAxis == Axis::kX ? pair.x : pair.y);
}

/// One coordinate, rounded half up and taken as it is: a size's part may go negative.
template <auto kMember, Axis kAxis>
bool SetComponent(IElem& elem, const IParam& param) {
    auto& pair = MemberIn<kMember>(elem);
    (kAxis == Axis::kX ? pair.x : pair.y) = static_cast<int>(IValue(param.value));
    return true;
}

template <auto kFamily, auto kSize, auto kStyle>
void GetFont(IElem& elem, IParam& param) {
    param = IString(IFontJoin(MemberIn<kFamily>(elem).View(), static_cast<int>(MemberIn<kSize>(elem)),
                              MemberIn<kStyle>(elem).View())
                        .View());
    param.paramType = IParamType::ParamFont;
}

template <auto kFamily, auto kSize, auto kStyle>
bool SetFont(IElem& elem, const IParam& param) {
    IFontSplit(param.value.View(), MemberIn<kFamily>(elem), MemberIn<kSize>(elem), MemberIn<kStyle>(elem));
    return true;
}

}  // namespace param_rows

/// A parameter held in a field.
template <auto kMember>
constexpr ParamRow Field(const char* name, Flags<ParamUse> use = kListedAndWritten) {
    return {.name = name, .field = &param_rows::FieldAt<kMember>, .use = use};
}

/// "pos.x" and the like: one part of a pair, as a number.
template <auto kMember, param_rows::Axis kAxis>
constexpr ParamRow Component(const char* name, Flags<ParamUse> use = kUnlisted) {
    return {.name = name,
            .use = use,
            .get = &param_rows::GetComponent<kMember, kAxis>,
            .set = &param_rows::SetComponent<kMember, kAxis>};
}

/// The two parts of a pair field.
template <auto kMember>
constexpr ParamRow ComponentX(const char* name, Flags<ParamUse> use = kUnlisted) {
    return Component<kMember, param_rows::Axis::kX>(name, use);
}
template <auto kMember>
constexpr ParamRow ComponentY(const char* name, Flags<ParamUse> use = kUnlisted) {
    return Component<kMember, param_rows::Axis::kY>(name, use);
}

/// "family|size|style" joined from three fields, and split into them.
template <auto kFamily, auto kSize, auto kStyle>
constexpr ParamRow Font(const char* name) {
    return {.name = name,
            .get = &param_rows::GetFont<kFamily, kSize, kStyle>,
            .set = &param_rows::SetFont<kFamily, kSize, kStyle>};
}

/// A parameter that is worked out rather than held.
constexpr ParamRow Computed(const char* name, void (*get)(IElem&, IParam&),
                            bool (*set)(IElem&, const IParam&) = nullptr, Flags<ParamUse> use = kUnlisted) {
    return {.name = name, .use = use, .get = get, .set = set};
}

}  // namespace orvak
