/*
 * Converts values between the world's form and the one native libraries use. Numbers and texts
 * cross by content, and everything else as a type byte with a datum number, which is checked again
 * on the way back.
 */
#include "server/builtins/files/extension_values.h"

#include "server/model/values/strings.h"

namespace orvak::server {

bool ValueTargetExists(Value value) {
    // Pointers have records of their own, so they are looked up there and not through
    // ValueRefExists.
    if (value.Is(ValueTag::kPointer)) return GetPointerRecord(value.datum) != nullptr;
    return value.IsString() || ValueRefExists(value);
}

void WorldValueToExt(Value value, COrvakValue* out) {
    if (value.IsString()) {
        // A text that cannot be copied leaves a text value without one, as InitStr does.
        OrvakValue_Free(out);
        (void)OrvakValue_InitStr(out, StringText(value.datum).data());
    } else if (value.IsNumber()) {
        OrvakValue_SetNum(out, value.AsNumber());
    } else {
        OrvakValue_SetRef(out, TagToByte(value.tag), value.datum);
    }
}

Value ExtValueToWorld(const COrvakValue* value) {
    switch (OrvakValue_Type(value)) {
        case ORVAK_NULL: return kNullValue;
        case ORVAK_TEXT: {
            const char* text = OrvakValue_GetStr(value);
            return InternStringValue(text ? text : "");
        }
        case ORVAK_NUMBER: return MakeNumberValue(OrvakValue_GetNum(value));
        default: {
            const Value reference{TagFromByte(OrvakValue_Type(value)), OrvakValue_GetRef(value)};
            // A library may give back a reference after its object is gone, so a dead one becomes
            // null here.
            return ValueTargetExists(reference) ? reference : kNullValue;
        }
    }
}

OwnedValue ExtValueToWorldRef(const COrvakValue* value) {
    return OwnedValue(ExtValueToWorld(value));
}

}  // namespace orvak::server
