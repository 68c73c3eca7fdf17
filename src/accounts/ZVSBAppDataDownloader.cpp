/*
 * Passes the outcome of one download to the springboard, waiting on the main thread's work before
 * the operation is marked finished. Success and failure both go through tellSpringBoard, where a
 * failure becomes empty data.
 */
#include "accounts/ZVSBAppDataDownloader.h"

#include "accounts/ZVSpringBoardViewController.h"
#include "platform/MainLoop.h"

void ZVSBAppDataDownloader::main() {
    if (dataURL().empty()) return;
    ZVJsonDownloader::main();
}

void ZVSBAppDataDownloader::tellSpringBoard(bool loaded) {
    if (isCancelled()) return;
    auto board = std::dynamic_pointer_cast<ZVSpringBoardViewController>(delegate());
    if (!board) return;
    const std::string url = dataURL();
    // A failure or an answer outside 2xx hands over nothing: an error page is never kept.
    const bool answered = loaded && statusCode >= 200 && statusCode < 300;
    const std::string data = answered ? responseData().value_or("") : std::string();
    // The wait is what lets the block capture `url` and `data` by reference: both locals still
    // exist while it runs.
    platform::runOnMainAndWait([&] { board->appsJsonDataDidFinish(url, data); });
}

void ZVSBAppDataDownloader::connectionDidFinishLoading() {
    ZVOperation::connectionDidFinishLoading();
    tellSpringBoard(true);
    setIsFinishedOperation(true);
}

void ZVSBAppDataDownloader::connectionDidFailWithError(const platform::Error& error) {
    ZVJsonDownloader::connectionDidFailWithError(error);
    tellSpringBoard(false);
    setIsFinishedOperation(true);
}
