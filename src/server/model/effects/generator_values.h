#pragma once

#include <optional>
#include <span>
#include <string>

#include "icons/effects/generate.h"
#include "icons/effects/generator.h"
#include "server/model/values/owned_value.h"
#include "server/model/world/held_records.h"

namespace orvak::server {

/// The internal object inside a `/generator`.
struct GeneratorObject final : InternalData {
    explicit GeneratorObject(SharedGenerator generator) : generator(std::move(generator)) {}
    StringId TextId() const override;

    SharedGenerator generator;
};

/// The `_binobj` of a datum that only wraps a built-in object; any other value itself.
Value UnwrapBinObj(Value value);

/// Of a generator object or its wrapper; else null.
SharedGenerator GetGenerator(Value value);

/// A generator object from (type, rand, a, b), which may also come as one list. Null when the type is no text; other
/// bad arguments are runtime errors.
OwnedValue MakeGenerator(std::span<const Value> args);

/// A generator object for `left op right`. Null when `left` is no generator; a bad `right` is a runtime error.
OwnedValue GeneratorOperator(GeneratorOp op, Value left, Value right);

/// One draw, as a script sees it: a number, a list of three numbers, a colour's text, or a list of the 20 numbers of
/// a colour matrix. Null for a generator of anything else, or when no list can be made.
OwnedValue SampleGenerator(const Generator& generator, MTRand& random);

/// The expression that would make the generator.
std::string GeneratorToText(const Generator& generator);

/// Null, or a list of two or three numbers. Anything else is a runtime error.
std::optional<GeneratorVector> VectorFromValue(Value value);

}  // namespace orvak::server
