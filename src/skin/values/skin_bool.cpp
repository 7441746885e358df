#include "skin/values/skin_bool.h"

#include "skin/values/skin_string.h"
#include "utils/strings/number_text.h"

namespace orvak {

IBool::IBool(const IString& text) : IBool(text.View()) {}

bool IBool::FromText(std::string_view text) {
    return text == "true" || text == "on" || ParseInt32(text).value != 0;
}

}  // namespace orvak
