#pragma once
// Fetches the whole design of the app (every active template with its header and footer) in one
// request: posts the request context to the all-templates endpoint with "Accept-Encoding: gzip",
// keeps the answer as the all-templates file of the cache (kind 13, "All_Template") and hands the
// parsed answer to its delegate on the main thread, waiting until the delegate is done.
//
// Only a 2xx answer that parses to a JSON object replaces the stored file: an error page, an empty
// or malformed answer leaves the last good file in place. An answer outside 2xx reaches the
// delegate as a failure (`error` set); a 2xx answer that is not a JSON object reaches it with
// `dataSource` empty and no error. Template names of the answer become file names further on, so
// entries whose name is not a plain name (a separator, "..", a NUL) are dropped from `dataSource`.

#include <memory>
#include <optional>
#include <string>

#include "core/ZVCommitPoint.h"
#include "networking/ZVOperation.h"
#include "platform/Values.h"

class ZVAllTemplateDownloader;

class ZVAllTemplateDownloaderDelegate {
public:
    virtual ~ZVAllTemplateDownloaderDelegate() = default;
    // Success and failure alike; tell them apart by `error()`.
    virtual void allTemplateDownloadDidFinish(ZVAllTemplateDownloader& operation) = 0;
};

class ZVAllTemplateDownloader : public ZVOperation {
public:
    // Name of the all-templates file (template kind 13).
    static constexpr const char* kAllTemplateFileName = ZVCommitPoint::kTemplatesListName;
    static constexpr int kAllTemplatesType = ZVCommitPoint::kTemplatesListKind;

    // The answer parsed as a JSON object, or nothing.
    std::optional<platform::Json> dataSource;

    std::shared_ptr<ZVAllTemplateDownloaderDelegate> allTemplateDelegate() const;
    void setAllTemplateDelegate(const std::shared_ptr<ZVAllTemplateDownloaderDelegate>& delegate);

    void main() override;
    void loadRequest();
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::Error& error) override;

    bool countsInBatch() const override { return true; }
    bool countsAsTemplate() const override { return true; }

    // A template name that may become a file name: not empty, no "/", "\", NUL, and not "." or "..".
    static bool isPlainTemplateName(const std::string& name);
    // `answer` without the template entries whose names are not plain.
    static platform::Json withPlainTemplateNames(platform::Json answer);

private:
    void tellDelegateAndCount();
    std::weak_ptr<ZVAllTemplateDownloaderDelegate> allTemplateDelegate_;
    mutable std::mutex delegateMutex_;
};
