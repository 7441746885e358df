#include "server/model/objects/object_records.h"

#include "server/model/effects/animation_record.h"
#include "server/model/map/turf_map.h"
#include "server/model/objects/held_records.h"

// The records that own something which their headers only name.

namespace orvak::server {

VisibleObject::VisibleObject() = default;
VisibleObject::~VisibleObject() = default;

Image::Image() = default;
Image::~Image() = default;

ClientRecord::ClientRecord() = default;
ClientRecord::~ClientRecord() = default;

TurfExtra::TurfExtra() = default;
TurfExtra::~TurfExtra() = default;

}  // namespace orvak::server
