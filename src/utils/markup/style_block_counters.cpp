/*
 * Holds the two counters shared by the whole process, each built on first use.
 */
#include "utils/markup/style_block_counters.h"

namespace orvak {

StyleBlockCounter& KeepStyleRules() {
    static StyleBlockCounter counter;
    return counter;
}

StyleBlockCounter& DefaultStyleSheetMode() {
    static StyleBlockCounter counter;
    return counter;
}

}  // namespace orvak
