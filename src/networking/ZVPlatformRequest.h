#pragma once
// How every call to the platform's content server is built and judged: device and preview
// markers, the POST with the request context, the time-out, the error objects of failed
// downloads, and the sign-in page on a 401 answer.

#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/UrlRequest.h"

class ZVPlatformRequest {
public:
    // Domain and codes of the download error objects.
    static const std::string kErrorDomain;     // "Zelvo-IPad"
    static constexpr long kNotReachableCode = 100;
    static long ZVErrorCode;                    // 0; nothing changes it

    // "?dev=smartphone" on phones, "" on tablets.
    static std::string deviceMarkerQuery();
    // The category request's markers: in a preview launch "?preview=true" (tablets) or
    // "?dev=smartphone&preview=true" (phones); otherwise the device marker.
    static std::string previewMarkerQuery();

    // The request time-out of the app settings (reqTimeout, else 60 in a preview, else 15).
    static double requestTimeout();
    // The fetch-all time-out of the app settings (fetchAllReqTimeout, else 15).
    static double fetchAllRequestTimeout();

    // A POST to `url` that ignores locally cached data, with `timeout`, the request context body,
    // "Content-Type: application/json" and the bearer header when signed in.
    static platform::UrlRequest platformPost(const std::string& url, double timeout);

    // The error object of a failed download: code 100 with the texts of "NO_INTERNET" /
    // "NO_INTERNET_MESSAGE" when the network is not reachable, else code 0 with "PARSE_ERROR" /
    // "PARSE_ERROR_MESSAGE" (user-info keys "Title" and "Description").
    static platform::Error downloadError(bool reachable);

    // 2xx.
    static bool isSuccessStatus(int statusCode);

    // Whether a 401 on this URL asks for the sign-in page (skeleton, category, articles, search).
    static bool isSignInContentURL(const std::string& url);
    // `conf`.`oAuth`.`url` of an answer (JSON text), when it is a non-empty text.
    static std::optional<std::string> signInURLOfAnswer(const std::string& body);
    // Only http(s) URLs on the hosts of the configured platform server bases are opened.
    static bool isAcceptedSignInURL(const std::string& url);
    // For a 401 answer: when it names a sign-in URL that is accepted, shows the sign-in page on the
    // main thread (waiting) and answers true. A refused URL is logged and answers false, so the
    // caller treats the answer as a 401 without sign-in page.
    static bool showLoginPageForAnswer(const std::string& body);
};
