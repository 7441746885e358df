/*
 * Creates images and starts or changes animations by handing the operands to the builtins; both
 * image handlers take the type to create from world.settings.imageType.
 */
#include "server/builtins/icons/animate_builtin.h"
#include "server/builtins/icons/image_creation.h"
#include "server/interpreter/operation.h"
#include "server/model/atoms/animate.h"

namespace orvak::server {
namespace {

void MakeImage(Operation& op) {
    op.Return(NewImageOrAppearance(world.settings.imageType, op.Arguments()));
}

// Here operand 0 carries the arguments together, while MakeImage passes its operands on one by
// one.
void MakeImageFromList(Operation& op) {
    op.Return(NewMutableAppearanceNamed(world.settings.imageType, op[0]));
}

void Animate(Operation& op) {
    AnimateBuiltin(op[0]);
}

void StopAnimating(Operation& op) {
    AnimateAtom(op[0]);
}

constexpr HandlerRow kRows[] = {
    {Opcode::kImagePair, MakeImage},    {Opcode::kImage, MakeImage},       {Opcode::kImageArglist, MakeImageFromList},
    {Opcode::kAnimateArglist, Animate}, {Opcode::kAnimate, StopAnimating},
};

}  // namespace

HandlerRows ImageInstructions() {
    return kRows;
}

}  // namespace orvak::server
