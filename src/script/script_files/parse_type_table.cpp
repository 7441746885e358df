#include "script/script_files/script_definition.h"

namespace orvak {

void ParseTypeTable::Resize(uint32_t count) {
    entries.clear();
    entries.resize(count);
}

}  // namespace orvak
