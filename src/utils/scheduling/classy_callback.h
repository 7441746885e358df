#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "utils/strings/qx_string.h"

/// Results that arrive later. All of it belongs to the thread that drives the library.
namespace orvak {

/// The base of an object that may own callbacks: those still waiting are cancelled when it is destroyed.
class ClassyCallbackCleanup {
protected:
    ClassyCallbackCleanup() = default;
    ClassyCallbackCleanup(const ClassyCallbackCleanup&) = default;
    ClassyCallbackCleanup& operator=(const ClassyCallbackCleanup&) = default;
    ~ClassyCallbackCleanup();
};

/// The address by which an owner is known. An object with the cleanup base is known by that base, wherever it lies.
struct CallbackOwner {
    CallbackOwner(std::nullptr_t = nullptr) {}
    CallbackOwner(const void* object) : address(object) {}
    CallbackOwner(const ClassyCallbackCleanup* object) : address(object) {}

    const void* address = nullptr;
};

/// A function waiting for a result on behalf of an owner, who can cancel it by dying.
///
/// Whoever starts an operation makes one with `new` and hands it to whoever will finish it, who calls `Callback`; that
/// deletes it unless `keep` is set. A cancelled callback is still delivered: it just skips its function.
class ClassyCallback {
public:
    using Function = std::function<void(ClassyCallback&)>;

    explicit ClassyCallback(Function function, CallbackOwner owner = nullptr, void* data = nullptr);
    ClassyCallback(const ClassyCallback&) = delete;
    ClassyCallback& operator=(const ClassyCallback&) = delete;
    virtual ~ClassyCallback();

    /// Set the results given and call the function. False means that the callback has deleted itself.
    bool Callback();
    bool Callback(int32_t number);
    bool Callback(int32_t number, QXString resultText);
    bool Callback(QXString resultText) { return Callback(0, std::move(resultText)); }

    /// Cancels this callback, or all of one owner's.
    void Clear();
    static void DeletingObject(CallbackOwner owner);
    bool IsCancelled() const { return cancelled; }

    /// A callback that is taken off the waiting list is out of `DeletingObject`'s reach until it is put back.
    void AddWaitingCallback();
    void DelWaitingCallback();

    /// Null once it is cancelled.
    const void* Owner() const { return owner; }

    /// The result is one slot, read as a number or as a pointer.
    int32_t Result() const { return static_cast<int32_t>(result); }
    void* GetVoidCallbackData() const { return reinterpret_cast<void*>(result); }
    void SetVoidCallbackData(void* pointer) { result = reinterpret_cast<intptr_t>(pointer); }

    void* data;         ///< For the function's own use.
    QXString text;      ///< The result text; null when there is none.
    bool keep = false;  ///< While set, the callback outlives its deliveries.

private:
    Function function;
    const void* owner;
    intptr_t result = 0;
    bool cancelled;
};

/// A one-shot answer for a front end, made with `new`. Its function runs exactly once: with the result, or with
/// `kCancelled` if the query is cancelled or destroyed first.
class ServerQueryCallback {
public:
    using Function = std::function<void(int result, void* data)>;
    static constexpr int kCancelled = -1;

    explicit ServerQueryCallback(Function function, void* data = nullptr) : function(std::move(function)), data(data) {}
    ServerQueryCallback(const ServerQueryCallback&) = delete;
    ServerQueryCallback& operator=(const ServerQueryCallback&) = delete;
    ~ServerQueryCallback() { Answer(kCancelled); }

    /// Both delete the query. `Cancel` accepts null.
    void Callback(int result);
    static void Cancel(ServerQueryCallback* query) { delete query; }

private:
    void Answer(int result);

    Function function;
    void* data;
};

}  // namespace orvak
