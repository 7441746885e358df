/*
 * Makes images and mutable appearances from script arguments. The arguments are put in order and
 * held, an appearance is built or looked up, an object is made from it, and its `New` is called.
 * With named arguments, a mutable appearance passes only its base to `New`; the named vars are
 * written afterwards, so they replace what `New` gave them.
 */
#include "server/builtins/icons/image_creation.h"

#include <algorithm>
#include <array>
#include <vector>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/procs/call_stack.h"
#include "server/procs/named_arguments.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

// The values are positions in the argument list. The table of names below must keep the same
// order, or a named argument would land in another's slot.
enum ImageArgument : size_t {
    kIcon,
    kLoc,
    kIconState,
    kLayer,
    kDir,
    kPixelX,
    kPixelY,
    kPixelZ,
    kPixelW,
    kImageArgumentCount
};

constexpr StringId kImageArgumentNames[kImageArgumentCount] = {
    FixedName::kIcon,   FixedName::kLoc,    FixedName::kIconState, FixedName::kLayer,  FixedName::kDir,
    FixedName::kPixelX, FixedName::kPixelY, FixedName::kPixelZ,    FixedName::kPixelW,
};

/// Making an appearance, and an image's init proc, can run script code that deletes an argument.
class HeldArguments {
public:
    explicit HeldArguments(std::vector<Value> arguments) : values(std::move(arguments)), root(values) {
        for (const Value value : values) ValueIncRef(value);
    }
    ~HeldArguments() { ValueArrayClear(values); }

    // An index past the end reads as null, so MakeImage can ask for every slot even if the script
    // gave only an icon.
    Value operator[](size_t index) const { return index < values.size() ? values[index] : kNullValue; }
    std::span<const Value> All() const { return values; }

private:
    // Must be declared before `root`, which spans its buffer: the span is then made after the
    // vector and goes before it. For the same reason the vector must not grow later.
    std::vector<Value> values;
    RootedSpan root;
};

/// `image(icon, "state")` leaves the location out.
bool OmitsLoc(std::span<const Value> args) {
    return args.size() > kLoc && args[kLoc].IsString();
}

OwnedValue MakeImage(TypeId type, const HeldArguments& args) {
    const OwnedValue appearance =
        BuildImageAppearance(type, {args[kIcon], args[kIconState], args[kLayer], args[kDir], args[kPixelX],
                                    args[kPixelY], args[kPixelZ], args[kPixelW]});
    return NewImage(IdIfType(appearance.Get(), ValueTag::kAppearance), type, args[kLoc]);
}

OwnedValue MakeMutableAppearance(TypeId type, Value base) {
    // Without an appearance of its own to show, the base gives way to the type's. The owned value
    // below keeps the chosen one referenced while the image is made.
    const AppearanceId shown = GetShownAppearanceId(base);
    const OwnedValue appearance(MakeRefValue(shown == kNoId ? GetTypeAppearance(type) : shown, ValueTag::kAppearance));
    return NewImage(IdIfType(appearance.Get(), ValueTag::kAppearance), type, kNullValue);
}

OwnedValue WithNewCalled(OwnedValue made, const HeldArguments& args) {
    // `New` is script code, and while it runs nothing but this function needs to know the image,
    // so it is rooted.
    RootedValue image(std::move(made));
    CallNewProc(RunningUsr(), image.Get(), args.All());
    return image.Take();
}

OwnedValue NewImageNamed(TypeId type, Value arguments) {
    std::vector<Value> values(kImageArgumentCount);
    const size_t firstNamed = ResolveNamedArgs(arguments, values, kImageArgumentNames);
    // Only the positional arguments move up; the named ones are where they belong.
    if (const auto positional = std::span(values).first(firstNamed); OmitsLoc(positional)) {
        std::shift_right(positional.begin() + kLoc, positional.end(), 1);
        positional[kLoc] = kNullValue;
    }
    const HeldArguments args(std::move(values));
    return WithNewCalled(MakeImage(type, args), args);
}

/// False when an item from `first` on has no name.
bool WriteNamedVars(const RootedValue& image, Value arguments, uint32_t first) {
    // A write may run script code that changes the list.
    for (uint32_t index = first; !image->IsNull(); ++index) {
        const ListRecord* list = GetList(arguments);
        if (!list || index >= list->length) break;
        const Value name = list->items[index];
        const Value* value = name.IsString() ? list->associations.Find(name) : nullptr;
        if (!value) return false;
        // The base went into the image when it was made, so its name is passed over. The value is
        // copied to an owned one because `value` points into the list, which the write may change.
        if (name.datum != FixedName::kAppearance) WriteBuiltinVar(image.Get(), name.datum, OwnedValue(*value).Get());
    }
    return true;
}

}  // namespace

OwnedValue NewImageOrAppearance(TypeId type, std::span<const Value> given) {
    std::vector<Value> values(given.begin(), given.end());
    // `(icon, "state", 5)` becomes `(icon, null, "state", 5)`, which puts the state at 2 and the
    // layer at 3. `New` gets the inserted null too.
    if (OmitsLoc(values)) values.insert(values.begin() + kLoc, kNullValue);
    const HeldArguments args(std::move(values));
    if (!MakesMutableAppearances(type)) return WithNewCalled(MakeImage(type, args), args);
    // The base is the second argument if two or more were given, else the first, which reads as
    // null if there is none.
    return WithNewCalled(MakeMutableAppearance(type, args[given.size() > 1 ? 1 : 0]), args);
}

OwnedValue NewMutableAppearanceNamed(TypeId type, Value arguments) {
    if (!MakesMutableAppearances(type)) return NewImageNamed(type, arguments);

    const ListRecord* list = GetList(arguments);
    const Value* namedBase = list ? list->associations.Find(MakeStringValue(FixedName::kAppearance)) : nullptr;
    // In `(base, layer = 5)` the first item has no association, so it is the base and the names
    // start at index 1. If `appearance` is named as well, the names start at 0, and an unnamed
    // first item is an error.
    const bool startsWithBase = !namedBase && list && list->length > 0 && !list->associations.Find(list->items[0]);
    const Value base = namedBase ? *namedBase : startsWithBase ? list->items[0] : kNullValue;

    const HeldArguments args({base.IsString() ? TypePathToValue(base.datum) : base});
    RootedValue image(WithNewCalled(MakeMutableAppearance(type, args[0]), args));
    // `New` has already run here, and the vars before a nameless item have been written; the image
    // is still dropped.
    if (WriteNamedVars(image, arguments, startsWithBase ? 1 : 0)) return image.Take();
    RuntimeError("Mutable appearance arguments after base type must be named");
    return {};
}

}  // namespace orvak::server
