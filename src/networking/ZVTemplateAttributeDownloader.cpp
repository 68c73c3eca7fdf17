/*
 * Finds the images, style sheets, scripts and fonts that a template names and stores those not yet
 * on disk. A run takes four steps: images, style sheets with scripts, images named in the stored
 * sheets, and fonts named in them. The last two read files that the second wrote, so the order is
 * fixed. Text passes through two scanners into URL records, through the cache check to the missing
 * ones, and through the download gate into files. A failed resource is kept as the operation's
 * error while the run goes on; a cancel ends it. The delegate hears of each step on the main loop.
 */
#include "networking/ZVTemplateAttributeDownloader.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDownloadGate.h"
#include "networking/ZVPlatformRequest.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Reachability.h"

namespace {

constexpr double kResourceRequestTimeout = 30.0;
constexpr long kNoConnectionCode = -1009;

// ---- Reference scanning, linear in the text ---------------------------------------------------------

// The bytes of the white-space code point at `at` (tab, line feed, form feed, carriage return and
// the Unicode space and separator characters), 0 when there is none.
size_t whiteSpaceAt(const std::string& text, size_t at) {
    // Reads past the end give 0, so a sequence cut off by the end of the text is not taken for
    // white space.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned c = byte(at);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') return 1;
    if (c == 0xC2 && byte(at + 1) == 0xA0) return 2;                                       // U+00A0
    if (c == 0xE1 && byte(at + 1) == 0x9A && byte(at + 2) == 0x80) return 3;               // U+1680
    // The range test also lets third bytes below 0x80 through, and the return answers 0 for those.
    // E2 80 8A gives 3, while E2 80 8B matches nothing and ends at the final 0.
    if (c == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) <= 0x8A || byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9 ||
                                             byte(at + 2) == 0xAF))
        return byte(at + 2) >= 0x80 ? 3 : 0;                                                // U+2000–200A, 2028, 2029, 202F
    if (c == 0xE2 && byte(at + 1) == 0x81 && byte(at + 2) == 0x9F) return 3;               // U+205F
    if (c == 0xE3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80) return 3;               // U+3000
    return 0;
}

bool isReferenceQuote(char c) { return c == '\'' || c == '"' || c == '|'; }

// Works on ASCII only and does not depend on the locale, so bytes of multi-byte characters stay as
// they are.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The dot of the extension that ends right before the closing quote at `close`, if one does.
std::optional<size_t> extensionDotBefore(const std::string& text, size_t close) {
    static const char* const kExtensions[] = {"js", "css", "png", "woff", "svg", "gif", "jpg", "ttf", "otf"};
    for (const char* extension : kExtensions) {
        const size_t length = std::char_traits<char>::length(extension);
        // Dot and extension must fit before the quote; without this test the unsigned subtraction
        // below would wrap. For 'a.png' the closing quote is at 6, the length is 3 and the dot is
        // at 2.
        if (close < length + 1) continue;
        const size_t dot = close - length - 1;
        if (text[dot] != '.') continue;
        bool same = true;
        for (size_t k = 0; k < length && same; ++k) same = lowerAscii(text[dot + 1 + k]) == extension[k];
        if (same) return dot;
    }
    return std::nullopt;
}

// A path character of an include: letters, digits and , - _ / ( . )
bool isIncludePathChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ',' || c == '-' ||
           c == '_' || c == '/' || c == '(' || c == '.' || c == ')';
}
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A comma closes a path here and is a path character as well, so a run of path characters can go
// on beyond the end of a path. That is why scriptIncludes tests the dots inside a run and not just
// the run's end.
bool isIncludeQuote(char c) { return c == '"' || c == '\'' || c == ','; }

// The bytes of the code point at `at` when it is no line end (what "any character" takes), else 0.
size_t anyCharacterAt(const std::string& text, size_t at) {
    if (at >= text.size()) return 0;
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) return 0;
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) return 0;  // U+0085
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[at + 2]) == 0xA8 || static_cast<unsigned char>(text[at + 2]) == 0xA9))
        return 0;  // U+2028, U+2029
    // The lead byte gives the length. A byte that cannot lead counts as one, so a scan over broken
    // text still moves forward.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text is shortened, so `at` plus the answer never passes
    // the end.
    return std::min(length, text.size() - at);
}

