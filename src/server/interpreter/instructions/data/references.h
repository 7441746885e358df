#pragma once

#include "server/interpreter/operation.h"

// The handlers of the steps that the translator makes up itself, most of them pieces of variable references. A name, a
// slot or a global is the step's `id`.

namespace orvak::server {

// A var of the chain object. The writer takes the value.
void ReadField(Operation& op);
void WriteField(Operation& op);

/// Takes a list and an index.
void ReadElement(Operation& op);

/// Takes a value, a list and an index.
void WriteElement(Operation& op);

void ReadThroughPointer(Operation& op);

/// Takes a value and a pointer.
void WriteThroughPointer(Operation& op);

void ReadArgumentList(Operation& op);
void ReadExpanding(Operation& op);
void PushTestFlag(Operation& op);

// `initial`, `issaved` and `&`, of a var of the chain object or of its element at the index value.
void ReadInitialField(Operation& op);
void ReadInitialElement(Operation& op);
void ReadFieldIsSaved(Operation& op);
void ReadElementIsSaved(Operation& op);
void PointToField(Operation& op);
void PointToElement(Operation& op);
void PointToSlot(Operation& op);
void PointToGlobal(Operation& op);

// Calls on the chain object.
void CallMethod(Operation& op);
void CallMethodWithArglist(Operation& op);
void CallVerb(Operation& op);
void CallVerbWithArglist(Operation& op);

// `==` and `!=` in old worlds, which compare numbers by their bits.
void AreIdentical(Operation& op);
void AreDistinct(Operation& op);

// Each raises its error.
void RefuseRead(Operation& op);
void RefuseWrite(Operation& op);
void RefuseAddress(Operation& op);
void RefuseInstruction(Operation& op);

}  // namespace orvak::server
