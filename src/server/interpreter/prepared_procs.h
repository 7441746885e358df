#pragma once

#include <array>
#include <cstdint>

#include "server/interpreter/step.h"

// Finding the procs that the dispatch loop can enter by itself. Null stands for any other, and for none at all.

namespace orvak::server {

DecodedProc* FindInlineProc(ProcId proc);

/// Remembers which proc a name means for a type. One cache serves all call sites, so a site that sees many types costs
/// no more than one that sees one.
class MethodCache {
public:
    DecodedProc* Find(TypeId type, StringId name, uint8_t level) {
        const uint64_t key = uint64_t{type} << 32 | uint32_t{level} << 24 | name;
        Entry& entry = entries[(key * kGoldenRatio) >> (64 - kIndexBits)];
        if (entry.key != key) [[unlikely]]
            entry = {key, LookUp(type, name, level)};
        return entry.proc;
    }

    void Clear() { entries.fill({}); }

private:
    static constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
    static constexpr int kIndexBits = 13;

    struct Entry {
        uint64_t key = 0;
        DecodedProc* proc = nullptr;
    };

    static DecodedProc* LookUp(TypeId type, StringId name, uint8_t level);

    std::array<Entry, 1 << kIndexBits> entries;
};

[[gnu::visibility("hidden")]] extern MethodCache methodCache;

}  // namespace orvak::server