void removeAll(std::string& text, const std::string& part) {
    // `part` must not be empty: an empty text is found at every place and the loop would not end.
    // The search resumes where the cut was made, because the following text has moved there.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether `text` is well-formed UTF-8 (style sheets that are not are skipped).
bool isUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes the lead byte calls for; 4 marks a byte that cannot
        // lead, such as a lone 0x80. C3 A9 gives 1, and a C3 at the very end of the text fails the
        // next test.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
        if (extra == 4 || i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += extra + 1;
    }
    return true;
}

std::string downloadURLOf(const platform::Json& record) { return platform::textForKey(record, kDownloadURL); }

}  // namespace

// ---- Fields -----------------------------------------------------------------------------------------

std::shared_ptr<ZVTemplateAttributeDownloaderDelegate> ZVTemplateAttributeDownloader::attributeDelegate() const {
    // The delegate is held weakly: the caller gets a reference that keeps it alive during the
    // call, or null once its owners have let it go. The mutex is needed because the setter may run
    // on another thread than the main-loop callbacks that read it.
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return attributeDelegate_.lock();
}

void ZVTemplateAttributeDownloader::setAttributeDelegate(
    const std::shared_ptr<ZVTemplateAttributeDownloaderDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    attributeDelegate_ = delegate;
}

// ---- The run ----------------------------------------------------------------------------------------

void ZVTemplateAttributeDownloader::main() {
    attributeCacheProgressFraction = 0.0f;
    // Without a template, or with one that already contains the cache's base URL, there is nothing
    // to fetch. The run then reports that it finished, with the progress still at 0.
    if (!templateString || isBaseURLReplacedInTemplateString(*templateString)) {
        updateCallbackOfType(4, true);
        return;
    }
    Json icons = Json::array();
    Json styles = Json::array();
    getIconsArrayCssAndJsArrayFromContent(icons, styles, *templateString);

    // Only what is not stored yet is requested, so a repeated run picks up where the last one
    // failed. False means cancelled and nothing else; failed downloads set the error and still
    // answer true.
    bool going = downloadAttributeOfPaths(getValidatedPath(icons));
    // Raised before the callback is posted, so a delegate that reads the fraction there finds this
    // step counted. A cancelled step raises it too.
    raiseProgress();
    updateCallbackOfType(0, going);
    if (!going) return;

    // The full list is kept, not just the missing entries: sheets stored by an earlier run must
    // still be searched for images and fonts in the next two steps.
    cssAndJSPaths = styles;
    going = downloadAttributeOfPaths(getValidatedCssAndJSPath(cssAndJSPaths));
    raiseProgress();
    updateCallbackOfType(1, going);
    if (!going) return;

    going = downloadIconsFromCssAndJSContentPaths(cssAndJSPaths);
    raiseProgress();
    updateCallbackOfType(2, going);
    if (!going) return;

    going = downloadFontsFromCssAndJSContentPaths(cssAndJSPaths);
    raiseProgress();
    updateCallbackOfType(3, going);
    if (!going) return;

    // Failures do not stop the steps, so they are judged only now. By then the delegate has been
    // sent all four step callbacks, and the failure takes the place of the final one.
    if (error()) {
        auto self = std::static_pointer_cast<ZVTemplateAttributeDownloader>(shared_from_this());
        platform::runOnMain([self] {
            if (auto target = self->attributeDelegate()) target->templateAttributeDownloadDidFail(*self);
        });
    } else {
        updateCallbackOfType(4, true);
    }
}

void ZVTemplateAttributeDownloader::raiseProgress() {
    // Load and store are two separate operations, so only the thread of the run may raise the
    // fraction. A quarter is exact in binary, so four raises from 0 give exactly 1.
    attributeCacheProgressFraction = attributeCacheProgressFraction.load() + 0.25f;
}

