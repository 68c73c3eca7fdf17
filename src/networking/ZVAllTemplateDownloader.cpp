#include "networking/ZVAllTemplateDownloader.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

std::shared_ptr<ZVAllTemplateDownloaderDelegate> ZVAllTemplateDownloader::allTemplateDelegate() const {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return allTemplateDelegate_.lock();
}

void ZVAllTemplateDownloader::setAllTemplateDelegate(const std::shared_ptr<ZVAllTemplateDownloaderDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    allTemplateDelegate_ = delegate;
}

void ZVAllTemplateDownloader::main() {
    const std::string url = dataURL();
    if (url.empty()) return;
    ZVOperation::main();
    ZVLog("[NETWORK_STATE] Template download request made for URL - %s", url.c_str());
    if (!dataURLConnection()) loadRequest();
    setIsFinishedOperation(true);
}

void ZVAllTemplateDownloader::loadRequest() {
    auto request = ZVPlatformRequest::platformPost(dataURL(), ZVPlatformRequest::requestTimeout());
    request.allHTTPHeaderFields.set("Accept-Encoding", "gzip");
    request.setKind(platform::RequestKind::Template);
    startConnection(ZVDownloadKind::TemplatesList, std::move(request));
}

namespace {

// The first page kind the publication's pages include of which `answer` holds no template.
const char* templatesListMissingPageKind(const platform::Json& answer) {
    const auto& settings = ZVAppSettingsManager::sharedInstance();
    const std::pair<const char*, bool> kinds[] = {{"categories", settings.isCategoryPageExists()},
                                                  {"articles", settings.isArticlesPageExists()},
                                                  {"article", settings.isArticlePageExists()}};
    const platform::Json* templates = answer.is_object() ? platform::objectForKey(answer, "templates") : nullptr;
    for (const auto& [kind, included] : kinds) {
        if (!included) continue;
        const platform::Json* pages = templates && templates->is_object() ? platform::objectForKey(*templates, kind) : nullptr;
        if (!pages || !pages->is_object() || pages->empty()) return kind;
    }
    return nullptr;
}

}  // namespace

void ZVAllTemplateDownloader::connectionDidFinishLoading() {
    ZVOperation::connectionDidFinishLoading();
    const std::string url = dataURLConnection() ? dataURLConnection()->url.absoluteString() : dataURL();
    ZVLog("[NETWORK_STATE] Download completed successfully for URL - %s", url.c_str());
    const std::string body = responseData().value_or("");
    // An error object, a page or a list without its templates is no design: the stored one stays,
    // nothing marks the templates as current, and the next launch asks again.
    // An error status is a failed download; any other refusal is an answer without a design.
    ZVGateVerdict verdict = judgeAnswer(ZVDownloadKind::TemplatesList, body, "All templates download");
    if (verdict.refusal == ZVRefusal::Status) setError(ZVPlatformRequest::downloadError(true));
    // The list is kept only once its templates are: the delegate stages it with them. A list
    // without a page kind the publication's pages include is no whole design: the launch would
    // wait for pages that never come.
    if (verdict.accepted()) {
        if (const char* missing = templatesListMissingPageKind(*verdict.value)) {
            ZVLog("[NETWORK_STATE] All templates download refused for URL - %s: it holds no \"%s\" templates, a page kind the "
                  "publication includes",
                  url.c_str(), missing);
            keepFailure(ZVFailure{ZVDownloadKind::TemplatesList, std::nullopt, responseStatusCode(), ZVRefusal::WrongShape});
        } else {
            dataSource = withPlainTemplateNames(std::move(*verdict.value));
        }
    }
    tellDelegateAndCount();
}

void ZVAllTemplateDownloader::connectionDidFailWithError(const platform::Error& error) {
    ZVOperation::connectionDidFailWithError(error);
    const std::string url = dataURLConnection() ? dataURLConnection()->url.absoluteString() : dataURL();
    ZVLog("[NETWORK_STATE] Download failed for URL - %s", url.c_str());
    tellDelegateAndCount();
}

void ZVAllTemplateDownloader::tellDelegateAndCount() {
    if (!isCancelled()) {
        if (auto target = allTemplateDelegate()) {
            auto self = std::static_pointer_cast<ZVAllTemplateDownloader>(shared_from_this());
            platform::runOnMainAndWait([&] { target->allTemplateDownloadDidFinish(*self); });
        }
    }
    reportEndedToCounters();
    setIsFinishedOperation(true);
}

bool ZVAllTemplateDownloader::isPlainTemplateName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

platform::Json ZVAllTemplateDownloader::withPlainTemplateNames(platform::Json answer) {
    auto templates = answer.find("templates");
    if (templates == answer.end() || !templates->is_object()) return answer;
    for (auto& [kind, names] : templates->items()) {
        if (!names.is_object()) continue;
        platform::Json kept = platform::Json::object();
        for (auto& [name, body] : names.items()) {
            if (isPlainTemplateName(name))
                kept[name] = std::move(body);
            else
                ZVLog("[NETWORK_STATE] Template name refused in the all-templates answer (kind %s)", kind.c_str());
        }
        names = std::move(kept);
    }
    return answer;
}
