#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http/http_terms.h"
#include "utils/bytes/byte_reader.h"
#include "utils/containers/ref_counted.h"
#include "utils/strings/qx_string.h"

namespace orvak {

class OrvakHttpServerLink;

struct OrvakHttpHeader {
    OrvakHttpHeader(QXString name, QXString value) : name(std::move(name)), value(std::move(value)) {}
    OrvakHttpHeader(QXString name, int64_t number) : name(std::move(name)), value(QXString::FromNum(number)) {}
    /// From "name: value". A line without a colon is all name.
    explicit OrvakHttpHeader(std::string_view line);

    QXString name;
    QXString value;
};

/// A request that an `OrvakHttpServer` has received. Made without a link, on the stack for instance, it holds the
/// headers and the body of a reply instead.
class OrvakHttpRequest : public RefCounted<OrvakHttpRequest> {
public:
    explicit OrvakHttpRequest(OrvakHttpServerLink* link = nullptr);
    ~OrvakHttpRequest();

    /// Sets the method, path and query from "GET /path?query HTTP/1.1", or else `bad`.
    void ParseRequestLine(std::string_view line);

    // Names are compared without regard to letter case, and the first match counts.
    void AddHeader(QXString name, QXString value) { headers.emplace_back(std::move(name), std::move(value)); }
    void AddHeader(QXString name, int64_t number) { headers.emplace_back(std::move(name), number); }
    const OrvakHttpHeader* FindHeader(std::string_view name) const;
    /// Empty when there is none.
    std::string_view HeaderValue(std::string_view name) const;
    void RemoveHeader(std::string_view name);

    /// These make a copy of the data the body of a reply, and add the headers that describe it.
    void BuildText(std::string_view text);
    void BuildFile(std::string_view name, ByteView data);
    /// From the file's position. False, and nothing is added, when it has fewer bytes.
    [[nodiscard]] bool BuildFile(std::string_view name, std::FILE* file, size_t count);

    /// Any one of these answers a request, and lets the next on its connection be handled. `Complete` writes nothing:
    /// it is for a host that has written to the link itself.
    void Reply(HttpStatus status, const OrvakHttpRequest* reply = nullptr);
    void Redirect(std::string_view address, std::span<const OrvakHttpHeader> extraHeaders = {});
    void Complete();

    bool IsComplete() const { return complete; }
    OrvakHttpServerLink* Link() const { return link.Get(); }

    HttpMethod method = HttpMethod::kGet;
    QXString path;  ///< Decoded, and the peer's word: it may hold "..".
    QXString query;
    bool bad = false;
    std::vector<OrvakHttpHeader> headers;
    std::string body;

private:
    RefPtr<OrvakHttpServerLink> link;
    bool complete = false;
};

}  // namespace orvak
