/*
 * Turns a value named in a message into the client's own reference to it, storing on the way the
 * appearance that comes with a map object.
 */
#include "client/messages/atom_reading.h"

namespace orvak::client {

Cid ReadShownValue(ZalkClientCore& client, const to_client::ShownValue<>& value, std::string* text) {
    ClientWorld& world = client.world;
    switch (value.tag) {
        case ValueTag::kTurf: {
            // A turf index for which the client has no cell stores nothing, yet its reference is
            // returned all the same.
            if (MapCell* cell = world.CellAtMapIndex(value.datum)) world.SetTurf(*cell, value.appearance);
            return MakeTurfIndexCid(value.datum);
        }
        case ValueTag::kObj:
            world.SetMovableAppearance(MovableKind::kObj, value.datum, value.serial, value.appearance);
            return MakeObjCid(value.datum);
        case ValueTag::kMob:
            world.SetMovableAppearance(MovableKind::kMob, value.datum, value.serial, value.appearance);
            return MakeMobCid(value.datum);
        case ValueTag::kArea: world.SetAreaAppearance(value.datum, value.appearance); return MakeAreaCid(value.datum);
        case ValueTag::kString:
            if (text) *text = value.text;
            // The reference says only that the value is a text, so a caller that passes no string
            // does not get the words.
            return {CidKind::kText, 0};
        case ValueTag::kResource: return {CidKind::kResource, value.datum};
        case ValueTag::kNumber: return {CidKind::kNumber, value.datum};
        default: return Cid::Null();
    }
}

}  // namespace orvak::client
