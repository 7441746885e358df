#pragma once

#include <optional>
#include <span>

#include "world_format/values/value.h"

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

}  // namespace orvak::server
