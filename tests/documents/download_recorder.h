#pragma once
// What a downloader reports to its delegate, in order, and whether progress came on the main
// thread. `recordsListEnd` also notes the end of a list (the download manager's report).

#include <string>
#include <vector>

#include "documents/ZLDocumentDownloaderDelegate.h"
#include "platform/MainLoop.h"

class DownloadRecorder : public ZLDocumentDownloaderDelegate {
public:
    using Json = platform::Json;

    void downloadProgress(float progress) override {
        progress_.push_back(progress);
        onMain = onMain && platform::MainLoop::main().isMainThread();
    }
    void downloadSucceeded(const Json& record) override { ended.push_back({"succeeded", record, {}}); }
    void downloadFailed(const Json& record, const platform::Error& error) override { ended.push_back({"failed", record, error}); }
    void downloadCancelled(const Json& record) override { ended.push_back({"cancelled", record, {}}); }
    void allResourceDownloaded() override {
        if (recordsListEnd) ended.push_back({"all", Json(), {}});
    }

    struct Ended {
        std::string how;
        Json record;
        platform::Error error;
    };
    std::vector<float> progress_;
    std::vector<Ended> ended;
    bool onMain = true;
    bool recordsListEnd = false;
};
