/*
 * Reads the arguments of a script's animation call into one request and starts it. `ReadList`
 * sorts each item into a setting, a variable, an appearance, a nested list or a value without a
 * name, and stops at the first fault. `Run` then raises that fault, or settles the flags and
 * whether the step joins the running sequence, and passes the request on. A call without an object
 * goes on with the last animated one, which `Run` stores for the next call; a faulty call leaves
 * it unchanged.
 */
#include "server/builtins/icons/animate_builtin.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "server/model/appearances/filter_values.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/atoms/animate.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/procs/runtime_errors.h"
#include "server/procs/scheduler.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

using enum FixedName;

// Room for the 20 names of `kAnimatableVars` and for `appearance`. Entries are counted, not
// different names, so one given twice counts twice.
constexpr size_t kMostAnimatedVars = 21;
constexpr uint32_t kNamedFlagsSince = 509;
constexpr uint32_t kScriptFlagsMask = 0xFFFF;
// The script's flags fill bits 0 to 15 and the color space bits 16 to 18. Flags 5 with space 2
// become 5 + 2 * 65536 = 131077.
constexpr int kColorSpaceShift = 16;
constexpr uint32_t kColorSpaceMask = 7;

constexpr StringId kAnimatableVars[] = {
    kSuffix,   kIconState, kLuminosity, kDir,       kLayer,        kInfraLuminosity, kInvisibility,
    kPixelX,   kPixelY,    kPixelZ,     kMaptext,   kMaptextWidth, kMaptextHeight,   kMaptextX,
    kMaptextY, kPixelW,    kIcon,       kTransform, kAlpha,        kColor,
};

/// In the order in which they may be given without a name.
constexpr StringId kSettings[] = {kTime, kLoop, kEasing, kFlags, kDelay};

template <size_t kCount>
bool IsAmong(StringId name, const StringId (&names)[kCount]) {
    return std::ranges::find(names, name) != std::end(names);
}

bool HasOwnLook(Value value) {
    return IsAtomTag(value.tag) || value.Is(ValueTag::kClient) || value.Is(ValueTag::kImage);
}

// Any reference passes here; whether its owner can be animated is for `TargetFault` to say.
bool IsTargetKind(Value value) {
    return HasOwnLook(value) || value.Is(ValueTag::kRefRecord);
}

const RefRecord* ReferenceOf(Value value) {
    return GetRefRecord(IdIfType(value, ValueTag::kRefRecord));
}

/// A reference to a whole filter list stands for its owner.
Value WithoutListReference(Value value) {
    const RefRecord* reference = ReferenceOf(value);
    // Kind 0 marks the whole list. A reference to a single filter stays, as does one whose owner
    // has no look of its own.
    return reference && reference->filterKind == 0 && HasOwnLook(reference->owner) ? reference->owner : value;
}

/// Why the value cannot be animated, if it cannot.
std::optional<std::string> TargetFault(Value target) {
    const RefRecord* reference = ReferenceOf(target);
    const Value owner = reference ? reference->owner : target;
    if (HasOwnLook(owner)) return std::nullopt;
    // A filter held by an internal object or by another reference belongs to nothing on display,
    // and gets its own message.
    const bool isAbstract = reference && (owner.Is(ValueTag::kInternalObject) || owner.Is(ValueTag::kRefRecord));
    return StrCat("Cannot animate ", isAbstract ? "abstract filter" : ShortValueText(target));
}

/// An object and its filters share one sequence. The same target again starts a new one unless asked not to.
bool ContinuesSequence(Value target, Value last, AnimationFlags flags) {
    const RefRecord* filter = ReferenceOf(target);
    const RefRecord* lastFilter = ReferenceOf(last);
    // Owners are compared first, so a mob and then one of its filters continue, while two
    // different mobs do not.
    if ((filter ? filter->owner : target) != (lastFilter ? lastFilter->owner : last)) return false;
    // Two references may be separate records for one filter, so kind and tag decide, not the ids.
    const bool isSame = filter && lastFilter
                            ? filter->filterKind == lastFilter->filterKind && filter->filterTag == lastFilter->filterTag
                            : target == last;
    return !isSame || flags.Has(AnimationFlag::kContinue);
}

/// Takes the arguments in one by one, up to the first fault.
class AnimateCall {
public:
    void ReadList(Value arguments, bool isNested);
    void Run();

private:
    void ReadNamed(StringId name, Value value, bool isNested);
    void ReadPositional(Value value);
    void Set(StringId setting, float number);
    void AddVar(StringId name, Value value);
    bool TargetHasVar(StringId name) const;
    // The first fault is kept, and later ones do not replace it.
    void Fail(std::string message) { fault = fault.value_or(std::move(message)); }

    // Until an object has been read this is the last animated one, so names that come before the
    // object are judged by that.
    Value Target() const { return object.IsNull() ? LastAnimatedObject() : object; }
    bool TargetIsFilter() const { return Target().Is(ValueTag::kRefRecord); }

    Value object;
    bool hasPositional = false;
    size_t positionalSettings = 0;
    std::vector<KeyedValue> vars;
    AnimationRequest request;
    uint32_t scriptFlags = 0;
    uint32_t colorSpace = 0;
    std::optional<std::string> fault;
};

