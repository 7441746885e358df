/*
 * Returns the standard source, pasted in by the preprocessor as the returned expression.
 */
#include "builder/driver/standard_definitions.h"

namespace orvak::builder {

std::string_view StandardDefinitions() {
    return
#include "standard_definitions.qx.inc"
        ;
}

}  // namespace orvak::builder