void ZVTemplateAttributeDownloader::updateCallbackOfType(int stage, bool status) {
    // The posted task shares ownership, so the operation lives until the callback has run. The
    // operation must therefore be owned by a shared_ptr before it starts.
    auto self = std::static_pointer_cast<ZVTemplateAttributeDownloader>(shared_from_this());
    platform::runOnMain([self, stage, status] {
        // Looked up when the task runs and not when it is posted, so a delegate that has gone in
        // between is simply skipped.
        auto target = self->attributeDelegate();
        if (!target) return;
        // A false status outweighs the stage: whichever step was cut short, the delegate gets the
        // same cancel call and nothing for the step itself.
        if (!status) {
            target->templateAttributeDidCancel(*self);
            return;
        }
        switch (stage) {
        case 0: target->templateAttributeIconDownloadDidFinish(*self); break;
        case 1: target->templateAttributeCssAndJSDownloadDidFinish(*self); break;
        case 2: target->templateAttributeCssIconsDownloadDidFinish(*self); break;
        case 3: target->templateAttributeCssFontDownloadDidFinish(*self); break;
        case 4: target->templateAttributeDownloadDidFinish(*self); break;
        default: break;
        }
    });
}

// ---- Reference finder -------------------------------------------------------------------------------

std::vector<std::string> ZVTemplateAttributeDownloader::quotedReferences(const std::string& text) {
    // Each run without white space gives one reference at most, from its first usable quote to its
    // last quote that closes a known extension. In src="a/b.png" the closing quote is at 12, the
    // dot at 8 and the opening quote at 4, so the result is "a/b.png" with its quotes.
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        const size_t blank = whiteSpaceAt(text, at);
        if (blank) {
            at += blank;
            continue;
        }
        // One run without white space: [start, end).
        const size_t start = at;
        size_t end = start;
        while (end < text.size() && !whiteSpaceAt(text, end)) ++end;
        // Its last quote that closes an extension; an opening quote must come at least two bytes
        // before that extension's dot (the path holds one character at least).
        std::optional<size_t> close, dot;
        // Walking back from the end makes the first hit the last closing quote. The loop stops at
        // start + 1 because the first byte of a run can only open a reference.
        for (size_t j = end; j-- > start + 1;) {
            if (!isReferenceQuote(text[j])) continue;
            if (const auto d = extensionDotBefore(text, j); d && *d > start) {
                close = j;
                dot = d;
                break;
            }
        }
        if (close) {
            for (size_t i = start; i + 2 <= *dot; ++i) {
                if (!isReferenceQuote(text[i])) continue;
                found.push_back(text.substr(i, *close + 1 - i));
                break;
            }
        }
        at = end;
    }
    return found;
}

