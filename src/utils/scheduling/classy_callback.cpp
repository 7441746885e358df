#include "utils/scheduling/classy_callback.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace orvak {
namespace {

/// The waiting callbacks that have an owner. Never destroyed, since owners that are globals look here as they go.
auto& CallbacksByOwner() {
    static auto& callbacks = *new std::unordered_map<const void*, std::unordered_set<ClassyCallback*>>;
    return callbacks;
}

}  // namespace

ClassyCallbackCleanup::~ClassyCallbackCleanup() {
    ClassyCallback::DeletingObject(this);
}

ClassyCallback::ClassyCallback(Function function, CallbackOwner owner, void* data)
    : data(data), function(std::move(function)), owner(owner.address), cancelled(!this->function) {
    AddWaitingCallback();
}

ClassyCallback::~ClassyCallback() {
    DelWaitingCallback();
}

bool ClassyCallback::Callback() {
    if (!cancelled) function(*this);
    if (keep) return true;
    delete this;
    return false;
}

bool ClassyCallback::Callback(int32_t number) {
    result = number;
    return Callback();
}

bool ClassyCallback::Callback(int32_t number, QXString resultText) {
    text = std::move(resultText);
    return Callback(number);
}

void ClassyCallback::Clear() {
    DelWaitingCallback();
    owner = nullptr;
    keep = false;
    // The function itself stays, since it may be the one that is running.
    cancelled = true;
}

void ClassyCallback::DeletingObject(CallbackOwner owner) {
    const auto entry = CallbacksByOwner().extract(owner.address);
    if (!entry) return;
    for (ClassyCallback* callback : entry.mapped()) callback->Clear();
}

void ClassyCallback::AddWaitingCallback() {
    if (owner) CallbacksByOwner()[owner].insert(this);
}

void ClassyCallback::DelWaitingCallback() {
    const auto entry = CallbacksByOwner().find(owner);
    if (entry == CallbacksByOwner().end()) return;
    entry->second.erase(this);
    if (entry->second.empty()) CallbacksByOwner().erase(entry);
}

void ServerQueryCallback::Callback(int result) {
    Answer(result);
    delete this;
}

void ServerQueryCallback::Answer(int result) {
    if (const Function pending = std::exchange(function, nullptr)) pending(result, data);
}

}  // namespace orvak
