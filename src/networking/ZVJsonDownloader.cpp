#include "networking/ZVJsonDownloader.h"

#include "networking/ZVDataSource.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/Log.h"
#include "platform/DispatchQueue.h"
#include "platform/MainLoop.h"

void ZVJsonDownloader::main() {
    const std::string url = dataURL();
    if (url.empty()) return;
    ZVOperation::main();
    const double timeout =
        isFetchAllRequest ? ZVPlatformRequest::fetchAllRequestTimeout() : ZVPlatformRequest::requestTimeout();
    auto request = ZVPlatformRequest::platformPost(url, timeout);
    request.setKind(platform::RequestKind::ContentJson);
    ZVLog("[NETWORK_STATE] Request made for URL - %s", url.c_str());
    startConnection(kind_, std::move(request));
    setIsFinishedOperation(true);
}

void ZVJsonDownloader::connectionDidReceiveResponse(const platform::UrlResponse& response) {
    ZVOperation::connectionDidReceiveResponse(response);
    statusCode = response.statusCode;
}

void ZVJsonDownloader::connectionDidFinishLoading() {
    ZVOperation::connectionDidFinishLoading();
    const auto request = dataURLConnection();
    const std::string url = request ? request->url.absoluteString() : dataURL();
    ZVLog("[NETWORK_STATE] Download completed successfully for URL - %s", url.c_str());
    const auto body = sharedResponseData();  // the whole content may be megabytes: not copied
    if (body) {
        if (statusCode == 401 && ZVPlatformRequest::isSignInContentURL(url) &&
            ZVPlatformRequest::showLoginPageForAnswer(*body)) {
            // The sign-in page takes over; the delegate is not told. The batch still counts the
            // download as ended, so progress and template waits complete.
            dataSource = parseAnswer(*body);
            reportFileDownloaded(true);
            setIsFinishedOperation(true);
            return;
        }
        // statusCode and dataSource stay readable for the delegate; a refused answer sets the error.
        // The gate parses an answer to judge it, and an accepted answer's value is that parse: a
        // second tree of the whole content (megabytes) is not made. A refused answer is parsed
        // apart for the delegate, which reads it only with the error set (a sign-in answer).
        ZVGateVerdict verdict = judgeContentAnswer(*body);
        dataSource = verdict.accepted() ? std::move(verdict.value) : parseAnswer(*body);
        reportFileDownloaded(true);
        tellDelegate();
    }
    setIsFinishedOperation(true);
}

namespace {

// Work on an answer of `bytes`: a large one (the whole content object) is worked on by a worker,
// so the window keeps answering; a small one where it came in.
void workOnAnswer(size_t bytes, const platform::Task& work) {
    if (bytes < ZVJsonDownloader::kParseOffMainThreadSize) work();
    else platform::runOffMainThread(work);
}

}  // namespace

ZVGateVerdict ZVJsonDownloader::judgeContentAnswer(const std::string& body) {
    ZVGateVerdict verdict;
    const ZVDownloadKind kind = kind_;
    workOnAnswer(body.size(), [this, kind, &body, &verdict] { failUnlessAccepted(kind, body, "Download", &verdict); });
    return verdict;
}

std::optional<platform::Json> ZVJsonDownloader::parseAnswer(const std::string& body) {
    std::optional<platform::Json> parsed;
    workOnAnswer(body.size(), [&body, &parsed] { parsed = platform::parseJson(body); });
    return parsed;
}

void ZVJsonDownloader::connectionDidFailWithError(const platform::Error& error) {
    ZVLog("[NETWORK_STATE] Download failed for URL - %s", dataURL().c_str());
    ZVOperation::connectionDidFailWithError(error);
    reportFileDownloaded();
    if (!isCancelled()) {
        if (auto target = delegate()) {
            auto self = std::static_pointer_cast<ZVJsonDownloader>(shared_from_this());
            platform::runOnMainAndWait([&] { target->jsonDidFinish(*self); });
        }
    }
    setIsFinishedOperation(true);
}

void ZVJsonDownloader::tellDelegate() {
    if (isCancelled()) return;
    auto target = delegate();
    if (!target) return;
    auto self = std::static_pointer_cast<ZVJsonDownloader>(shared_from_this());
    if (dynamic_cast<ZVDataSource*>(target.get()) != nullptr) {
        target->jsonDidFinish(*self);
    } else if (target->isApplicationDelegate()) {
        // The application delegate is held only for the call; a delegate gone by then is not called.
        std::weak_ptr<ZVOperationDelegate> weak = target;
        platform::runOnMain([weak, self] {
            if (auto receiver = weak.lock()) receiver->jsonDidFinish(*self);
        });
    } else {
        platform::runOnMainAndWait([&] { target->jsonDidFinish(*self); });
    }
}
