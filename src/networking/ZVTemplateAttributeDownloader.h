#pragma once
// Copies the resources one template refers to (images, style sheets, scripts, and the images and
// fonts of its style sheets) from the platform's template resource folder into the on-disk cache,
// under the same relative paths, so the template pages can be shown offline from the local copy.
//
// Four stages, each a list of files fetched one after the other with synchronous requests on the
// template-attribute queue's thread: the template's images, its style sheets and scripts, the
// images of its style sheets, the fonts of its style sheets. The delegate hears of each stage and,
// once, of the end: finished, failed (the last error), or cancelled.
//
// What is stored: only a 2xx answer with a body of the type asked for. An error page, an HTML page
// in place of a resource or an empty answer is recorded as a failure and never stored, so the next run asks again; a file already present (non-empty) is
// never asked for again. Resource paths come from the server's pages: each one is resolved
// ("." and ".." folded) and must stay inside the resource folder, or it is refused and logged.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ZVConstants.h"
#include "networking/ZVOperation.h"
#include "platform/Values.h"

class ZVTemplateAttributeDownloader;

// Told on the main thread without the download waiting. Override what you need.
class ZVTemplateAttributeDownloaderDelegate {
public:
    virtual ~ZVTemplateAttributeDownloaderDelegate() = default;
    virtual void templateAttributeIconDownloadDidFinish(ZVTemplateAttributeDownloader&) {}
    virtual void templateAttributeCssAndJSDownloadDidFinish(ZVTemplateAttributeDownloader&) {}
    virtual void templateAttributeCssIconsDownloadDidFinish(ZVTemplateAttributeDownloader&) {}
    virtual void templateAttributeCssFontDownloadDidFinish(ZVTemplateAttributeDownloader&) {}
    virtual void templateAttributeDownloadDidFinish(ZVTemplateAttributeDownloader&) {}
    virtual void templateAttributeDownloadDidFail(ZVTemplateAttributeDownloader&) {}
    virtual void templateAttributeDidCancel(ZVTemplateAttributeDownloader&) {}
};

// A resource record holds the same absolute URL under kOriginalURL and kDownloadURL (ZVConstants.h).

class ZVTemplateAttributeDownloader : public ZVOperation {
public:
    using Json = platform::Json;  // a resource list is a Json array of resource records

    // ---- Fields ---------------------------------------------------------------------------------
    std::optional<std::string> templateString;
    std::optional<std::string> templateName;
    int templateType = 0;
    // Every style-sheet and script reference of the template, before filtering (stage 1).
    Json cssAndJSPaths = Json::array();
    // 0 when the run starts, +0.25 after each stage.
    std::atomic<float> attributeCacheProgressFraction{0.0f};

    std::shared_ptr<ZVTemplateAttributeDownloaderDelegate> attributeDelegate() const;
    void setAttributeDelegate(const std::shared_ptr<ZVTemplateAttributeDownloaderDelegate>& delegate);

    // ---- The run --------------------------------------------------------------------------------
    void main() override;

    // ---- Reference finder -----------------------------------------------------------------------
    // Quoted references, then includeJS calls, as resource records of absolute URLs. With a base,
    // references are relative to it; without, to "<resource base>/<network id>/".
    Json getAllRelativeURLForAlphaserverInContent(const std::string& text, const std::optional<std::string>& base) const;
    // The two kinds of reference, as the texts found (quotes and call included), in text order.
    // Each scan is linear in the text, whatever it holds (a template or style sheet comes from
    // the server and is read again at every start):
    // - a quoted path: a quote (' " or |), a run without white space ending in ".js", ".css",
    //   ".png", ".woff", ".svg", ".gif", ".jpg", ".ttf" or ".otf" (any case) and a quote; of the
    //   quotes of one run, the first opens and the last fitting one closes;
    // - a script include: includeJS ( "path.ext" ) with blanks around the parts, the path of
    //   letters, digits and , - _ / ( . ) after any number of "xx/" steps.
    static std::vector<std::string> quotedReferences(const std::string& text);
    static std::vector<std::string> scriptIncludes(const std::string& text);
    Json getAllRelativeURLsFromTemplateContent(const std::string& text) const;
    Json getAllRelativeURLsFromCSSContent(const std::string& text, const std::string& base) const;
    std::string getReplacedRelativeURLInTemplateContentForRelativeURL(const std::string& reference,
                                                                      const std::optional<std::string>& base) const;
    // A script is only taken from a "js/" folder.
    static bool isValidJSURL(const std::string& url);
    static Json getDictForURL(const std::string& url);
    // Splits the template's references into images and style sheets / scripts.
    void getIconsArrayCssAndJsArrayFromContent(Json& icons, Json& cssAndJs, const std::string& text) const;
    // The image references of a style sheet (type 1); empty for other types, nothing for no text.
    std::optional<Json> getIconsInContent(const std::optional<std::string>& text, int type, const std::string& base) const;
    Json getAllFontRelativeURLsInCSSContent(const std::string& text, const std::string& base) const;

    // ---- Cache ----------------------------------------------------------------------------------
    // The records of `list` whose resource is not present, in order.
    Json getValidatedPath(const Json& list) const;
    Json getValidatedCssAndJSPath(const Json& list) const;
    // A non-empty file is stored for the URL.
    bool isIconAvailableInCacheForPath(const std::string& url) const;
    bool isBaseURLReplacedInTemplateString(const std::string& text) const;
    // Where the resource of `url` is stored: <account root>/<path below the resource host>,
    // resolved and inside the resource folder; nothing for a URL that does not qualify.
    static std::optional<std::string> storedPathForURL(const std::string& url);
    // Where the resource of `url` is written and looked for now: its stored path, or its place in
    // the staging folder while a new design's resources are fetched (ZVCache).
    static std::optional<std::string> writePathForURL(const std::string& url);
    // Whether an answer of MIME type `mimeType` (lower case, "" when none) with `body` can be the
    // resource asked for by `url`: a page of HTML never is one, and a style sheet or script must
    // come as its own type or an unspecific one.
    static bool answerFitsResource(const std::string& url, const std::string& mimeType, const std::string& body);
    // The resources of `templateString` that a run would still have to fetch, found as a run finds
    // them (a style sheet's images and fonts once the sheet is present); empty when none is missing.
    Json missingResources() const;

    // ---- Downloads (each NO only when the operation was cancelled) -------------------------------
    bool downloadAttributeOfPaths(const Json& list);
    bool downloadIconsFromCssAndJSContentPaths(const Json& list);
    bool downloadFontsFromCssAndJSContentPaths(const Json& list);
    // Stage 0-3 messages, 4 = finished; `status` NO sends the cancel message.
    void updateCallbackOfType(int stage, bool status);

protected:
    // Cancelled only through its queue.
    bool listensForCancelNotification() const override { return false; }

private:
    bool downloadFromStyleSheets(const Json& list, bool fonts);
    // The images (or fonts) one present, well-formed style sheet of `sheet` refers to.
    Json styleSheetReferences(const Json& sheet, bool fonts) const;
    void raiseProgress();
    std::weak_ptr<ZVTemplateAttributeDownloaderDelegate> attributeDelegate_;
    mutable std::mutex delegateMutex_;
};
