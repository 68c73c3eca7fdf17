/*
 * Rewrites file URLs of cached pictures inside page or script text to a reserved http host. It
 * searches for the cache folder's URL in two spellings, finds where each URL ends, and asks the
 * installed filter about the decoded path before replacing the prefix.
 */
#include "platform/ui/LocalPictureUrls.h"

#include "platform/Paths.h"
#include "platform/Url.h"

namespace platform {

const std::string kLocalPictureBase = "http://zv-cache-pictures.invalid/";

namespace {

LocalPictureFilter& pictureFilter() {
    static LocalPictureFilter filter;
    return filter;
}

// Where a URL that begins at `start` ends in script or page text.
size_t urlEnd(const std::string& text, size_t start) {
    const size_t end = text.find_first_of(" \t\r\n\"'<>()\\`", start);
    return end == std::string::npos ? text.size() : end;
}

}  // namespace

void setLocalPictureFilter(LocalPictureFilter filter) { pictureFilter() = std::move(filter); }

std::string withLocalPictureUrls(const std::string& text) {
    if (text.find("file://") == std::string::npos) return text;
    const std::string folder = Paths::cachesDirectory() + "/ZVCache";
    const std::string plain = Url::fileUrlWithPath(folder).absoluteString() + "/";  // file:///…/ZVCache/
    const std::string withHost = "file://localhost" + plain.substr(std::string("file://").size());
    const LocalPictureFilter& filter = pictureFilter();
    std::string result = text;
    for (const std::string& prefix : {plain, withHost}) {
        for (size_t at = result.find(prefix); at != std::string::npos;) {
            const size_t end = urlEnd(result, at + prefix.size());
            if (filter) {
                std::string below = result.substr(at + prefix.size(), end - at - prefix.size());
                // A query or fragment is not part of the file's name; it is cut for the filter
                // only and stays in the text.
                below = below.substr(0, below.find_first_of("?#"));
                const auto decoded = removingPercentEncoding(below);
                // A path that cannot be decoded is treated as refused, and its URL stays as it
                // was.
                if (!decoded || !filter(folder + "/" + *decoded)) {
                    at = result.find(prefix, end);
                    continue;
                }
            }
            result.replace(at, prefix.size(), kLocalPictureBase);
            // The search resumes behind the new base, because the replacement has shifted the text
            // and `end` no longer fits.
            at = result.find(prefix, at + kLocalPictureBase.size());
        }
    }
    return result;
}

}  // namespace platform
