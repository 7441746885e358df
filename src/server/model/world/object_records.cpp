#include "server/model/world/object_records.h"

#include "server/model/world/animation_record.h"
#include "server/model/world/held_records.h"
#include "server/model/world/turf_map.h"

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
