#pragma once

#include <string_view>

#include "utils/bytes/byte_reader.h"
#include "utils/resources/rsc_type.h"

namespace orvak {

struct MimeEntry {
    std::string_view extension;
    const char* mimeType;
    RscType rscType;
};

/// By what follows the last dot of the name, or by the whole name, in any letter case. Null when it is not known.
const MimeEntry* FindMimeEntry(std::string_view fileName);

/// Goes by the name, then by the type; an icon counts as a PNG picture if its data begins like one. Null when it is not
/// known.
const char* GetMimeType(ByteView data, RscType type, std::string_view fileName);

}  // namespace orvak
