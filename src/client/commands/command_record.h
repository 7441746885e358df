#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utils/containers/cid.h"

namespace orvak::client {

/// What a candidate of the command road is, beyond the kinds of `CidKind`.
inline constexpr auto kRawTextCandidate = CidKind::kLiteralText;
inline constexpr auto kInputPromptCandidate = CidKind::kInputPrompt;

/// The kinds of a command's argument values.
enum class ValueKind : uint8_t {
    kObject = 0,
    kNumber = 1,
    kText = 2,
    kFile = 3,
    kResolve = 5,  ///< A word that the world resolves to an object of the list that `object` names.
    kNone = 6,
};

struct CommandValue {
    ValueKind kind = ValueKind::kNone;
    Cid object;
    float number = 0;
    std::string text;

    static CommandValue Object(Cid object) { return {ValueKind::kObject, object}; }
    static CommandValue Number(float number) { return {ValueKind::kNumber, {}, number}; }
    static CommandValue Text(std::string text) { return {ValueKind::kText, {}, 0, std::move(text)}; }
    static CommandValue None() { return {}; }
};

/// A chosen command: what it runs (a verb, a built-in verb, an alias, a prompt's answer), on what, with which values.
struct CommandRecord {
    Cid candidate;
    Cid source;
    std::vector<CommandValue> values;
};

}  // namespace orvak::client
