/*
 * Sends a POST to the data URL and keeps an accepted answer as text. Both connection callbacks
 * follow one order: base class first, then the file count, then the delegate, then the finished
 * flag.
 */
#include "networking/ZVDataDownloader.h"

#include "networking/ZVPlatformRequest.h"
#include "platform/Log.h"

void ZVDataDownloader::main() {
    const std::string url = dataURL();
    if (url.empty()) return;
    ZVOperation::main();  // registers nothing: this download ignores "CancelOperation"
    startConnection(ZVDownloadKind::TemplateNames, ZVPlatformRequest::platformPost(url, ZVPlatformRequest::requestTimeout())
                        .setKind(platform::RequestKind::Template));
    setIsFinishedOperation(true);
}

void ZVDataDownloader::connectionDidFinishLoading() {
    ZVOperation::connectionDidFinishLoading();
    const auto body = responseData();
    if (body) {
        // The template names of a kind: an error status or an error object is no list.
        if (!failUnlessAccepted(ZVDownloadKind::TemplateNames, *body, "Data download")) dataString = *body;
        // Reached for a refused answer too: it counts as a file that has ended, and `dataString`
        // is left as it was.
        reportFileDownloaded();
        tellDelegate();
    }
    setIsFinishedOperation(true);
}

void ZVDataDownloader::connectionDidFailWithError(const platform::Error& error) {
    ZVLog("[NETWORK_STATE] Data download failed for URL - %s", dataURL().c_str());
    ZVOperation::connectionDidFailWithError(error);
    reportFileDownloaded();
    tellDelegate();
    setIsFinishedOperation(true);
}

// A cancelled download ends without a callback, so whoever cancels it must not wait for one.
void ZVDataDownloader::tellDelegate() {
    if (isCancelled()) return;
    if (auto target = delegate()) target->dataDownloadDidFinish(*this);
}
