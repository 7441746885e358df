#include "net/http/get_http_file.h"

#include <utility>

#include "net/http/http_request.h"

namespace orvak {
namespace {

class GenericHttpRequest final : public HttpRequest {
public:
    explicit GenericHttpRequest(HttpFileCallback callback) : callback(std::move(callback)) { KeepBodyInMemory(); }

private:
    void Completed() override {
        if (!callback) return;
        if (Error() == HttpError::kNone) return callback(HttpFileStatus::kFetched, Body().c_str());
        callback(HttpFileStatus::kFailed, Response().reason ? Response().reason->c_str() : nullptr);
    }

    HttpFileCallback callback;
};

}  // namespace

void GetHttpFile(std::string_view url, HttpFileCallback callback) {
    const auto request = MakeRef<GenericHttpRequest>(std::move(callback));
    request->SetUrl(url);
    request->Start();
}

}  // namespace orvak