std::vector<std::string> ZVTemplateAttributeDownloader::scriptIncludes(const std::string& text) {
    // Matches, in any letter case, the call name, a parenthesis, a quote or comma, a path, a dot
    // with letters, a quote or comma, and the closing parenthesis, with spaces allowed around the
    // parentheses. The whole call is returned, as in includeJS("lib/a.js"), and the caller strips
    // everything but the path.
    std::vector<std::string> found;
    // The last dot of each run of path characters (keyed by the run's end) that a closing quote
    // and parenthesis follow: the greediest end a path in that run can have.
    std::unordered_map<size_t, std::optional<size_t>> closingDotOfRun;
    const auto runEnd = [&](size_t from) {
        while (from < text.size() && isIncludePathChar(text[from])) ++from;
        return from;
    };
    // Asks whether a path may end at this dot. The letters after it may be missing, and the
    // closing quote need not be the same character as the opening one.
    const auto closedAfterDot = [&](size_t dot) -> std::optional<size_t> {
        size_t y = dot + 1;
        while (y < text.size() && isAsciiLetter(text[y])) ++y;
        if (y >= text.size() || !isIncludeQuote(text[y])) return std::nullopt;
        size_t w = y + 1;
        while (w < text.size() && text[w] == ' ') ++w;
        if (w >= text.size() || text[w] != ')') return std::nullopt;
        return w;  // the closing parenthesis
    };
    static const std::string kCall = "includejs";
    // Matches do not overlap: places before this one belong to the last match and are passed over.
    size_t resume = 0;
    for (size_t at = 0; at + kCall.size() <= text.size(); ++at) {
        if (at < resume) continue;
        bool call = true;
        for (size_t k = 0; k < kCall.size() && call; ++k) call = lowerAscii(text[at + k]) == kCall[k];
        if (!call) continue;
        size_t p = at + kCall.size();
        while (p < text.size() && text[p] == ' ') ++p;
        if (p >= text.size() || text[p] != '(') continue;
        ++p;
        while (p < text.size() && text[p] == ' ') ++p;
        if (p >= text.size() || !isIncludeQuote(text[p])) continue;
        ++p;
        // The "xx/" steps, as many as there are; a path is tried after each, the most steps first.
        std::vector<size_t> starts{p};
        // A step is any two characters and a slash, and a multi-byte character counts as one. For
        // ab/cd/x.js the starts lie 0, 3 and 6 bytes after p; there the loop ends, as the third
        // character is no slash.
        for (size_t q = p;;) {
            const size_t first = anyCharacterAt(text, q);
            const size_t second = first ? anyCharacterAt(text, q + first) : 0;
            if (!second || q + first + second >= text.size() || text[q + first + second] != '/') break;
            q += first + second + 1;
            starts.push_back(q);
        }
        std::optional<size_t> parenthesis;
        for (size_t k = starts.size(); k-- > 0 && !parenthesis;) {
            const size_t from = starts[k];
            const size_t end = runEnd(from);
            // Starts within one run share its end, so the backward search is done once for each
            // run. Without the stored result a long run with many starts would be searched again
            // for each of them.
            auto memo = closingDotOfRun.find(end);
            if (memo == closingDotOfRun.end()) {
                std::optional<size_t> best;
                // Goes back beyond `from` to the beginning of the run, so that the stored dot is
                // valid for every start in it.
                for (size_t x = end; x-- > 0 && isIncludePathChar(text[x]);) {
                    if (text[x] == '.' && closedAfterDot(x)) {
                        best = x;
                        break;
                    }
                }
                memo = closingDotOfRun.emplace(end, best).first;
            }
            // The stored dot is the last one that closes, so if it lies before `from`, no other
            // dot can serve this start and the next shorter one is tried.
            if (memo->second && *memo->second >= from) parenthesis = closedAfterDot(*memo->second);
        }
        if (!parenthesis) continue;
        // Trailing spaces belong to the match, and the scan resumes behind them.
        size_t matchEnd = *parenthesis + 1;
        while (matchEnd < text.size() && text[matchEnd] == ' ') ++matchEnd;
        found.push_back(text.substr(at, matchEnd - at));
        resume = matchEnd;
    }
    return found;
}

platform::Json ZVTemplateAttributeDownloader::getAllRelativeURLForAlphaserverInContent(
    const std::string& text, const std::optional<std::string>& base) const {
    // The same URL may appear more than once in the result; repeats are dealt with when the
    // downloads are stored. Without a base the URLs are built on the publication's resource
    // address, with one on the folder of the style sheet.
    Json records = Json::array();
    for (const std::string& reference : quotedReferences(text)) {
        if (contains(reference, "http")) continue;
        const std::string url = getReplacedRelativeURLInTemplateContentForRelativeURL(reference, base);
        if (isValidJSURL(url)) records.push_back(getDictForURL(url));
    }
    for (std::string reference : scriptIncludes(text)) {
        // The call syntax is removed part by part: includeJS("lib/a.js") becomes lib/a.js and
        // then, having no js/ folder in it, js/lib/a.js. A path such as js/a.js is kept as it is.
        for (const char* part : {"(", ")", "\"", "'", " ", "includeJS"}) removeAll(reference, part);
        if (!contains(reference, "js/")) reference = "js/" + reference;
        records.push_back(getDictForURL(getReplacedRelativeURLInTemplateContentForRelativeURL(reference, base)));
    }
    return records;
}

platform::Json ZVTemplateAttributeDownloader::getAllRelativeURLsFromTemplateContent(const std::string& text) const {
    return getAllRelativeURLForAlphaserverInContent(text, std::nullopt);
}

platform::Json ZVTemplateAttributeDownloader::getAllRelativeURLsFromCSSContent(const std::string& text,
                                                                              const std::string& base) const {
    return getAllRelativeURLForAlphaserverInContent(text, base);
}