void AnimateCall::ReadList(Value arguments, bool isNested) {
    const ListRecord* list = GetList(arguments);
    if (!list) return;
    for (const Value item : list->Items()) {
        // A text with a value in the list is a name; one without goes on as an unnamed argument.
        const Value* named = item.IsString() ? list->associations.Find(item) : nullptr;
        if (named) {
            ReadNamed(item.datum, *named, isNested);
        } else if (GetList(item) && !isNested) {
            ReadList(item, true);
        } else if (item.Is(ValueTag::kAppearance) || GetMutableAppearance(item)) {
            TargetIsFilter() ? Fail("can't use appearance here") : AddVar(kAppearance, item);
        } else {
            ReadPositional(item);
        }
        if (fault) return;
    }
}

void AnimateCall::ReadNamed(StringId name, Value value, bool isNested) {
    // In worlds below that version `flags` is no setting, and is looked up as a variable of the
    // target instead.
    if (IsAmong(name, kSettings) && (name != kFlags || WorldVersion() >= kNamedFlagsSince)) {
        Set(name, ValueToFloat(value));
    } else if (name == kSpace && !TargetIsFilter()) {
        // Only the lowest three bits count, so 9 becomes 1.
        colorSpace = FloatToU8Clamped(ValueToFloat(value)) & kColorSpaceMask;
    } else if (name == kAppearance && GetList(value) && !isNested) {
        // A list given as `appearance` is read as if its items were arguments, but not from within
        // a nested list, where it is a bad name.
        ReadList(value, true);
    } else if (name == kAppearance ? !GetList(value) : TargetHasVar(name)) {
        AddVar(name, value);
    } else {
        Fail(StrCat("bad arg name '", StringText(name), "'"));
    }
}

void AnimateCall::ReadPositional(Value value) {
    // Only the first unnamed value can be the object. When that is a number it is already the
    // first setting, so 10 and 2 mean time 10 and loop 2 for the last animated object.
    const bool isFirst = !std::exchange(hasPositional, true);
    if (isFirst && IsTargetKind(value)) {
        object = WithoutListReference(value);
        // May be assigned directly, for reading stops at a fault and none can be set yet.
        fault = TargetFault(object);
    } else if (isFirst && !value.IsNumber()) {
        Fail(StrFormat("invalid object type %u:%u", ToUnderlying(value.tag), value.datum));
    } else if (positionalSettings == std::size(kSettings)) {
        Fail("too many args");
    } else {
        // Named settings do not use up a place: after a named time, the first bare number still
        // sets the time, and the later value wins.
        Set(kSettings[positionalSettings++], ValueToFloat(value));
    }
}

void AnimateCall::Set(StringId setting, float number) {
    switch (setting) {
        case kTime: request.time = number; break;
        case kLoop: request.loop = FloatToInt32Clamped(number); break;
        // Clamped to 32 bits and then cut to the lowest 8, so 257 becomes 1.
        case kEasing: request.easing = static_cast<uint8_t>(FloatToInt32Clamped(number)); break;
        // The mask keeps the script out of the bits that carry the color space.
        case kFlags: scriptFlags = static_cast<uint32_t>(FloatToInt32Clamped(number)) & kScriptFlagsMask; break;
        default: request.delay = number; break;
    }
}

void AnimateCall::AddVar(StringId name, Value value) {
    if (vars.size() == kMostAnimatedVars) return Fail("too many args");
    vars.push_back({name, value});
}

bool AnimateCall::TargetHasVar(StringId name) const {
    if (!TargetIsFilter()) return IsAmong(name, kAnimatableVars);
    // Which names a filter takes depends on its kind, so the same name can be good for one and bad
    // for another.
    const RefRecord* filter = ReferenceOf(Target());
    return filter && FilterArgByName(static_cast<FilterKind>(filter->filterKind), name) != FilterArg::kNone;
}

void AnimateCall::Run() {
    if (fault) return RuntimeError(*fault);
    const RootedValue target(Target());
    if (!IsTargetKind(target.Get())) return RuntimeError("nothing to animate");

    request.vars = vars;
    request.flags = AnimationFlags::FromBits(scriptFlags | colorSpace << kColorSpaceShift);
    // Must be settled before `SetLastAnimatedObject` below, or the target would be compared with
    // itself. Without an object the step is always appended.
    request.append = object.IsNull() || ContinuesSequence(object, LastAnimatedObject(), request.flags);
    // Written as a negation, so that a time that is not a number counts as none.
    if (vars.empty() && !(request.time > 0) && !request.flags.Has(AnimationFlag::kParallel)) {
        if (request.loop != 0) return RuntimeError("no named args");
        // With nothing to change, no time and no loop, the target gets an empty request: delay,
        // easing, flags and `append` are dropped too.
        request = {};
    }
    SetLastAnimatedObject(target.Get());
    AnimateAtom(target.Get(), request);
}

}  // namespace

void AnimateBuiltin(Value arguments) {
    AnimateCall call;
    call.ReadList(arguments, false);
    call.Run();
}

}  // namespace orvak::server
