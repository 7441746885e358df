/*
 * Holds the world's references on behalf of native libraries, in two tables: `counts` for those a
 * library counts itself, `temps` for values handed out lately. Each unit of a count and each
 * temporary entry stands for one reference that ValueDecRef must release once. The free functions
 * all reach the single ExtensionReferences kept in `world.extensions`, and AgeExtTemps drives the
 * expiry of the temporaries.
 */
#include "server/host/extensions/extension_references.h"

#include <unordered_map>
#include <vector>

#include "server/model/every_kind/value_walk.h"
#include "server/model/values/ref_counts.h"

namespace orvak::server {
namespace {

enum class Freshness : bool { kAged, kFresh };

class ExtensionReferences final : public WorldExtension {
public:
    ExtensionReferences() = default;
    ExtensionReferences(const ExtensionReferences&) = delete;
    ExtensionReferences& operator=(const ExtensionReferences&) = delete;

    /// The world is being cleared: every reference that the tables hold goes.
    ~ExtensionReferences() override {
        // The table is emptied before the first release, so code that a release runs never meets a
        // half-walked table.
        for (const auto& [value, count] : std::exchange(counts, {})) {
            for (uint32_t dropped = 0; dropped < count; ++dropped) ValueDecRef(value);
        }
        for (const auto& [value, freshness] : std::exchange(temps, {})) ValueDecRef(value);
    }

    bool Register(Value value) {
        const auto [entry, isNew] = temps.try_emplace(value, Freshness::kFresh);
        // Matters for an entry that was already there: an aged one becomes fresh again and gains
        // another tick.
        entry->second = Freshness::kFresh;
        return isNew;
    }

    // An entry needs two passes to expire: handed out in tick 1, it ages at the end of tick 1 and
    // is released at the end of tick 2, unless Register refreshed it between.
    void Age() {
        std::vector<Value> expired;
        for (auto entry = temps.begin(); entry != temps.end();) {
            if (entry->second == Freshness::kFresh) {
                (entry++)->second = Freshness::kAged;
            } else {
                expired.push_back(entry->first);
                entry = temps.erase(entry);
            }
        }
        // A `Del` that these releases run may hand out more.
        for (const Value value : expired) ValueDecRef(value);
    }

    void Add(Value value) { ++counts[value]; }

    // The library's own count is used up before the temporary entry. A value in neither table is
    // ignored, with nothing released.
    void Drop(Value value) {
        if (const auto counted = counts.find(value); counted != counts.end()) {
            if (--counted->second == 0) counts.erase(counted);
        } else if (!temps.erase(value)) {
            return;
        }
        // Comes last, when the table no longer lists this reference, since the release may run
        // code that uses the tables.
        ValueDecRef(value);
    }

    uint32_t CountOf(Value value) const {
        const auto counted = counts.find(value);
        return counted != counts.end() ? counted->second : 0;
    }

    bool IsTemp(Value value) const { return temps.contains(value); }

    /// A deletion finds each reference that the tables hold; an entry whose object has been erased goes.
    void VisitValues(ValueVisitor& visitor) override {
        std::vector<Value> erased;
        const auto visitCopies = [&](Value value, uint32_t references) {
            bool isErased = false;
            for (uint32_t copy = 0; copy < references && !visitor.IsFinished(); ++copy) {
                // Map keys cannot be changed in place, so the visitor gets a copy; a copy that
                // comes back different marks the value as erased.
                Value slot = value;
                visitor(slot);
                isErased = isErased || slot != value;
            }
            if (isErased) erased.push_back(value);
        };
        for (const auto& [value, count] : counts) visitCopies(value, count);
        for (const auto& [value, freshness] : temps) visitCopies(value, 1);
        // Left until both walks are over, because erasing an entry during its walk would
        // invalidate the iterator.
        for (const Value value : erased) {
            counts.erase(value);
            temps.erase(value);
        }
    }

private:
    std::unordered_map<Value, uint32_t, ValueHash> counts;
    std::unordered_map<Value, Freshness, ValueHash> temps;
};

ExtensionReferences& References() {
    return world.extensions.Get<ExtensionReferences>();
}

}  // namespace

bool RegisterExtTemp(Value value) {
    return References().Register(value);
}

void AgeExtTemps() {
    References().Age();
}

void AddExtRef(Value value) {
    References().Add(value);
}

void DropExtRef(Value value) {
    References().Drop(value);
}

uint32_t ExtRefCount(Value value) {
    return References().CountOf(value);
}

bool IsExtTemp(Value value) {
    return References().IsTemp(value);
}

}  // namespace orvak::server