std::string ZVTemplateAttributeDownloader::getReplacedRelativeURLInTemplateContentForRelativeURL(
    const std::string& reference, const std::optional<std::string>& base) const {
    std::string relative = reference;
    removeAll(relative, "\"");
    removeAll(relative, "'");
    return base ? *base + "/" + relative : ZVEndpoints::current().publicationResource(relative);
}

bool ZVTemplateAttributeDownloader::isValidJSURL(const std::string& url) {
    // Only URLs with ".js" in them are restricted: res/js/a.js passes, res/a.js does not, and a
    // URL of a style sheet or an image passes without a look at its folder.
    return !contains(url, ".js") || contains(url, "js/");
}

platform::Json ZVTemplateAttributeDownloader::getDictForURL(const std::string& url) {
    return Json{{kOriginalURL, url}, {kDownloadURL, url}};
}

void ZVTemplateAttributeDownloader::getIconsArrayCssAndJsArrayFromContent(Json& icons, Json& cssAndJs,
                                                                         const std::string& text) const {
    for (const auto& record : getAllRelativeURLsFromTemplateContent(text)) {
        const std::string url = downloadURLOf(record);
        // The image test comes first, so a URL lands in one list only. What fits neither list is
        // dropped.
        if (ZVUtilities::isValidImageURL(url))
            icons.push_back(record);
        else if (contains(url, ".css") || contains(url, ".js"))
            cssAndJs.push_back(record);
    }
}

std::optional<platform::Json> ZVTemplateAttributeDownloader::getIconsInContent(const std::optional<std::string>& text,
                                                                              int type, const std::string& base) const {
    // A missing text gives no list at all, while a type other than 1 gives an empty one without
    // any search.
    if (!text) return std::nullopt;
    Json icons = Json::array();
    if (type != 1) return icons;
    for (const auto& record : getAllRelativeURLsFromCSSContent(*text, base))
        if (ZVUtilities::isValidImageURL(downloadURLOf(record))) icons.push_back(record);
    return icons;
}

platform::Json ZVTemplateAttributeDownloader::getAllFontRelativeURLsInCSSContent(const std::string& text,
                                                                                const std::string& base) const {
    Json fonts = Json::array();
    for (const auto& record : getAllRelativeURLsFromCSSContent(text, base))
        if (ZVUtilities::isValidFontURL(downloadURLOf(record))) fonts.push_back(record);
    return fonts;
}

// ---- Cache ------------------------------------------------------------------------------------------

std::optional<std::string> ZVTemplateAttributeDownloader::storedPathForURL(const std::string& url) {
    // The resource host is the resource base without its last component ("http://host/").
    const std::string base = ZVBaseResourceURL.value();
    const size_t slash = base.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string host = base.substr(0, slash + 1);
    const std::string folderName = base.substr(slash + 1);
    std::string relative;
    if (url.rfind(host, 0) == 0) {
        relative = url.substr(host.size());
    } else {
        relative = ZVUtilities::getDynamicPathFromURLString(url);
        if (relative == url) return std::nullopt;  // not a resource of the platform's folder
    }
    // Fold "." and ".." so that the result names one place, which must lie in the resource folder.
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes the size itself so that the last piece is handled; its end is the size,
    // which puts the next start beyond the bound. For res/css/../img/a.png the parts end up as
    // res, img and a.png.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part == "..") {
            // A step above the top refuses the whole URL; dropping just the step would turn it
            // into the name of a different file.
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Tested after the folding, on purpose of the result and not the spelling: res/../other/a.png
    // folds to other/a.png and is refused. The folder alone, without a name below it, is refused
    // as well.
    if (parts.size() < 2 || parts.front() != folderName) return std::nullopt;
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : "/") + part;
    return platform::safeJoin(ZVCache::sharedCache().getRootPath(), joined);
}

std::optional<std::string> ZVTemplateAttributeDownloader::writePathForURL(const std::string& url) {
    // The staged place wins whenever the cache names one. The cache check, the reading of sheets
    // and the storing all ask here, so a run finds its own files again.
    auto path = storedPathForURL(url);
    if (!path) return std::nullopt;
    if (auto staged = ZVCache::sharedCache().stagedResourcePath(*path)) return staged;
    return path;
}

