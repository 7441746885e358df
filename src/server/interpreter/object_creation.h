#pragma once

#include <span>

#include "server/model/values/owned_value.h"

namespace orvak::server {

enum class ArgumentForm : bool { kPositional, kOneList };

/// `new`: makes a value of the type, which may be given as a text, and calls its `New` with the running proc's `usr`.
/// It takes the references of the arguments that it hands on and leaves null in their place; the caller releases the
/// rest. Null when `New` has deleted the object.
OwnedValue NewObject(Value type, std::span<Value> args, ArgumentForm form = ArgumentForm::kPositional);

/// A list of nulls, or with several sizes a list of such lists.
OwnedValue NewListOfSize(std::span<const Value> sizes);

}  // namespace orvak::server
