#pragma once
// Downloads JSON with a platform POST on the JSON queue (the main thread's queue) and tells its
// delegate `jsonDidFinish`. A 401 on a content call that names an accepted sign-in page shows that
// page instead of telling the delegate.
//
// A delegate tells success by `error()` being empty. An answer the download gate refuses (an error
// status, an error object, a wrong shape) carries an error object (with `statusCode` and the parsed
// `dataSource` kept for the delegate to read), so an error page is never taken for content. Each
// download is judged as the kind it was made for (content, favourites, a page's data, a search).

#include <optional>

#include "networking/ZVOperation.h"
#include "platform/Values.h"

// The operation type of the favourites list's download.
inline constexpr int kFavouritesListOperationType = 100;

class ZVJsonDownloader : public ZVOperation {
public:
    explicit ZVJsonDownloader(ZVDownloadKind kind) : kind_(kind) {}

    // HTTP status of the last response (0 before one arrived).
    int statusCode = 0;
    // The answer parsed as JSON; empty when it is not JSON.
    std::optional<platform::Json> dataSource;
    // The caller's cache request; it travels with the operation.
    bool isNeedToCache = false;
    bool isSkeletonWithCategoryData = false;
    // Selects the fetch-all time-out.
    bool isFetchAllRequest = false;

    void main() override;
    void connectionDidReceiveResponse(const platform::UrlResponse& response) override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::Error& error) override;

    bool countsInBatch() const override { return true; }

    // Answers of this size (bytes) and more are parsed off the main thread.
    static constexpr size_t kParseOffMainThreadSize = 256 * 1024;

private:
    void tellDelegate();
    // The gate's verdict on the answer, with its parsed value when accepted; a refusal sets the error.
    ZVGateVerdict judgeContentAnswer(const std::string& body);
    std::optional<platform::Json> parseAnswer(const std::string& body);

    const ZVDownloadKind kind_;
};
