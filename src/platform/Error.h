#pragma once
// An error as the system reports it: a domain, a code and a dictionary of details.

#include <string>

#include "platform/Values.h"

namespace platform {

struct Error {
    std::string domain;
    long code = 0;
    Json userInfo = Json::object();

    Error() = default;
    Error(std::string d, long c, Json info = Json::object())
        : domain(std::move(d)), code(c), userInfo(std::move(info)) {}

    // "NSLocalizedDescription" of userInfo when present, otherwise "<domain> <code>".
    std::string localizedDescription() const;
};

// Domain and codes of URL-loading errors (HttpClient maps transport failures to these).
inline const std::string kURLErrorDomain = "NSURLErrorDomain";
enum URLErrorCode : long {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorNotConnectedToInternet = -1009,
    URLErrorUserCancelledAuthentication = -1012,
    URLErrorBadServerResponse = -1011,
    URLErrorSecureConnectionFailed = -1200,
    URLErrorServerCertificateUntrusted = -1202,
    URLErrorCannotWriteToFile = -3003,
};

}  // namespace platform
