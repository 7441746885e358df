#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "world_format/records/type_record.h"
#include "world_format/values/value.h"

namespace orvak::server {

/// A declared var as one type has it. It stays where it is for the life of the world, so a call site may keep a pointer
/// to it beside the type's id.
struct TypeVar {
    static constexpr uint32_t kNoSlot = UINT32_MAX;

    /// Where the type's objects keep it. None until one of them writes it, and none ever for a shared var.
    uint32_t slot = kNoSlot;
    StringId name = kNoId;
    /// What an object without that slot reads: `initial`, or a shared var's one value.
    const Value* unwritten = nullptr;
    Value initial;
    VarDefId definition = kNoId;
    VarFlags flags;
    bool isDeclared = false;  ///< False for a var that the type only gives a value: it can be read but not written.
    bool hasInitial = false;  ///< False for a shared var that no type overrides.

    bool IsShared() const { return flags.Has(VarFlag::kGlobal); }
};

/// The declared vars of one type, inherited ones included. Slots are dealt out as vars are first written, so the many
/// vars that keep their initial value take no room in any object.
class VarLayout {
public:
    /// `vars` is sorted by name. `sharedValues` is the world's table of var values, by definition.
    VarLayout(std::vector<TypeVar> vars, std::span<const Value> sharedValues);
    VarLayout(const VarLayout&) = delete;

    TypeVar* Find(StringId name) const {
        for (uint32_t at = name & mask;; at = (at + 1) & mask) {
            if (!buckets[at] || buckets[at]->name == name) return buckets[at];
        }
    }

    /// By rising name id.
    std::span<const TypeVar> Vars() const { return vars; }

    /// The vars that have a slot, by slot.
    std::span<const TypeVar* const> Slotted() const { return slotted; }

    /// The slots by falling name id, the order in which an object lets go of its values.
    std::span<const uint32_t> ReleaseOrder() const { return releaseOrder; }

    void GiveSlot(TypeVar& var);

private:
    std::vector<TypeVar*> buckets;
    uint32_t mask = 0;
    std::vector<TypeVar> vars;
    std::vector<const TypeVar*> slotted;
    std::vector<uint32_t> releaseOrder;
};

}  // namespace orvak::server
