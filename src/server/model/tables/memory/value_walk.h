#pragma once

#include <optional>
#include <span>

#include "server/model/world.h"

namespace orvak::server {

/// Is shown the places that hold values. It may change what they hold, but must not release a reference, run script
/// code or make objects.
class ValueVisitor {
public:
    /// With a `kind`, it sees only the values of that base kind, and the walk costs no call for the others.
    explicit ValueVisitor(std::optional<ValueTag> kind = std::nullopt) : kind(kind) {}

    void operator()(Value& slot) {
        if (!isFinished && (!kind || ValueBaseKind(slot.tag) == *kind)) Visit(slot);
    }

    void operator()(std::span<Value> slots) {
        for (Value& slot : slots) (*this)(slot);
    }

    /// For a reference that is kept as a bare id, and so cannot be changed.
    void VisitCopy(Value value) { (*this)(value); }

    bool IsFinished() const { return isFinished; }

    /// Whether values of this base kind are worth looking for.
    bool Wants(ValueTag baseKind) const { return !isFinished && (!kind || *kind == baseKind); }

protected:
    ~ValueVisitor() = default;

    virtual void Visit(Value& slot) = 0;

    /// Ends the walk early.
    void Finish() { isFinished = true; }

private:
    std::optional<ValueTag> kind;
    bool isFinished = false;
};

/// Every `RootedValue`. The likeliest holders of an object that is being deleted, with the running procs.
void VisitRootedValues(ValueVisitor& visitor);

/// Every other place in the model that holds a reference as a `Value`: globals, vars, lists, pointers, locations,
/// visual contents, tags, mutable appearances, the world's extensions and the clients. When the visitor changes an item
/// of a list its association follows, and is dropped when the item becomes null.
void VisitWorldValues(ValueVisitor& visitor);

/// The values that hold no reference: where images and map instances are, overlaps, `vis_locs`, filter owners.
void VisitUncountedValues(ValueVisitor& visitor);

/// Copies of the references that are kept as bare ids: contents, particles, keys, clients and appearances.
void VisitReferencesById(ValueVisitor& visitor);

/// Releases the values whose keys a walk has nulled. Call it when the walk is over; it may run `Del` procs.
void ReleaseOrphanedValues();

}  // namespace orvak::server
