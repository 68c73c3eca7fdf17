/*
 * Fetches one template page and, for the five kinds in the table below, first settles which
 * template to fetch. main runs the synchronous name lookup when no name was given, then starts the
 * connection. The two connection callbacks end the load: success fills templateString if the
 * answer is accepted, and both go through tellDelegateAndCount before marking the operation
 * finished. The static name functions share the kind table and can be used without an operation.
 */
#include "networking/ZVTemplateDownloader.h"

#include "networking/ZVDownloadGate.h"

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

namespace {

struct TemplateKind {
    int type;
    const char* urlName;
    const std::string* listFile;
};

// The table is static, so the returned pointer stays valid after the call. Kind 6 gives "sections"
// and its list file; 3 or 9 gives null, which the callers treat as a kind without a name list.
const TemplateKind* kindOf(int type) {
    static const TemplateKind kinds[] = {
        {4, "search", &KSearchTemplateNames},       {5, "favorites", &KFavoriteTemplateNames},
        {6, "sections", &KSectionTemplateNames},    {7, "community", &KCommunityTemplateNames},
        {8, "social", &KSocialTemplateNames},
    };
    for (const auto& kind : kinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

}  // namespace

std::optional<std::string> ZVTemplateDownloader::templateKindName(int type) {
    const TemplateKind* kind = kindOf(type);
    return kind ? std::optional<std::string>(kind->urlName) : std::nullopt;
}

bool ZVTemplateDownloader::writeTemplateNames(const platform::Json& names, int type) {
    const TemplateKind* kind = kindOf(type);
    if (!kind) return false;
    return ZVCache::sharedCache().storeArray(names, *kind->listFile);
}

std::optional<std::string> ZVTemplateDownloader::getTemplateNameOfType(int type) {
    const auto name = templateKindName(type);
    if (!name) return std::nullopt;
    const std::string url = ZVEndpoints::current().singleKindTemplateNames(*name);
    platform::UrlRequest request{platform::Url(url)};  // plain request: default caching, 60 s
    request.setKind(platform::RequestKind::Template);
    // An error status, an error object or an empty answer says nothing about the list: the stored
    // one stays.
    const ZVJudgedAnswer judged = ZVDownloadGate::fetch(ZVDownloadKind::TemplateNames, request, {}, url);
    if (!judged.accepted()) {
        ZVLog("[NETWORK_STATE] Template names of %s not fetched: %s", name->c_str(), judged.reason().c_str());
        return std::nullopt;
    }
    const platform::Json* answer = &judged.value();
    // An array is the list (an empty one says the kind has no template); another empty value says nothing.
    if (!answer->is_array() && (answer->is_null() || answer->empty() ||
                                (answer->is_string() && answer->get_ref<const std::string&>().empty()))) {
        ZVLog("[NETWORK_STATE] Template names of %s: no list in the answer (%zu bytes)", name->c_str(),
              judged.body().size());
        return std::nullopt;
    }
    // Nulls are dropped before storing: [null, "a", "b"] is stored as ["a", "b"] and "a" is
    // returned. [] or [null] replaces the stored list with an empty one and returns nothing.
    platform::Json names = platform::Json::array();
    if (answer->is_array())
        for (const auto& element : *answer)
            if (!element.is_null()) names.push_back(element);
    // A failed store is only logged; the name just fetched is still returned.
    if (!writeTemplateNames(names, type))
        ZVLog("[NETWORK_STATE] Template names of %s could not be stored", name->c_str());
    if (names.empty()) return std::nullopt;
    return platform::textOf(names.front());
}

void ZVTemplateDownloader::main() {
    const std::string url = dataURL();
    if (url.empty()) return;
    ZVOperation::main();
    if (templateKindName(templateType) && templateName.empty()) {
        const auto name = getTemplateNameOfType(templateType);
        // No connection starts on this path, so no callback will report the counts; both are
        // reported here instead. The delegate is not told.
        if (!name || name->empty()) {
            reportFileDownloaded();
            reportTemplateDownloaded();
            setIsFinishedOperation(true);
            return;
        }
        templateName = *name;
    }
    startConnection(ZVDownloadKind::Template, ZVPlatformRequest::platformPost(url, ZVPlatformRequest::requestTimeout())
                        .setKind(platform::RequestKind::Template));
    setIsFinishedOperation(true);
}

void ZVTemplateDownloader::connectionDidFinishLoading() {
    ZVOperation::connectionDidFinishLoading();
    const auto body = responseData();
    // failUnlessAccepted returns true for a refused answer, which leaves templateString as it was.
    // The delegate is told either way.
    if (body) {
        // An error status, an empty body or a JSON report is not a template: no text.
        if (!failUnlessAccepted(ZVDownloadKind::Template, *body, "Template download")) templateString = *body;
        tellDelegateAndCount();
    }
    setIsFinishedOperation(true);
}

void ZVTemplateDownloader::connectionDidFailWithError(const platform::Error& error) {
    ZVLog("[NETWORK_STATE] Template download failed for URL - %s", dataURL().c_str());
    ZVOperation::connectionDidFailWithError(error);
    tellDelegateAndCount();
    setIsFinishedOperation(true);
}

void ZVTemplateDownloader::tellDelegateAndCount() {
    reportFileDownloaded();
    // A cancelled download skips the delegate but still reports both counts. The template count
    // comes last, after the delegate has returned. Capturing by reference is sound only because
    // the call waits; self keeps the operation alive meanwhile.
    if (!isCancelled()) {
        if (auto target = delegate()) {
            auto self = std::static_pointer_cast<ZVTemplateDownloader>(shared_from_this());
            platform::runOnMainAndWait([&] { target->templateDidFinish(*self); });
        }
    }
    reportTemplateDownloaded();
}
