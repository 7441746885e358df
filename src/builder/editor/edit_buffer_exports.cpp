/*
 * Carries the edit buffers across the facade: a caller gets a buffer for a pop, edits its vars,
 * compiles it into a pop id and frees it. The editing and compiling calls return null on success
 * and a message on refusal. The messages live in three slots of the editor state, one each for
 * text edits, pop lists and compiling, so a refusal of one kind does not overwrite another.
 */
#include "api/zalk_builder.h"
#include "builder/driver/compilation.h"
#include "builder/driver/editor_state.h"
#include "builder/editor/edit_buffers.h"
#include "utils/strings/text_functions.h"

// The facade's edit buffers. Each refusal lasts in the editor state until the same call is made again.

namespace orvak {

using namespace builder;

namespace {

const char* Answer(std::string& slot, std::optional<std::string> message) {
    // The slot owns the text behind the returned pointer, so the next answer through the same
    // slot, even a success, makes that pointer stale.
    slot = message.value_or("");
    return message ? slot.c_str() : nullptr;
}

}  // namespace

std::unique_ptr<MapPopEditBuf> ZalkBuilder::GetMapPopEditBuf(uint32_t pop) {
    BecomeHost();
    return BuildEditBuffer(compilation->GenerationState(), *compilation->host, pop);
}

const char* ZalkBuilder::EditMapPopVar(MapPopEditBuf* buffer, const char* name, const char* value) {
    BecomeHost();
    // A null buffer is answered like an unknown name, with the message that the variable was not
    // found.
    VarEditBuf* var = buffer ? buffer->Find(ViewOf(name)) : nullptr;
    if (!var) return Answer(compilation->editor.editMessage, StrCat("Variable ", ViewOf(name), " not found.\n"));
    return EditMapPopVar(var, value);
}

const char* ZalkBuilder::EditMapPopVar(VarEditBuf* var, const char* value) {
    BecomeHost();
    if (!var) return Answer(compilation->editor.editMessage, "Variable not found.\n");
    return Answer(compilation->editor.editMessage, EditVar(compilation->GenerationState(), *var, ViewOf(value)));
}

const char* ZalkBuilder::EditMapPopPopListVar(MapPopEditBuf* buffer, const char* name, const uint32_t* pops,
                                              uint16_t count) {
    BecomeHost();
    return EditMapPopPopListVar(buffer ? buffer->Find(ViewOf(name)) : nullptr, pops, count);
}

const char* ZalkBuilder::EditMapPopPopListVar(VarEditBuf* var, const uint32_t* pops, uint16_t count) {
    BecomeHost();
    if (!var) return Answer(compilation->editor.popListMessage, "Variable not found.\n");
    // A null array counts as no pops, whatever count says, so the span never covers memory that is
    // not there.
    EditPopListVar(*var, std::span(pops, pops ? count : 0));
    return Answer(compilation->editor.popListMessage, std::nullopt);
}

const char* ZalkBuilder::CompileMapPopEditBuf(MapPopEditBuf* buffer, uint32_t* pop, bool inPlace, int* status) {
    BecomeHost();
    if (!buffer) return Answer(compilation->editor.compileMessage, "No map pop to compile.\n");
    MapPopId result = kNoId;
    std::optional<std::string> refusal = CompileEditBuffer(compilation->GenerationState(), *buffer, inPlace, result);
    // Each output is written in one outcome only: status becomes 0 on refusal and pop is set on
    // success. Callers should give both a starting value, as the other case leaves them untouched.
    if (refusal && status) *status = 0;
    if (!refusal && pop) *pop = result;
    return Answer(compilation->editor.compileMessage, std::move(refusal));
}

// Takes the buffer over by value, so pointers to its vars must not be used after this call.
void ZalkBuilder::FreeMapPopEditBuf(std::unique_ptr<MapPopEditBuf> buffer) {
    buffer.reset();
}

}  // namespace orvak
