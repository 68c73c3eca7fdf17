#pragma once
// The body of a transfer, for tests that look at what the transport or a server sent. The
// program itself reads a body only through the download gate.

#include <string>

#include "platform/HttpClient.h"

namespace platform {

struct HttpResultTestAccess {
    static const std::string& body(const HttpResult& result) { return result.data; }
};

}  // namespace platform

inline const std::string& transferBody(const platform::HttpResult& result) {
    return platform::HttpResultTestAccess::body(result);
}
