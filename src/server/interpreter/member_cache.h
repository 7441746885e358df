#pragma once

#include <array>
#include <cstdint>

#include "server/interpreter/step.h"
#include "server/model/world/var_layout.h"

// The vars and procs that the dispatch loop can reach by itself. Null stands for any other, and for none at all.

namespace orvak::server {

DecodedProc* FindInlineProc(ProcId proc);

/// The type's proc of this name, `level` overrides up.
DecodedProc* FindInlineMethod(TypeId type, StringId name, uint8_t level);

/// A declared var that the type's objects do not answer in some way of their own.
TypeVar* FindInlineVar(TypeId type, StringId name, uint8_t);

/// Remembers what names mean for types. One cache serves all the steps of a world, so a step that meets many types
/// costs no more than one that always meets the same.
template <typename Member, Member* (*kLookUp)(TypeId, StringId, uint8_t)>
class MemberCache {
public:
    Member* Find(TypeId type, StringId name, uint8_t level = 0) {
        const uint64_t key = uint64_t{type} << 32 | uint32_t{level} << 24 | name;
        Entry& entry = entries[(key * kGoldenRatio) >> (64 - kIndexBits)];
        if (entry.key != key) [[unlikely]]
            entry = {key, kLookUp(type, name, level)};
        return entry.member;
    }

    void Clear() { entries.fill({}); }

private:
    static constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    static constexpr int kIndexBits = 13;

    struct Entry {
        uint64_t key = 0;
        Member* member = nullptr;
    };

    std::array<Entry, 1 << kIndexBits> entries;
};

[[gnu::visibility("hidden")]] extern MemberCache<DecodedProc, FindInlineMethod> methodCache;
[[gnu::visibility("hidden")]] extern MemberCache<TypeVar, FindInlineVar> varCache;

}  // namespace orvak::server
