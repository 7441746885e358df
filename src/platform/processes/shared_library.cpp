/*
 * Wraps the dynamic loader so that a failed load or lookup leaves its reason in the error text,
 * and the handle is closed with its owner.
 */
#include "platform/processes/shared_library.h"

#include <dlfcn.h>

#include "platform/error_text.h"

namespace orvak::platform {
namespace {

void* Checked(void* result) {
    // dlerror is asked only after a null result, and reading it also clears it.
    if (const char* reason = result ? nullptr : dlerror()) SetErrorText(reason);
    return result;
}

}  // namespace

SharedLibrary SharedLibrary::Load(const std::string& name) {
    SharedLibrary library;
    if (name.empty()) {
        // The loader would answer with the running program.
        SetErrorText("No library name");
    } else {
        library.handle.reset(Checked(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)));
    }
    return library;
}

void* SharedLibrary::Find(const std::string& symbol) const {
    return handle ? Checked(dlsym(handle.get(), symbol.c_str())) : nullptr;
}

void SharedLibrary::Unloader::operator()(void* library) const {
    dlclose(library);
}

}  // namespace orvak::platform