bool ZVTemplateAttributeDownloader::answerFitsResource(const std::string& url, const std::string& mimeType,
                                                       const std::string& body) {
    // The status is fixed at 200, so the verdict rests on the resource kind, the MIME type, the
    // body and the URL.
    return ZVDownloadGate::judge(ZVDownloadGate::resourceKindOf(url), {200, mimeType, body, -1, url}).accepted();
}

bool ZVTemplateAttributeDownloader::isIconAvailableInCacheForPath(const std::string& url) const {
    const auto path = writePathForURL(url);
    if (!path || !platform::isRegularFile(*path)) return false;
    // With an error code the size query does not throw if the file vanishes after the test above.
    // It then returns the largest value, which is greater than 0, so the error code must be tested
    // too.
    std::error_code ec;
    // An empty file is what a failed write of old left behind: it counts as missing.
    return std::filesystem::file_size(*path, ec) > 0 && !ec;
}

platform::Json ZVTemplateAttributeDownloader::getValidatedPath(const Json& list) const {
    // A URL without a permitted path also counts as missing here. The callers sort it out: the
    // download loop logs and skips it, and missingResources leaves it off its list.
    Json missing = Json::array();
    for (const auto& record : list)
        if (!isIconAvailableInCacheForPath(downloadURLOf(record))) missing.push_back(record);
    return missing;
}

platform::Json ZVTemplateAttributeDownloader::getValidatedCssAndJSPath(const Json& list) const {
    return getValidatedPath(list);
}

bool ZVTemplateAttributeDownloader::isBaseURLReplacedInTemplateString(const std::string& text) const {
    return contains(text, ZVCache::sharedCache().getBaseURL());
}

// ---- Downloads --------------------------------------------------------------------------------------

bool ZVTemplateAttributeDownloader::downloadAttributeOfPaths(const Json& list) {
    // Takes the records one after another. A failure is noted and the loop goes on, so one bad
    // resource does not keep the others from being stored.
    for (const auto& record : list) {
        if (isCancelled()) return false;
        const std::string url = downloadURLOf(record);
        if (url.empty()) continue;
        // Asked anew for each record, since the connection can drop midway. The rest of the list
        // is given up, yet the answer is true: this is a failure, which main() reports at its end,
        // and not a cancel.
        if (platform::Reachability::sharedReachability().internetConnectionStatus() == platform::NotReachable) {
            setError(platform::Error("Error", kNoConnectionCode));
            return true;
        }
        // Settled before the request, so a refused URL causes no traffic. It sets no error either,
        // so it does not make the run fail.
        const auto path = writePathForURL(url);
        if (!path) {
            ZVLog("[RESOURCE_BG_CACHE_STATE] refused resource path outside the resource folder: %s", url.c_str());
            continue;
        }
        ZVLog("[RESOURCE_BG_CACHE_STATE] caching request made for %s", url.c_str());
        platform::UrlRequest request(platform::Url(url), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                     kResourceRequestTimeout);
        request.setKind(platform::RequestKind::Resource);
        platform::SendOptions options;
        options.isCancelled = [this] { return isCancelled(); };
        const ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadGate::resourceKindOf(url), request, options, url);
        // Comes before the answer is examined, so a request broken off by the cancel is not noted
        // as a failed download.
        if (isCancelled()) return false;
        if (const auto& error = result.transportError()) {
            ZVLog("[RESOURCE_BG_CACHE_STATE] caching request failed for \n %s \nReason of failure :: %s", url.c_str(),
                  platform::toJsonText(error->userInfo).c_str());
            setError(*error);
            continue;
        }
        // An error page, an error object or an empty answer is not the resource: nothing is
        // stored, the run fails, and the next run asks again.
        if (!result.accepted()) {
            ZVLog("[RESOURCE_BG_CACHE_STATE] caching request failed for \n %s \nReason of failure :: %s", url.c_str(),
                  result.reason().c_str());
            // An answer did arrive, so the error is built as reachable: code 0 with the
            // parse-error texts instead of the no-connection ones.
            setError(ZVPlatformRequest::downloadError(true));
            continue;
        }
        ZVLog("[RESOURCE_BG_CACHE_STATE] caching request succeded for %s", url.c_str());
        // The list was filtered before its first download, so a repeated URL is requested again.
        // The second answer is dropped and the stored file stays.
        if (isIconAvailableInCacheForPath(url)) continue;  // the same resource twice in one list
        std::string failure;
        const std::string folder = std::filesystem::path(*path).parent_path().string();
        // The file is written only if its folder exists, and `failure` holds the reason of
        // whichever call failed. The write must be atomic because the cache check looks at the
        // size alone and would take half a file for a stored one.
        if (!platform::createDirectories(folder, &failure) || !platform::writeCacheFileAtomically(*path, result.body(), &failure)) {
            ZVLog("[RESOURCE_BG_CACHE_STATE] caching request not stored for %s: %s", url.c_str(), failure.c_str());
            setError(platform::Error("Error", 0));
            continue;
        }
        ZVLog("[RESOURCE_BG_CACHE_STATE] caching request stored in disk for %s at %s", url.c_str(), path->c_str());
    }
    return true;
}

