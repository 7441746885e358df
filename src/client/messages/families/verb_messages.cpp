// The definitions of the world's verbs (message 17).

#include <string>

#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "net/protocol/to_client.h"

namespace orvak::client {

namespace {

using namespace to_client;

void HandleVerbDefinition(ZalkClientCore& client, const NetMsg& message) {
    std::optional<VerbDefinition> definition = ReadMessage<VerbDefinition>(client, message);
    if (!definition) return;
    ClientVerb* verb = client.world.GetOrCreateVerb(definition->verb);
    if (!verb) return;
    verb->name = definition->name;
    verb->description = definition->desc;
    verb->category = definition->flags.Has(ProcFlag::kNullCategory) ? std::nullopt
                                                                    : std::optional<std::string>(definition->category);
    verb->sourceRange = definition->range;
    verb->sourceKind = static_cast<uint8_t>(definition->source);
    verb->verbFlags = definition->flags.Bits();
    verb->level = definition->flags.Has(ProcFlag::kInvisibilityGiven)
                      ? static_cast<uint8_t>(definition->invisibility)
                      : (definition->flags.Has(ProcFlag::kInvisible) ? 1 : 255);
    verb->arguments.clear();
    for (const VerbArgument& argument : definition->arguments) {
        verb->arguments.push_back({.typeMask = argument.types.Bits(),
                                   .range = argument.range,
                                   .source = static_cast<uint8_t>(argument.source)});
    }
    verb->flags.Clear(VerbFlag::kAwaitingDefinition);
    // A verb that the player may see and type makes the verb panel worth showing.
    const bool shown = !definition->flags.Has(ProcFlag::kHidden) && !definition->flags.Has(ProcFlag::kNullCategory);
    if (shown && !verb->name.starts_with('.')) client.stats.VerbsExist(true);
}

constexpr MessageHandler kRows[] = {
    {MessageType::kVerbDefinition, HandleVerbDefinition, static_cast<uint8_t>(RefreshBit::kMap)},
};

}  // namespace

extern const MessageFamily kVerbMessages = kRows;

}  // namespace orvak::client
