#pragma once

#include <string_view>

#include "skin/elements/elem.h"

namespace orvak::test {

/// Sets one parameter the way the skin reader does, and tells whether the element took it.
inline bool Set(IElem& elem, std::string_view name, std::string_view value) {
    IParam param(name, value);
    elem.SetParams({&param, 1});
    return param.handled != 0;
}

}  // namespace orvak::test
