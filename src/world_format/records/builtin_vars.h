#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "utils/containers/flags.h"
#include "world_format/code/fixed_names.h"
#include "world_format/records/world_flags.h"

namespace orvak {

/// The root types that declare built-in vars. The compiler looks a name up in the owner of its type and then in the
/// owners that one falls back to. Images have the vars of movables, all but those that are `kMovablesOnly`.
enum class VarOwner : uint8_t { kDatum, kAtom, kTurf, kMovable, kMob, kClient, kWorld, kSavefile, kList };

/// What a built-in var holds, and what compiled code may do with it.
enum class VarTrait : uint16_t {
    kReadOnly = 0x1,
    kUnsaved = 0x2,
    kHoldsList = 0x4,
    kHoldsMob = 0x8,
    kHoldsClient = 0x10,
    kHoldsAtom = 0x20,
    kDisplayList = 0x40,   ///< One of the lists of what a client is shown.
    kMovablesOnly = 0x80,  ///< A movable's var that images lack.
    kListedOnly = 0x100,   ///< In the `vars` of its owner's objects, but compiled code finds the name elsewhere.
};

using VarTraits = Flags<VarTrait>;

/// The root type of the object that a var holds, in which a member that follows the var is looked up.
enum class HeldType : uint8_t { kNone, kAtom, kMob, kClient, kImage, kMatrix, kParticles, kCgi };

/// The root types by which some of the compiler's defaults differ.
enum class RootType : uint8_t { kAtom, kArea, kMovable, kMob, kImage, kClient, kWorld };

struct TypeDefault {
    RootType type;
    float number;
};

/// What a var starts as, as far as the compiler knows it before a project sets the var.
struct VarDefault {
    enum class Kind : uint8_t { kUnknown, kNumber, kEmptyText, kNull, kNeuterGender, kByType };

    Kind kind = Kind::kUnknown;
    float number = 0;
    /// For `kByType`: the first of these types met on the way up from the var's type decides; none met, unknown.
    std::span<const TypeDefault> byType = {};

    constexpr bool IsKnown() const { return kind != Kind::kUnknown; }
    friend constexpr bool operator==(const VarDefault& a, const VarDefault& b) {
        return a.kind == b.kind && a.number == b.number && a.byType.data() == b.byType.data() &&
               a.byType.size() == b.byType.size();
    }
};

/// The `vars` lists of a running world's objects. A kind of object shows one or two of them (the server knows which).
enum class VarList : uint16_t {
    kAtom = 0x1,
    kTurf = 0x2,
    kObj = 0x4,
    kMob = 0x8,
    kImage = 0x10,
    kClient = 0x20,
    kWorld = 0x40,
    kDatum = 0x80,
    kSavefile = 0x100,
    kList = 0x200,
};

using VarLists = Flags<VarList>;

/// The lists that show a var from the world version `since` on.
struct VarListing {
    VarLists lists = {};
    uint16_t since = 0;
};

inline constexpr uint16_t kNoVersion = 0xFFFF;

/// How a savefile and `vars` treat a var, by the version of the world.
enum class VarStoring : uint8_t {
    kSaved,
    kTemporary,
    kTypeWide,  ///< The same for every object of a type: neither saved nor an object's own.
};

struct VarStorage {
    uint16_t savedSince = kNoVersion;
    uint16_t temporarySince = kNoVersion;  ///< Wins over `savedSince` once both apply.
    bool typeWide = false;

    friend constexpr bool operator==(const VarStorage&, const VarStorage&) = default;
};

/// One built-in var of one owner: what the compiler makes of its name and what a running world shows of it.
/// The default and the storage belong to the name: every row of a name that gives them gives the same.
struct BuiltinVar {
    VarOwner owner;
    FixedName name;
    VarTraits traits = {};
    HeldType holds = HeldType::kNone;
    VarDefault initial = {};
    VarStorage storage = {};
    uint16_t serverNeeds = 0;  ///< The least versions of server and client that a world using it asks for.
    uint16_t clientNeeds = 0;
    WorldFlags setFlags = {};  ///< What using it tells the world.
    WorldFlags clearedFlags = {};
    std::array<VarListing, 2> listings = {};

    // For writing the table. The helper stands first, since clang will not call a template defined further down
    // while it evaluates a constant.
    template <typename Field>
    constexpr BuiltinVar Changed(Field BuiltinVar::*field, Field value) const {
        BuiltinVar changed = *this;
        changed.*field = value;
        return changed;
    }

    constexpr BuiltinVar With(VarTraits value) const { return Changed(&BuiltinVar::traits, traits | value); }
    constexpr BuiltinVar Holds(HeldType value) const { return Changed(&BuiltinVar::holds, value); }
    constexpr BuiltinVar Needs(uint16_t server, uint16_t client = 0) const {
        return Changed(&BuiltinVar::serverNeeds, server).Changed(&BuiltinVar::clientNeeds, client);
    }
    constexpr BuiltinVar Sets(WorldFlags value) const { return Changed(&BuiltinVar::setFlags, value); }
    constexpr BuiltinVar Clears(WorldFlags value) const { return Changed(&BuiltinVar::clearedFlags, value); }

    constexpr BuiltinVar Starts(float number) const { return StartsAs({VarDefault::Kind::kNumber, number}); }
    constexpr BuiltinVar StartsEmpty() const { return StartsAs({VarDefault::Kind::kEmptyText}); }
    constexpr BuiltinVar StartsNull() const { return StartsAs({VarDefault::Kind::kNull}); }
    constexpr BuiltinVar StartsNeuter() const { return StartsAs({VarDefault::Kind::kNeuterGender}); }
    constexpr BuiltinVar StartsByType(std::span<const TypeDefault> types) const {
        return StartsAs({VarDefault::Kind::kByType, 0, types});
    }
    constexpr BuiltinVar StartsAs(VarDefault value) const { return Changed(&BuiltinVar::initial, value); }

    constexpr BuiltinVar Saved(uint16_t since = 0) const {
        VarStorage changed = storage;
        changed.savedSince = since;
        return Changed(&BuiltinVar::storage, changed);
    }
    constexpr BuiltinVar Temporary(uint16_t since = 0) const {
        VarStorage changed = storage;
        changed.temporarySince = since;
        return Changed(&BuiltinVar::storage, changed);
    }
    constexpr BuiltinVar TypeWide() const { return Changed(&BuiltinVar::storage, VarStorage{.typeWide = true}); }

    /// Shown by `lists` from the version `since` on. A var takes at most two such statements.
    constexpr BuiltinVar Listed(VarLists lists, uint16_t since = 0) const {
        std::array<VarListing, 2> changed = listings;
        changed[changed[0].lists.IsEmpty() ? 0 : 1] = {lists, since};
        return Changed(&BuiltinVar::listings, changed);
    }
};

/// Every built-in var of every owner, each owner's in one run.
std::span<const BuiltinVar> BuiltinVars();

/// The var of `owner` that compiled code can name, if it has one by that name.
const BuiltinVar* FindBuiltinVar(VarOwner owner, StringId name, bool isImage = false);

/// The compiler's default for a built-in var of this name.
VarDefault BuiltinVarDefaultOf(StringId name);

/// How a world of `worldVersion` stores a built-in var of this name; nothing for a name that is no built-in var.
std::optional<VarStoring> BuiltinVarStoring(StringId name, uint32_t worldVersion);

/// The names that `list` shows in a world of `worldVersion`, in their order: by the version that first showed each,
/// and those of one version in the order of the table.
std::vector<StringId> ListedVarNames(VarList list, uint32_t worldVersion);

}  // namespace orvak