bool ZVTemplateAttributeDownloader::downloadIconsFromCssAndJSContentPaths(const Json& list) {
    return downloadFromStyleSheets(list, false);
}

bool ZVTemplateAttributeDownloader::downloadFontsFromCssAndJSContentPaths(const Json& list) {
    return downloadFromStyleSheets(list, true);
}

platform::Json ZVTemplateAttributeDownloader::styleSheetReferences(const Json& sheet, bool fonts) const {
    const std::string url = downloadURLOf(sheet);
    // The list holds scripts as well, which the first test drops. A sheet whose download failed
    // has no file and so adds no references.
    if (!contains(url, ".css") || !isIconAvailableInCacheForPath(url)) return Json::array();
    // Images come only from sheets whose URL ends in ".css"; fonts from any ".css" URL.
    if (!fonts && !endsWith(url, ".css")) return Json::array();
    const auto path = writePathForURL(url);
    const auto text = path ? platform::readFile(*path) : std::nullopt;
    if (!text || !isUtf8(*text)) return Json::array();
    // Each sheet's references are relative to its own folder.
    const std::string base = ZVUtilities::deleteLastPathComponentFromURLString(url);
    // Type 1 is the one getIconsInContent searches. The fallback to an empty list only unwraps the
    // optional, as the text is known to be there.
    return fonts ? getAllFontRelativeURLsInCSSContent(*text, base) : getIconsInContent(*text, 1, base).value_or(Json::array());
}

bool ZVTemplateAttributeDownloader::downloadFromStyleSheets(const Json& list, bool fonts) {
    // Goes sheet by sheet, and each sheet's references are checked after the previous sheet's
    // downloads. An image or font shared by two sheets is therefore already stored when the second
    // one comes up.
    for (const auto& record : list)
        if (!downloadAttributeOfPaths(getValidatedPath(styleSheetReferences(record, fonts)))) return false;
    return true;
}

platform::Json ZVTemplateAttributeDownloader::missingResources() const {
    // Builds the same lists as main() but sends no request. A sheet that is not stored cannot be
    // read, so the images and fonts it names are absent here; the sheet itself is listed instead.
    Json missing = Json::array();
    if (!templateString || isBaseURLReplacedInTemplateString(*templateString)) return missing;
    Json icons = Json::array();
    Json styles = Json::array();
    getIconsArrayCssAndJsArrayFromContent(icons, styles, *templateString);
    auto add = [&](const Json& list) {
        // A reference the run refuses (outside the resource folder) is never stored, so it is not missing.
        for (const auto& record : getValidatedPath(list))
            if (!downloadURLOf(record).empty() && writePathForURL(downloadURLOf(record))) missing.push_back(record);
    };
    add(icons);
    add(styles);
    // The sheets are searched twice, first for images and then for fonts, in the order of the run.
    for (const bool fonts : {false, true})
        for (const auto& sheet : styles) add(styleSheetReferences(sheet, fonts));
    return missing;
}
